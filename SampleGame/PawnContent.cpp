#include "SampleGame/PawnContent.h"

#include "SampleGame/CutsceneContent.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/PawnScriptParts.h"
#include "SampleGame/SampleContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"

#include <bit>

namespace TestSupport {

namespace {

// The lamp's post look, and the events its light sends whoever senses it.
constexpr const char* kLanternHaze = "zk06_lantern_haze";
constexpr const char* kLampNear = "LampNear";
constexpr const char* kLampAway = "LampAway";

// A capsule shape for the volume element it sits in.
void capsule(PawnScriptWriter& doc, PawnScriptWriter::NodeId volume, float radius, float height) {
    const auto shape = doc.element(volume, PawnTag::kCapsule);
    doc.real(shape, 67, radius).real(shape, 68, height);
}

void model(PawnScriptWriter& doc, PawnScriptWriter::NodeId part, const std::string& data, const char* name) {
    const auto element = doc.element(part, PawnTag::kModelOf);
    doc.hash(element, 1, data).hash(element, 82, name);
}

// Where and how she is struck, and the wisp her light sends after the heroine.
void strikeElements(PawnScriptWriter& doc) {
    // Her body has no damage sphere: a sphere round her chest is where slashes strike her. The group is
    // joined again after it, so the volume learns which side it stands on.
    const auto hurt = doc.element(doc.root(), PawnTag::kDamageVolume);
    doc.text(hurt, 0, "hurt").boolean(hurt, 146, true);
    const auto sphere = doc.element(hurt, PawnTag::kShape);
    doc.real(sphere, 54, 0.7f).hash(sphere, 119, "Sphere");
    BindToTheChest(doc, hurt);
    doc.hash(doc.element(doc.root(), PawnTag::kNewGroupe), 69, "Enemy");
    // Struck, she bursts in the spark of her lantern instead of the common hit effect.
    const auto burst = doc.element(doc.root(), PawnTag::kSendText);
    doc.hash(burst, 90, "ChangeHitEffect").text(burst, 125, kCutsceneSpark);

    // Her lantern arm stays cloaked (masked) until the first hit bares it.
    const auto cloak = doc.element(doc.root(), PawnTag::kVertexMask);
    doc.text(cloak, 3, "body").hash(cloak, 83, kLanternArm).integer(cloak, 84, 0);
    const auto bared = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(bared, 76, "UpdateDamage");
    const auto arm = doc.element(bared, PawnTag::kVertexMask);
    doc.text(arm, 3, "body").hash(arm, 83, kLanternArm);

    // Half a second after a hit her sparks die out for good.
    const auto dying = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(dying, 76, "UpdateDamage").real(dying, 128, 0.5f);
    const auto out = doc.element(dying, PawnTag::kSendHash);
    doc.hash(out, 90, "EraseSubWeapon").hash(out, 109, "sparks");

    const auto wisp = doc.element(doc.root(), PawnTag::kLocalPawn);
    doc.text(wisp, 0, "wisp").text(wisp, 80, kLanternWispPawn);
    BindToTheChest(doc, wisp);
}

// A swap of the lantern's look to the texture of the pawn's index among the names given.
void glass(PawnScriptWriter& doc, PawnScriptWriter::NodeId parent, const char* look,
           std::initializer_list<const char*> textures) {
    const auto swap = doc.element(parent, PawnTag::kSwapModelTexture);
    doc.text(swap, 3, "lantern").hash(swap, 1, kLanternTextures).hash(swap, 92, look).boolean(swap, 93, true);
    for (const char* texture : textures) {
        doc.hash(doc.element(swap, PawnTag::kTextureName), 82, texture);
    }
}

// Her lantern's glass is dim; each hit sets her texture index to the bright glass of the lit look.
void glassElements(PawnScriptWriter& doc) {
    doc.hash(doc.element(doc.root(), PawnTag::kResource), 1, kLanternTextures);
    glass(doc, doc.root(), "lantern", {"glass_dim"});
    const auto lit = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(lit, 76, "UpdateDamage");
    const auto index = doc.element(lit, PawnTag::kSendInt);
    doc.hash(index, 90, "SetTextureIndex").integer(index, 123, 0);
    glass(doc, lit, "lantern_lit", {"glass_bright", "glass_dim"});
}

std::vector<std::uint8_t> glassTextures() {
    DataPackWriter pack;
    for (const auto& [name, side] :
         {std::pair{"glass_dim", kDimGlassSide}, std::pair{"glass_bright", kBrightGlassSide}}) {
        DdsSpec image;
        image.width = side;
        image.height = side;
        pack.add(name, "qmt2", dataTexturePack({ddsImage(image)}));
    }
    return pack.build();
}

void lanternElements(PawnScriptWriter& doc, const std::string& data) {
    const auto face = doc.element(doc.root(), PawnTag::kFace);
    doc.text(face, 0, "face");
    model(doc, face, data, "face");
    BindToTheChest(doc, face);

    // The lantern holds its lit look beside the dark one; a hit lights it.
    const auto lantern = doc.element(doc.root(), PawnTag::kParts);
    doc.text(lantern, 0, "lantern");
    model(doc, lantern, data, "lantern");
    model(doc, lantern, data, "lantern_lit");
    BindToTheChest(doc, lantern);

    // A veil she wears until the first hit tears it, and sparks kept hidden until a hit shows them.
    for (const char* name : {"veil", "sparks"}) {
        const auto part = doc.element(doc.root(), PawnTag::kParts);
        doc.text(part, 0, name);
        model(doc, part, data, name);
        BindToTheChest(doc, part);
    }
    doc.text(doc.element(doc.root(), PawnTag::kHide), 3, "sparks");

    // The scorch she stands on, left on the floor as she comes in.
    const auto scorch = doc.element(doc.root(), PawnTag::kDecal);
    doc.real(scorch, 91, 30.0f).boolean(scorch, 107, true);

    // A red-black aura: felling her marks its flag for whoever struck the last blow.
    const auto aura = doc.element(doc.root(), PawnTag::kAura);
    doc.text(aura, 0, "aura").text(aura, 147, kLanternAuraFlag);
    doc.hash(doc.element(doc.root(), PawnTag::kSendName), 90, "StartAuraRedBlack");

    const auto lamp = doc.element(doc.root(), PawnTag::kLocalPawn);
    doc.text(lamp, 0, "lamp").text(lamp, 80, kLampPawn);
    BindToTheChest(doc, lamp);

    const auto anchor = doc.element(doc.root(), PawnTag::kObject);
    doc.text(anchor, 0, "anchor");
    const auto under = doc.element(anchor, PawnTag::kPosition);
    doc.real(under, 54, 0.0f).real(under, 55, 0.0f).real(under, 56, 0.0f);

    // The lantern's glow burns as long as she stands.
    const auto glow = doc.element(doc.root(), PawnTag::kEffect);
    doc.text(glow, 0, "glow").text(glow, 2, kHitEffect).boolean(glow, 53, true);
    BindToTheChest(doc, glow);

    // Her light: a capsule round her that reports who comes close.
    const auto light = doc.element(doc.root(), PawnTag::kVolume);
    doc.text(light, 0, "light").hash(light, 51, "LanternTouched");
    capsule(doc, light, 2.0f, 2.0f);

    // She senses her lamp: a halo shows while she stands by it and goes once she has walked away.
    const auto senses = doc.element(doc.root(), PawnTag::kReceiveVolume);
    doc.text(senses, 0, "senses");
    capsule(doc, senses, 0.5f, 2.0f);
    BindToTheChest(doc, senses);
    const auto halo = doc.element(doc.root(), PawnTag::kParts);
    doc.text(halo, 0, "halo");
    model(doc, halo, data, "halo");
    BindToTheChest(doc, halo);
    doc.text(doc.element(doc.root(), PawnTag::kHide), 3, "halo");
    for (const auto& [event, tag] :
         {std::pair{kLampNear, PawnTag::kShow}, std::pair{kLampAway, PawnTag::kHide}}) {
        const auto block = doc.element(doc.root(), PawnTag::kOnEventBuild);
        doc.hash(block, 76, event);
        doc.text(doc.element(block, tag), 3, "halo");
    }
    // The haze her lantern casts over the scene while she stands.
    const auto haze = doc.element(doc.root(), PawnTag::kLocalPost);
    doc.text(haze, 0, "haze").text(haze, 80, kLanternHaze).real(haze, 81, 1.0f);

    const auto focus = doc.element(doc.root(), PawnTag::kFocusPoint);
    doc.text(focus, 0, "focus").text(focus, 3, "body").text(focus, 4, "thorax").real(focus, 79, 0.5f);

    const auto exp = doc.element(doc.root(), PawnTag::kExp);
    doc.text(exp, 0, "Exp");
    for (int i = 0; i < 3; ++i) {
        doc.real(exp, 111 + i, 10.0f * static_cast<float>(i + 1));
    }
    doc.text(doc.element(doc.root(), PawnTag::kEcstasy), 0, "Ecstasy");
    const auto armor = doc.element(doc.root(), PawnTag::kArmor);
    doc.text(armor, 0, "Armor").real(armor, 88, 20.0f);

    // Berserk; her script fills half the gauge at once.
    const auto berserk = doc.element(doc.root(), PawnTag::kBerserk);
    doc.text(berserk, 0, "Berserk");
    const auto filled = doc.element(doc.root(), PawnTag::kSendFloat);
    doc.hash(filled, 90, "RateSetBerserk").real(filled, 124, kLanternBerserkStart);

    // Each hit she takes raises her tension by a fifth of the gauge; a tenth of a second later it drives
    // her berserk, with a burst of sparks from her chest.
    const auto hit = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(hit, 76, "UpdateDamage");
    const auto raised = doc.element(hit, PawnTag::kSendFloat);
    doc.hash(raised, 90, "RateAddBerserkGauge").real(raised, 124, kLanternTensionPerHit);
    doc.text(doc.element(hit, PawnTag::kHide), 3, "veil");
    doc.text(doc.element(hit, PawnTag::kShow), 3, "sparks");
    const auto lit = doc.element(hit, PawnTag::kSwapModel);
    doc.text(lit, 3, "lantern").hash(lit, 92, "lantern_lit");
    const auto later = doc.element(doc.root(), PawnTag::kOnEventBuild);
    doc.hash(later, 76, "UpdateDamage").real(later, 128, 0.1f);
    doc.hash(doc.element(later, PawnTag::kSendName), 90, "StartBerserk");
    const auto burst = doc.element(later, PawnTag::kEffect);
    doc.text(burst, 0, "burst").text(burst, 2, kHitEffect);
    BindToTheChest(doc, burst);
    const auto hum = doc.element(later, PawnTag::kSound);
    doc.text(hum, 0, "hum").text(hum, 2, kLanternHumCue);
    strikeElements(doc);
    glassElements(doc);
}

// The lamp: a pawn of its own, an object in the world holding one model part.
std::vector<std::uint8_t> lampScript() {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), PawnTag::kObject), 0, "lamp_root");
    const auto lamp = doc.element(doc.root(), PawnTag::kParts);
    doc.text(lamp, 0, "lamp_body");
    model(doc, lamp, FighterDataName(kLanternPawn), "lamp");
    doc.text(doc.element(lamp, PawnTag::kBindChild), 3, "lamp_root");
    // Its light tells whoever senses it that they stand by it, and hazes their look.
    const auto light = doc.element(doc.root(), PawnTag::kSendVolume);
    doc.text(light, 0, "lamp_light").hash(light, 136, kLampNear).hash(light, 137, kLampAway);
    capsule(doc, light, 1.0f, 2.0f);
    doc.text(doc.element(light, PawnTag::kBindChild), 3, "lamp_root");
    const auto haze = doc.element(doc.root(), PawnTag::kPostVolume);
    doc.text(haze, 0, "lamp_haze").text(haze, 80, kLanternHaze).real(haze, 81, 1.0f);
    capsule(doc, haze, 1.0f, 2.0f);
    doc.text(doc.element(haze, PawnTag::kBindChild), 3, "lamp_root");
    // Left behind, it rises a little and floats where it was set down.
    doc.element(doc.root(), PawnTag::kFloating);
    return doc.build();
}

// The wisp: an object of its own that goes after the heroine. Its script names its look "wisp", which an
// alias turns into the bright one.
std::vector<std::uint8_t> wispScript() {
    PawnScriptWriter doc;
    doc.text(doc.element(doc.root(), PawnTag::kObject), 0, "wisp_root");
    const auto alias = doc.element(doc.root(), PawnTag::kAlias);
    doc.hash(alias, 109, "wisp").hash(alias, 110, "wisp_bright");
    const auto body = doc.element(doc.root(), PawnTag::kParts);
    doc.text(body, 0, "wisp_body");
    model(doc, body, FighterDataName(kLanternPawn), "wisp");
    doc.text(doc.element(body, PawnTag::kBindChild), 3, "wisp_root");
    doc.element(doc.root(), PawnTag::kFollowPlayer);
    return doc.build();
}

} // namespace

void AddPawnMission(StageDataTree& tree) {
    FighterSpec lantern{kLanternPawn, "Enemy", "Player", kLanternHealth, 1.7f};
    lantern.moreElements = &lanternElements;
    lantern.moreModels = {{"face", FighterBodyModel(0.25f, kFaceMarker)},
                          {"lantern", FighterBodyModel(0.5f, kLanternMarker, true)},
                          {"lantern_lit", FighterBodyModel(0.5f, kLitLanternMarker, true)},
                          {"veil", FighterBodyModel(0.4f, kVeilMarker)},
                          {"sparks", FighterBodyModel(0.2f, kSparksMarker)},
                          {"halo", FighterBodyModel(0.35f, kHaloMarker)},
                          {"lamp", FighterBodyModel(0.3f, kLampMarker)},
                          {"wisp", FighterBodyModel(0.2f, kLanternWispMarker)},
                          {"wisp_bright", FighterBodyModel(0.2f, kBrightLanternWispMarker)}};
    lantern.damageSphere = false;
    const auto kind = static_cast<std::int16_t>(StageDataTree::kZombieKind + 1 + tree.moreEnemies.size());
    tree.moreEnemies.push_back({lantern, "ai_lantern", TargetAndApproachAIData(3, 100)});
    tree.moreDocuments.push_back({kLampPawn, "Pawn", lampScript()});
    tree.moreDocuments.push_back({kLanternWispPawn, "Pawn", wispScript()});
    tree.moreFiles.push_back(
        {kLanternTextures, std::string("Chara/") + kLanternTextures + ".cat", glassTextures()});
    tree.moreDocuments.push_back({"PostEffect", kLanternHaze, SamplePostEffect(0.9f, 0.7f, 0.3f)});
    // The face's blend between two expressions, in frames; what a red orb adds to the berserk gauge and
    // gives back while berserk, which every tension state reads.
    tree.groups.push_back({"FaicalFusionFrame", std::bit_cast<std::uint32_t>(6.0f)});
    tree.boot.startGroups.push_back({"RedOrb", {{"BerserkUp", 0, 0.05f}, {"Recovery", 0, 0.05f}}});
    for (auto& [sheet, cues] : tree.boot.cueSheets) {
        if (sheet == "system") {
            cues.push_back({kLanternHumCue, 1.0});
        }
    }
    const auto more = tree.moreVariables;
    tree.moreVariables = [more](ScriptVariablePackWriter& pack) {
        if (more) {
            more(pack);
        }
        DeclareAuraFlags(pack);
    };

    StageDataTree::Chapter mission;
    mission.script = kPawnMissionScript;
    mission.stageFile = "stage_sm04";
    mission.code = MissionCode();
    mission.characters = {
        StageDataTree::ZombieEntry(2.0f, 0.0f, 8.0f).kind(kind).i16(0x30, kind).i16(0x3A, 0)};
    tree.chapters.push_back(std::move(mission));
}

std::string PawnMissionRoad() {
    // Past the survival run, the first mission and the duel.
    return FirstChapterThenMissionRoad(3, 30, 240) + SampleFightScript(20, kPawnMissionFightFrom);
}

} // namespace TestSupport
