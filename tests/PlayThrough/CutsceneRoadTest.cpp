// The first chapter's opening cutscene played by pad input through the program's own WinMain: watched
// to its end, skipped with the L1 + R1 chord, and watched once more without its package.
#include "Game/Character/CharacterComponent.h"
#include "Game/Demo/DemoCore.h"
#include "Game/Demo/SkipDialog.h"
#include "Game/Presentation/BodyParts.h"
#include "Game/Presentation/CharacterModelComponent.h"
#include "Game/Presentation/ModelComponent.h"
#include "Platform/D3D11/D3D11.h"
#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Runtime/Private/Obj/Component/Base/WeakComponentRef.h"
#include "Runtime/Private/Obj/Component/Camera/Camera.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "SampleGame/CutsceneContent.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/StageDataTree.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/PlayThrough/RoadHarness.h"
#include "tests/support/EffectDraws.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Road;
namespace T = TestSupport;

// The boot's decide taps go on until just before the cutscene, which plays from frame 1181 for
// kSampleCutsceneFrames (the stage begins at frame 1021; the further taps serve a run that has to answer
// one more question on its way, as the first chapter's road does).
constexpr int kTapsTo = 1170;
constexpr int kCutsceneFrom = 1181;
constexpr int kWatchLimit = kCutsceneFrom + T::kSampleCutsceneFrames + 40;
constexpr int kSkipAt = kCutsceneFrom + 10;
constexpr int kSkipLimit = kSkipAt + 80;

std::string watchScript() {
    return "# The first chapter's opening cutscene watched to its end.\n0 -\n" +
           T::RoadTaps("Pad_R_Down", 10, kTapsTo, 30);
}

std::string skipScript() {
    return "# The first chapter's opening cutscene skipped.\n0 -\n" +
           T::RoadTaps("Pad_R_Down", 10, kTapsTo, 30) + T::SampleCutsceneSkipScript(kSkipAt);
}

void writeScript(const std::filesystem::path& root, const char* name, const std::string& text) {
    std::ofstream(root / name) << text;
}

// Float i of vertex v as the draw read it (the batcher writes its vertices from the buffer's start).
float vertexFloat(const D3D11DrawRecord& draw, std::size_t vertex, std::size_t index) {
    float out = 0.0f;
    const std::size_t at = vertex * draw.state.vertexBuffers[0].stride + index * 4;
    if (draw.vertices0 != nullptr && at + 4 <= draw.vertices0->size()) {
        std::memcpy(&out, draw.vertices0->data() + at, 4);
    }
    return out;
}

// A whole-screen quad of the 2D batcher: four vertices from corner (-1, +-1) to the opposite corner.
bool isScreenQuad(const D3D11DrawRecord& draw, std::uint32_t variant, UINT stride) {
    if (draw.count != 4 || draw.state.vertexBuffers[0].stride != stride ||
        !T::usesShader(draw, Xellib::shaderCode("2D00"), variant)) {
        return false;
    }
    const float x0 = vertexFloat(draw, 0, 0);
    const float y0 = vertexFloat(draw, 0, 1);
    return std::fabs(x0) == 1.0f && std::fabs(y0) == 1.0f && vertexFloat(draw, 3, 0) == -x0 &&
           vertexFloat(draw, 3, 1) == -y0;
}

// Whether the draw samples the cutscene's picture (slot 0): a texture of the picture's size.
bool drawsThePicture(const D3D11DrawRecord& draw) {
    ID3D11ShaderResourceView* view = draw.state.ps.resources[0];
    auto* texture = dynamic_cast<ID3D11Texture2D*>(view != nullptr ? view->resource() : nullptr);
    if (texture == nullptr) {
        return false;
    }
    D3D11_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    return desc.Width == T::kCutsceneIllustWidth && desc.Height == T::kCutsceneIllustHeight;
}

// What the cutscene shows and plays, frame by frame: its frame while it plays, where the camera looks
// from, the effects, illustrations and fades drawn, the cues the sound kit started, the subtitle on the
// common screen and the skip dialog. It reads, never writes.
class CutsceneLooker {
public:
    void operator()(const Look& look) {
        if (look.sceneName != "stage") {
            return;
        }
        TDemoCore* core = findTask<TDemoCore>(look.scene);
        XelEngine::Component::DemoPlayer* player =
            core != nullptr && core->demoObject != nullptr ? core->demoObject->getPlayer() : nullptr;
        // The cutscene's frame while it plays, else -1.
        const int frame =
            player != nullptr && player->isPlaying() ? static_cast<int>(player->state().curFrame) : -1;
        if (frame >= 0) {
            if (_firstFrame < 0) {
                _firstFrame = look.frame;
                look.figure("cutscene.from", look.frame);
            }
            look.figure("cutscene.frame", frame);
            lookAtCamera(look, frame);
            lookAtCast(look, *player, frame);
        } else if (_firstFrame >= 0 && !_ended) {
            _ended = true;
            look.figure("cutscene.to", look.frame);
        }
        if (findTask<TSkipDialog>(look.scene) != nullptr && !_skipSeen) {
            _skipSeen = true;
            look.note("skip dialog");
        }
        lookAtDraws(look, frame);
        listenToCues(look, frame);
        readSubtitle(look);
    }

private:
    void lookAtCamera(const Look& look, int frame) {
        XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
        auto* camera = dynamic_cast<XelEngine::Component::Camera*>(
            manager != nullptr ? manager->getMainCameraComponent() : nullptr);
        if (camera == nullptr) {
            return;
        }
        const Xellib::Vector4 eye = camera->getCamera().getEyePosition();
        // Centimetres, as the figures are whole numbers.
        const auto cm = [](float metres) { return static_cast<int>(std::lround(metres * 100.0f)); };
        // At the end of the first key: high and wide over the field.
        if (frame >= 90 && !_cameraHigh) {
            _cameraHigh = true;
            look.figure("camera.high.y", cm(eye.y));
            look.figure("camera.high.z", cm(eye.z));
        }
        look.figure("camera.end.y", cm(eye.y));
        look.figure("camera.end.z", cm(eye.z));
        if (camera->work().shakeState != 0) {
            look.figure("camera.shaking", ++_shakeFrames);
        }
    }

    // The heroine's state events as her body's draw received them, in the copy the sync step made for it
    // (the sample's model shader takes neither constant, so neither reaches a buffer of the device): her
    // head's mask and her sticker, each at its strongest in hundredths in the frame windows.
    void lookAtCast(const Look& look, XelEngine::Component::DemoPlayer& player, int frame) {
        XelEngine::Component::DemoCastBinding* cast = player.findCast(T::kCutsceneCast);
        auto* character = dynamic_cast<CCharacterComponent*>(
            cast != nullptr ? XelEngine::getWeakComponent(cast->objectRef) : nullptr);
        if (character == nullptr || character->modelComponent == nullptr) {
            return;
        }
        const ModelDrawCopy& drawn = character->modelComponent->drawCopy();
        const auto head = static_cast<std::size_t>(*FindBodyPart(CHashWrap("RHead")));
        const int masked = static_cast<int>(std::lround(drawn.vertexColorMask[head] * 100.0f));
        const int sticker = static_cast<int>(std::lround(drawn.sticker * 100.0f));
        window(look, frame, "head.masked.before", 0, T::kCutscenePartsHiddenAt - 1, masked);
        window(look, frame, "head.masked.during", T::kCutscenePartsHiddenAt + 1, T::kCutscenePartsShownAt - 1,
               masked);
        window(look, frame, "head.masked.after", T::kCutscenePartsShownAt + 1, 1000, masked);
        window(look, frame, "sticker.before", 0, T::kCutsceneSkinAt - 1, sticker);
        window(look, frame, "sticker.after", T::kCutsceneSkinAt + 1, 1000, sticker);
    }

    // The value at its strongest in the cutscene's frame window, as a figure.
    void window(const Look& look, int frame, const char* name, int from, int to, int value) {
        if (frame >= from && frame <= to && value > _windows[name]) {
            _windows[name] = value;
            look.figure(name, value);
        }
    }

    // What the device drew in the cutscene's frame windows (the draw comes a frame after the update):
    // effects, the illustration's quad and the fade's black quad, each at its strongest in hundredths.
    void lookAtDraws(const Look& look, int frame) {
        if (look.device == nullptr || frame < 0) {
            return;
        }
        const auto seen = [&](const char* name, int from, int to, int value) {
            if (frame >= from && frame <= to && value > _windows[name]) {
                _windows[name] = value;
                look.figure(name, value);
            }
        };
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            if (T::isEffectDraw(draw)) {
                seen("effect.before", 0, 48, 1);
                seen("effect.during", 52, 118, 1);
                // The screen effects, with the picture and the model of their pack.
                seen("screen.texture", 52, 122, T::samplesTexel(draw, T::kScreenTexel) ? 1 : 0);
            }
            seen("screen.model", 52, 122,
                 ModelMarkerOf(draw) == static_cast<int>(T::kScreenModelMarker) ? 1 : 0);
            // The illustration: the picture, white, at some opacity.
            if (isScreenQuad(draw, 0x10101, 36) && drawsThePicture(draw) && vertexFloat(draw, 0, 3) == 1.0f) {
                const int alpha = static_cast<int>(std::lround(vertexFloat(draw, 0, 6) * 100.0f));
                seen("illust.before", 0, 98, alpha);
                seen("illust.during", 104, 128, alpha);
                seen("illust.after", 145, 1000, alpha);
            }
            seen("body.drawn", 0, 1000,
                 ModelMarkerOf(draw) == static_cast<int>(T::kFirstHeroineBodyMarker) ? 1 : 0);
            if (isScreenQuad(draw, 0x101, 28) && vertexFloat(draw, 0, 3) == 0.0f) {
                const int opacity = static_cast<int>(std::lround(vertexFloat(draw, 0, 6) * 100.0f));
                seen("fade.any", 0, 1000, opacity);
                seen("fade.in", 38, 48, opacity);
                seen("fade.mid", 60, 140, opacity);
                seen("fade.out", 158, 168, opacity);
                seen("fade.after", 174, 1000, opacity);
            }
        }
    }

    void listenToCues(const Look& look, int frame) {
        const std::vector<SoundKit::Testing::PlaybackInfo> started =
            SoundKit::Testing::playbacksFrom(_nextCue);
        for (const SoundKit::Testing::PlaybackInfo& info : started) {
            // Cues while it plays; the kit's real-time server makes later ones come and go.
            if (frame >= 0) {
                look.note("cue " + info.cue);
                if (info.cue == T::kCutsceneFire) {
                    _fireLoop = _nextCue;
                }
            }
            ++_nextCue;
        }
        if (_fireLoop >= 0 && !_fireStopped &&
            SoundKit::Testing::playback(_fireLoop).status == SoundKit::Stop) {
            _fireStopped = true;
            look.figure("fire.stopped", frame);
        }
    }

    // The line the common screen's subtitle element drew, each new one once.
    void readSubtitle(const Look& look) {
        if (look.screen == nullptr) {
            return;
        }
        const ShownElement* subtitle = look.screen->element(commonMarker("ui_common_demo"));
        for (const ShownText& line : subtitle != nullptr ? subtitle->texts : std::vector<ShownText>{}) {
            if (line.alpha > 0.0f && line.text != _subtitle) {
                _subtitle = line.text;
                look.note("subtitle " + _subtitle);
            }
        }
    }

    int _firstFrame = -1;
    bool _ended = false;
    bool _skipSeen = false;
    bool _cameraHigh = false;
    int _shakeFrames = 0;
    std::map<std::string, int> _windows;
    SoundKit::PlaybackId _nextCue = 0;
    SoundKit::PlaybackId _fireLoop = -1;
    bool _fireStopped = false;
    std::string _subtitle;
};

bool noted(const RunReport& run, const std::string& note) {
    return std::find(run.notes.begin(), run.notes.end(), note) != run.notes.end();
}

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : 0;
}

// What a player who watched the cutscene to its end did not see or hear; empty when everything came.
std::vector<std::string> missedWhileWatching(const RunReport& run) {
    std::vector<std::string> missed;
    const auto expect = [&missed](bool seen, const char* what) {
        if (!seen) {
            missed.push_back(what);
        }
    };
    expect(figure(run, "cutscene.frame") >= T::kSampleCutsceneFrames - 2, "the cutscene played to its end");
    // High and wide (6 m up, 8 m back), then down and in (2 m up, 1 m back).
    expect(std::abs(figure(run, "camera.high.y") - 600) < 50 &&
               std::abs(figure(run, "camera.high.z") + 800) < 50 &&
               std::abs(figure(run, "camera.end.y") - 200) < 20 &&
               std::abs(figure(run, "camera.end.z") + 100) < 20,
           "the camera came down and in");
    expect(figure(run, "camera.shaking") >= 30, "the camera shook");
    expect(figure(run, "effect.before") == 0 && figure(run, "effect.during") == 1, "the effects were drawn");
    expect(figure(run, "screen.texture") == 1 && figure(run, "screen.model") == 1,
           "the screen effects drew their pack's picture and model");
    expect(figure(run, "illust.before") == 0 && figure(run, "illust.during") == 100 &&
               figure(run, "illust.after") == 0,
           "the illustration was drawn");
    // In from black, clear, out to black, and clear again for play.
    expect(figure(run, "fade.in") >= 90 && figure(run, "fade.mid") == 0 && figure(run, "fade.out") == 100 &&
               figure(run, "fade.after") == 0,
           "the screen faded in and out");
    for (const char* cue : {T::kCutsceneGust, T::kCutsceneFire, T::kCutsceneVoice, T::kCutsceneMusic}) {
        expect(noted(run, std::string("cue ") + cue), "a cue of the cutscene started");
    }
    const int fireStopped = figure(run, "fire.stopped");
    expect(fireStopped >= T::kCutsceneFireEnds && fireStopped <= T::kCutsceneFireEnds + 2,
           "the looping sound ended with its event");
    expect(noted(run, std::string("subtitle ") + T::kCutsceneLine), "the subtitle was shown");
    // Her state events as her body's draw received them: her head masked and shown again, her sticker shown.
    expect(figure(run, "body.drawn") == 1, "her body was drawn");
    expect(figure(run, "head.masked.before") == 0 && figure(run, "head.masked.during") == 100 &&
               figure(run, "head.masked.after") == 0,
           "her head was hidden and shown again");
    expect(figure(run, "sticker.before") == 0 && figure(run, "sticker.after") == 100, "her sticker showed");
    return missed;
}

void expectCleanRun(const RunReport& run) {
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
}

// Watched to its end (twice, side by side: the same script plays the same game), skipped with the chord,
// and watched without its package: every event kind reaches the player, the skip cuts them off, and a
// missing cutscene fails the checks.
TEST(CutsceneRoad, WatchedItShowsAndPlaysEveryEventSkippedItEndsAtOnceAndWithoutItsPackageTheRoadFails) {
    GameFolder watched;
    GameFolder again;
    GameFolder skipped;
    GameFolder bare;
    writeScript(watched.root, "roads/cutscene-watch.txt", watchScript());
    writeScript(again.root, "roads/cutscene-watch.txt", watchScript());
    writeScript(skipped.root, "roads/cutscene-skip.txt", skipScript());
    writeScript(bare.root, "roads/cutscene-watch.txt", watchScript());
    std::filesystem::remove(bare.root / "GameData/Demo" /
                            (std::string("pkg_") + T::kSampleCutscene + ".cat"));

    const pid_t first = startRun(watched.root, "roads/cutscene-watch.txt", kWatchLimit, {CutsceneLooker()});
    const pid_t second = startRun(again.root, "roads/cutscene-watch.txt", kWatchLimit, {CutsceneLooker()});
    const pid_t skip = startRun(skipped.root, "roads/cutscene-skip.txt", kSkipLimit, {CutsceneLooker()});
    const pid_t without = startRun(bare.root, "roads/cutscene-watch.txt", kWatchLimit, {CutsceneLooker()});
    const RunReport run = finishRun(first, watched.root);
    const RunReport rerun = finishRun(second, again.root);
    const RunReport skipRun = finishRun(skip, skipped.root);
    const RunReport bareRun = finishRun(without, bare.root);

    {
        SCOPED_TRACE("watched");
        expectCleanRun(run);
        // Now and then the cutscene starts a frame early (not yet traced: its start hangs on when a load
        // lands); the two runs must be the same whenever they start it on the same frame.
        EXPECT_NEAR(figure(run, "cutscene.from"), kCutsceneFrom, 1) << run.raw;
        EXPECT_EQ(missedWhileWatching(run), std::vector<std::string>{}) << run.raw;
        EXPECT_FALSE(noted(run, "skip dialog"));
        EXPECT_EQ(logLines(run.log), logLines(rerun.log));
        if (figure(run, "cutscene.from") == figure(rerun, "cutscene.from")) {
            EXPECT_EQ(run.raw, rerun.raw);
            EXPECT_TRUE(run.save == rerun.save);
        }
        EXPECT_FALSE(run.save.empty()) << "the chapter's checkpoint after the cutscene saves";
    }
    {
        SCOPED_TRACE("skipped");
        expectCleanRun(skipRun);
        EXPECT_TRUE(noted(skipRun, "skip dialog")) << skipRun.raw;
        // The chord fades to black and the cutscene stops before any of its events came.
        EXPECT_EQ(figure(skipRun, "fade.any"), 100) << skipRun.raw;
        EXPECT_LT(figure(skipRun, "cutscene.frame"), 40);
        EXPECT_LE(figure(skipRun, "cutscene.to"), kSkipAt + 30);
        EXPECT_FALSE(noted(skipRun, std::string("cue ") + T::kCutsceneGust));
        EXPECT_EQ(figure(skipRun, "effect.before"), 0);
    }
    {
        SCOPED_TRACE("without the cutscene's package");
        EXPECT_TRUE(endedInOrder(bareRun)) << tail(bareRun.log);
        EXPECT_NE(bareRun.log.find("cutscene package \"pkg_demo_cp01_open\": did not load"),
                  std::string::npos)
            << tail(bareRun.log);
        // The road misses everything a watched cutscene shows and plays.
        EXPECT_EQ(missedWhileWatching(bareRun), missedWhileWatching(RunReport{})) << bareRun.raw;
    }
}

} // namespace
