// The heroine's face in the first chapter's opening cutscene, played by pad input through the program's
// own WinMain and read where the device drew it: her face model's joints show the face motion's frames,
// the eyes' loop and her line's vowels at first, then the serious expression the cutscene gives her.
#include "Game/Demo/DemoCore.h"
#include "Platform/D3D11/D3D11.h"
#include "SampleGame/FaceContent.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Road;
namespace T = TestSupport;

// The cutscene plays from frame 1181 (the first chapter's new game, every load on its frame).
constexpr int kTapsTo = 1170;
constexpr int kFaceRoadLimit = 1181 + T::kSampleCutsceneFrames + 40;
constexpr const char* kFaceRoad = "roads/face-watch.txt";
// Her line starts at the cutscene's frame 56, the serious look at 64.
constexpr int kLineAt = 56;
constexpr int kSeriousAt = 64;
constexpr int kEmotionBase = 70 * T::kFaceEmotion;

// A joint's drawn translation: the joint matrices act on column vectors, their last column the place.
bool jointPlace(const std::vector<std::uint8_t>& joints, int joint, float out[3]) {
    const std::size_t at = static_cast<std::size_t>(joint) * 16 * sizeof(float);
    if (joints.size() < at + 16 * sizeof(float)) {
        return false;
    }
    float m[16];
    std::memcpy(m, joints.data() + at, sizeof m);
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r * 4 + 3];
    }
    return true;
}

// What the face showed each cutscene frame, read off its draw: the face motion's frame of the eye joint
// and of the mouth joint (their height over the root), from the joint constants the face model was drawn
// with. A mouth pose held three frames or more is a vowel's (or the closed mouth's loop start).
class FaceLooker {
public:
    void operator()(const Look& look) {
        if (look.sceneName != "stage" || look.device == nullptr) {
            return;
        }
        TDemoCore* core = findTask<TDemoCore>(look.scene);
        XelEngine::Component::DemoPlayer* player =
            core != nullptr && core->demoObject != nullptr ? core->demoObject->getPlayer() : nullptr;
        if (player == nullptr || !player->isPlaying()) {
            return;
        }
        const int frame = static_cast<int>(player->state().curFrame);
        int eye = -1;
        int mouth = -1;
        if (!faceFrames(look, eye, mouth)) {
            return;
        }
        look.figure("face.drawn", ++_drawn);
        // Before her line: the open eyes' loop (0 to 50) and the closed mouth's (0 to 30).
        if (frame < kLineAt) {
            _early += eye >= 0 && eye <= 50 && mouth >= 0 && mouth <= 30 ? 1 : 0;
            look.figure("face.early", _early);
            look.figure("face.early.drawn", ++_earlyDrawn);
            if (_lastEarlyEye >= 0 && eye != _lastEarlyEye) {
                look.figure("face.eye.moved", ++_eyeMoves);
            }
            _lastEarlyEye = eye;
        }
        // Once the serious look has blended in: its open eyes' loop (its frames 0 to 50).
        if (frame >= kSeriousAt + 8) {
            _serious += eye >= kEmotionBase && eye <= kEmotionBase + 50 ? 1 : 0;
            look.figure("face.serious", _serious);
            look.figure("face.late", ++_late);
        }
        // After her line's 'n' has blended in: the serious closed mouth's loop (its frames 0 to 30).
        if (frame >= kLineAt + T::kFaceVowelN + 8) {
            _closed += mouth >= kEmotionBase && mouth <= kEmotionBase + 30 ? 1 : 0;
            look.figure("face.closed", _closed);
            look.figure("face.closed.drawn", ++_closedDrawn);
        }
        if (mouth == _lastMouth) {
            if (++_held == 3) {
                look.note("mouth held " + std::to_string(mouth) + " at " + std::to_string(frame));
            }
        } else {
            _held = 1;
            _lastMouth = mouth;
        }
    }

private:
    static bool faceFrames(const Look& look, int& eye, int& mouth) {
        for (const D3D11DrawRecord& draw : look.device->draws()) {
            if (ModelMarkerOf(draw) != static_cast<int>(T::kCastFaceMarker)) {
                continue;
            }
            const std::vector<std::uint8_t>* joints = nullptr;
            for (const D3D11DrawRecord::Contents& buffer : draw.vsConstants) {
                if (buffer != nullptr && (joints == nullptr || buffer->size() > joints->size())) {
                    joints = buffer.get();
                }
            }
            float root[3];
            float eyes[3];
            float lips[3];
            if (joints == nullptr || !jointPlace(*joints, T::kFaceRootJoint, root) ||
                !jointPlace(*joints, T::kFaceEyeJoint, eyes) ||
                !jointPlace(*joints, T::kFaceMouthJoint, lips)) {
                return false;
            }
            const auto rise = [&root](const float* place) {
                const float dx = place[0] - root[0];
                const float dy = place[1] - root[1];
                const float dz = place[2] - root[2];
                return static_cast<int>(
                    std::lround(std::sqrt(dx * dx + dy * dy + dz * dz) * T::kFaceFramesPerMetre));
            };
            eye = rise(eyes);
            mouth = rise(lips);
            return true;
        }
        return false;
    }

    int _drawn = 0;
    int _early = 0;
    int _earlyDrawn = 0;
    int _eyeMoves = 0;
    int _lastEarlyEye = -1;
    int _serious = 0;
    int _late = 0;
    int _closed = 0;
    int _closedDrawn = 0;
    int _lastMouth = -1;
    int _held = 0;
};

int figure(const RunReport& run, const std::string& name) {
    const auto found = run.figures.find(name);
    return found != run.figures.end() ? found->second : 0;
}

// The mouth poses held, in order, without the frames they were held at.
std::vector<int> heldMouths(const RunReport& run) {
    std::vector<int> held;
    for (const std::string& note : run.notes) {
        if (note.rfind("mouth held ", 0) == 0) {
            held.push_back(std::stoi(note.substr(11)));
        }
    }
    return held;
}

// Watched to its end, the cutscene shows her face moving: the open eyes' loop and a closed mouth, then,
// as her line's 'a' blends in with the serious look, the serious 'a' (40 into its frames) and 'o' (60 into
// them) held, the closed mouth again after the line's 'n', and the serious look's eyes from shortly after
// it is given to the end.
TEST(FaceRoad, TheCutsceneDrawsHerFaceWithItsEyesLoopHerLinesVowelsAndTheSeriousLook) {
    GameFolder folder;
    std::ofstream(folder.root / kFaceRoad)
        << "# The first chapter's opening cutscene watched to its end.\n0 -\n" +
               T::RoadTaps("Pad_R_Down", 10, kTapsTo, 30);
    const RunReport run = playInProcess(folder.root, kFaceRoad, kFaceRoadLimit, {FaceLooker()});
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);

    EXPECT_EQ(refusals(run.log), kNotCarriedYet);

    EXPECT_GE(figure(run, "face.drawn"), T::kSampleCutsceneFrames - 20) << run.raw;
    EXPECT_GE(figure(run, "face.early"), 20) << run.raw;
    EXPECT_EQ(figure(run, "face.early"), figure(run, "face.early.drawn")) << run.raw;
    EXPECT_GE(figure(run, "face.eye.moved"), 20) << "the eyes' loop plays\n" << run.raw;
    EXPECT_GE(figure(run, "face.late"), 60) << run.raw;
    EXPECT_EQ(figure(run, "face.serious"), figure(run, "face.late")) << run.raw;
    EXPECT_EQ(heldMouths(run), (std::vector<int>{kEmotionBase + 40, kEmotionBase + 60}))
        << "the vowels of her line, drawn in order\n"
        << run.raw;
    EXPECT_GE(figure(run, "face.closed.drawn"), 30) << run.raw;
    EXPECT_EQ(figure(run, "face.closed"), figure(run, "face.closed.drawn"))
        << "the line's end closes her mouth\n"
        << run.raw;
}

} // namespace
