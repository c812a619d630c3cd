#include "SampleGame/EffectContent.h"

#include "SampleGame/CombatContent.h"
#include "SampleGame/CutsceneContent.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/Fx00Writer.h"
#include "SampleGame/Writers/TextureImageWriter.h"

#include <algorithm>

namespace TestSupport {

namespace {

using Fx::DrawRecord;
using Fx::EmitterNode;
using Fx::ParticleRecord;

// Emitter shapes: a box, a sphere, a disc and the path the unit travelled.
enum Shape : std::uint8_t { kBox = 0, kSphere = 1, kDisc = 2, kPath = 3 };

// Particles drifting upwards out of a box of half a metre, living half a second, at their full size
// (the key of 1 given) all their life: a particle without scale keys has no size, and its quads cover
// nothing on the screen.
ParticleRecord drifting(std::int32_t full, float life = 0.5f) {
    ParticleRecord p = Fx00Writer::particle();
    for (Fx::fxCurve& scale : p.scale) {
        scale = Fx00Writer::curve(full, 1);
    }
    p.lifeLo = life * 0.8f;
    p.lifeHi = life;
    p.uniformScaleLo = 0.2f;
    p.uniformScaleHi = 0.4f;
    p.rotationSpeedLo = {0.0f, 0.0f, 0.05f};
    p.rotationSpeedHi = {0.0f, 0.0f, 0.1f};
    return p;
}

EmitterNode emitter(std::int64_t particle, std::int64_t draw, Shape shape, std::int16_t perEmission) {
    EmitterNode n = Fx00Writer::node(particle, draw, shape);
    n.capacity = 24;
    n.perEmission = perEmission;
    n.lastFrame = 10;
    n.shapeVectors[0] = {0.4f, 0.4f, 0.4f};
    n.shapeVectors[1] = {0.8f, 0.5f, 0.0f};
    n.shapeVectors[2] = {-0.02f, 0.01f, -0.02f};
    n.shapeVectors[3] = {0.02f, 0.04f, 0.02f};
    return n;
}

// Every draw is white and opaque over its life; the shape curves (radii, heights, lengths) run from a
// third to most of a metre.
DrawRecord drawOf(std::uint8_t kind, std::int32_t white, std::int32_t growing) {
    DrawRecord d = Fx00Writer::draw(kind);
    for (int c = 0; c < 4; ++c) {
        d.curves[c] = Fx00Writer::curve(white, 1);
    }
    for (int c = 5; c < DrawRecord::kCurveCount; ++c) {
        d.curves[c] = Fx00Writer::curve(growing, 2);
    }
    d.size = {0.5f, 0.5f, 2.0f}; // z: a spiral's turns
    d.tile[0] = d.tile[1] = 1.0f;
    d.tile2[0] = d.tile2[1] = 1.0f;
    d.depthSort = 1;
    return d;
}

// The number of the burst kind's picture in "game_common" (BurstTexel): after the first, in kind order.
std::int32_t burstPicture(int kind) {
    const auto at = std::find(kBurstKinds.begin(), kBurstKinds.end(), kind);
    return static_cast<std::int32_t>(at - kBurstKinds.begin()) + 1;
}

// Variations that take each kind down its other paths: the second texture, the switch, the strips'
// texture modes, the quads' facings.
void vary(DrawRecord& d) {
    switch (d.kind) {
    case 1:
        d.kindSwitch = 1;
        d.sheet[0] = d.sheet[1] = 2.0f;
        d.uvMode = 2;
        break;
    case 2:
        d.texture2 = 0;
        break;
    case 6:
        d.uvMode = 2;
        break;
    case 7:
        d.uvMode = 5;
        break;
    case 11:
        d.uvMode = 3;
        break;
    case 16:
        d.orientation = 1;
        break;
    case 19:
        d.modelCount = -1;
        break;
    default:
        break;
    }
}

// A texture pack of 4x4 pictures, each plain in its colour.
std::vector<std::uint8_t> plainTexturePack(const std::vector<std::array<std::uint8_t, 4>>& texels) {
    std::vector<std::vector<std::uint8_t>> pictures;
    for (const std::array<std::uint8_t, 4>& texel : texels) {
        DdsSpec picture;
        for (int i = 0; i < 16; ++i) {
            picture.data.insert(picture.data.end(), texel.begin(), texel.end());
        }
        pictures.push_back(ddsImage(picture));
    }
    return dataTexturePack(pictures);
}

// Quads streaming out of a box of their own and an effect model of the pack turning among them, both
// until their effect is stopped or, given a last frame, until then; the stream's particle, its draw and
// its node (the model's comes next).
struct Stream {
    std::int64_t particle;
    std::int64_t quads;
    std::int16_t node;
};
Stream addModelStream(Fx00Writer& writer, std::int32_t white, std::int32_t growing,
                      std::int16_t modelNumber = 0, std::int32_t lastFrame = -1) {
    const Stream stream{writer.nextParticle(), writer.nextDraw(),
                        static_cast<std::int16_t>(writer.nextNode())};
    writer.add(drifting(white, 0.3f));
    writer.add(drawOf(0, white, growing));
    DrawRecord model = drawOf(4, white, growing);
    model.texture = modelNumber;
    model.modelChoice = -1; // all of its parts
    writer.add(model);
    EmitterNode quads = emitter(stream.particle, stream.quads, kBox, 2);
    quads.lastFrame = lastFrame;
    EmitterNode turning = emitter(stream.particle, stream.quads + 1, kBox, 1);
    turning.lastFrame = lastFrame;
    turning.interval = 4;
    writer.add(quads).add(turning);
    return stream;
}

std::vector<Fx::EffectUnit> streamUnits(const Stream& stream) {
    return {Fx00Writer::unit(stream.node), Fx00Writer::unit(static_cast<std::int16_t>(stream.node + 1))};
}

// The cutscene's screen effects: the flash, a burst of quads; the haze, a model stream until its event
// ends.
std::vector<std::uint8_t> screenEffects() {
    Fx00Writer writer;
    const std::int32_t white = writer.keys({{0.0f, 1.0f}});
    const std::int32_t growing = writer.keys({{0.0f, 0.3f}, {1.0f, 0.8f}});
    const Stream haze = addModelStream(writer, white, growing);
    const auto flash = static_cast<std::int16_t>(writer.nextNode());
    writer.add(emitter(haze.particle, haze.quads, kBox, 3));
    writer.effect(kCutsceneFlash, {Fx00Writer::unit(flash)});
    writer.effect(kCutsceneHaze, streamUnits(haze));
    return writer.build();
}

} // namespace

void AddEffectKit(Fx00Writer& writer) {
    const std::int32_t white = writer.keys({{0.0f, 1.0f}});
    const std::int32_t growing = writer.keys({{0.0f, 0.3f}, {1.0f, 0.8f}});

    // The trail: quads streaming from the chest for as long as the swing lasts, and the effect model
    // turning among them.
    const Stream trail = addModelStream(writer, white, growing);
    writer.effect(kTrailEffect, streamUnits(trail));

    // The burst: a unit for each other kind. The sprites' particles hand over to a child emitter of
    // facing quads; the scene-colour sprites fill their emitter at once; the spirals follow the path.
    const std::int64_t burstParticle = writer.nextParticle();
    writer.add(drifting(white));
    ParticleRecord parent = drifting(white);
    parent.childStart = 0.2f;
    parent.childEnd = 0.6f;
    parent.handOver = 0.5f;
    const auto others = static_cast<std::int64_t>(kBurstKinds.size()) - 1;
    parent.childNode = writer.nextNode() + others;
    const std::int64_t parentParticle = writer.nextParticle();
    writer.add(parent);
    // The flat quads stand up to face the camera behind the heroine, so their glow shows.
    ParticleRecord upright = drifting(white);
    upright.rotationLo = upright.rotationHi = {1.5707964f, 0.0f, 0.0f};
    upright.rotationSpeedLo = upright.rotationSpeedHi = {0.0f, 0.0f, 0.0f};
    const std::int64_t uprightParticle = writer.nextParticle();
    writer.add(upright);
    std::vector<Fx::EffectUnit> units;
    for (const int kind : kBurstKinds) {
        if (kind == 16) {
            continue;
        }
        DrawRecord d = drawOf(static_cast<std::uint8_t>(kind), white, growing);
        d.texture = burstPicture(kind);
        vary(d);
        const Shape shape = kind == 6 || kind == 7    ? kSphere
                            : kind == 8 || kind == 10 ? kDisc
                            : kind == 11              ? kPath
                                                      : kBox;
        EmitterNode node = emitter(kind == 1    ? parentParticle
                                   : kind == 10 ? uprightParticle
                                                : burstParticle,
                                   writer.nextDraw(), shape, kind == 12 ? -1 : 3);
        node.interval = kind == 5 ? 2 : 0;
        units.push_back(Fx00Writer::unit(static_cast<std::int16_t>(writer.nextNode())));
        writer.add(d).add(node);
    }
    DrawRecord facing = drawOf(16, white, growing);
    facing.texture = burstPicture(16);
    vary(facing);
    const EmitterNode child = emitter(burstParticle, writer.nextDraw(), kBox, 1);
    writer.add(facing).add(child);
    writer.effect(kBurstEffect, units);
}

void AddSparkEffect(Fx00Writer& writer) {
    const std::int32_t white = writer.keys({{0.0f, 1.0f}});
    const std::int64_t particle = writer.nextParticle();
    writer.add(drifting(white, 0.3f));
    DrawRecord d = drawOf(0, white, white);
    // After the wisp's picture and the burst kinds' own.
    d.texture = static_cast<std::int32_t>(kBurstKinds.size()) + 1;
    const std::int64_t draw = writer.nextDraw();
    const auto node = static_cast<std::int16_t>(writer.nextNode());
    writer.add(d).add(emitter(particle, draw, kBox, 6));
    writer.effect(kCutsceneSpark, {Fx00Writer::unit(node)});
}

void AddBarrierEffects(Fx00Writer& writer) {
    const std::int32_t white = writer.keys({{0.0f, 1.0f}});
    const std::int32_t growing = writer.keys({{0.0f, 0.3f}, {1.0f, 0.8f}});
    // The models follow the kit's one; the "out" burst stops streaming after a fifth of a second.
    writer.effect(kRelayBarrierLoop, streamUnits(addModelStream(writer, white, growing, 1)));
    writer.effect(kRelayBarrierOut, streamUnits(addModelStream(writer, white, growing, 2, 12)));
    writer.effect(kWarbandBarrierLoop, streamUnits(addModelStream(writer, white, growing, 3)));
}

std::string EffectRoadSteps() {
    const int back = kCameraBackFrom + kCameraTurnTo - kCameraTurnFrom;
    return std::to_string(kCameraTurnFrom) + " - 0 0 1 0\n" + std::to_string(kCameraTurnTo) + " -\n" +
           std::to_string(kCameraBackFrom) + " - 0 0 -1 0\n" + std::to_string(back) + " -\n";
}

void AddEffectUnlock(UnlockTableWriter& table) {
    AddMissionUnlock(table, kEffectMission);
}

namespace {

// The slash carries the trail (following the chest) and the burst (left where it was thrown).
void wispEvents(const std::string& action, std::vector<std::vector<std::string>>& rows) {
    if (action != "Slash") {
        return;
    }
    const auto effect = [](const char* event, const char* name, bool follow) {
        return std::vector<std::string>{
            event, "",          "",    "eff_name", name,  "bind_comp", "body",        "bind_joint",      "1",
            "pos", "0;0.2;0.3", "rot", "0;0;0",    "scl", "1;1;1",     "bind_follow", follow ? "1" : "0"};
    };
    auto trail = effect("Effect_Loop", kTrailEffect, true);
    trail.insert(trail.end(),
                 {"_evt_frame_st", std::to_string(kTrailFrom), "_evt_frame_ed", std::to_string(kTrailTo)});
    auto burst = effect("Effect_OneShot", kBurstEffect, false);
    burst.insert(burst.end(), {"_evt_frame_st", std::to_string(kBurstAt)});
    rows.push_back(std::move(trail));
    rows.push_back(std::move(burst));
    // The burst shakes the view and the heroine's pad when the camera is near.
    const auto shake = [](const char* event, float frames, float power) {
        return std::vector<std::string>{event,
                                        "",
                                        "",
                                        "receive_enemy",
                                        "1",
                                        "pos",
                                        "0;0;0",
                                        "frame",
                                        std::to_string(frames),
                                        "power",
                                        std::to_string(power),
                                        "radius",
                                        "60",
                                        "bind_comp",
                                        "body",
                                        "bind_joint",
                                        "1",
                                        "_evt_frame_st",
                                        std::to_string(kBurstAt)};
    };
    rows.push_back(shake("CameraShake", kCameraShakeFrames, kCameraShakePower));
    rows.push_back(shake("PadShake", kPadShakeFrames, kPadShakePower));
}

} // namespace

void AddEffectMission(StageDataTree& tree) {
    const auto kind = static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + tree.moreEnemies.size());
    StageDataTree::Chapter mission;
    mission.script = MissionScript(kEffectMission);
    mission.stageFile = kEffectStageFile;
    mission.code = MissionCode();
    mission.characters = {StageDataTree::ZombieEntry(0.0f, 0.0f, 6.0f).kind(kind).i16(0x30, kind)};
    tree.chapters.push_back(std::move(mission));
    tree.moreScripts.emplace_back(MissionScript(kEffectMission + 1), MissionCode());

    FighterSpec wisp{kWispPawn, "Enemy", "Player"};
    wisp.moreEvents = &wispEvents;
    wisp.packageStamp = kWispStamp;
    tree.moreEnemies.push_back({wisp, "ai_wisp", DuelistAIData(kWispCalmFrames)});
    tree.boot.commonEffects = HitEffectBlock({kCutsceneAura}, [](Fx00Writer& writer) {
        AddEffectKit(writer);
        AddSparkEffect(writer);
        AddBarrierEffects(writer);
    });
    std::vector<std::array<std::uint8_t, 4>> commonTexels = {kWispTexel};
    for (const int burstKind : kBurstKinds) {
        commonTexels.push_back(BurstTexel(burstKind));
    }
    commonTexels.push_back(kSparkTexel);
    tree.boot.commonEffectTextures = plainTexturePack(commonTexels);
    tree.boot.commonEffectModels = effectModelPack(
        {FighterBodyModel(0.5f, kEffectModelMarker), FighterBodyModel(1.0f, kBarrierLoopMarker),
         FighterBodyModel(1.0f, kBarrierOutMarker), FighterBodyModel(1.0f, kBarrierAbsMarker)});
    tree.boot.uiEffects = screenEffects();
    tree.boot.uiEffectTextures = plainTexturePack({kScreenTexel});
    tree.boot.uiEffectModels = effectModelPack({FighterBodyModel(0.5f, kScreenModelMarker)});
}

} // namespace TestSupport
