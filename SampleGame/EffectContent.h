#pragma once
// The mission select's mission 8: the effect kit. One foe, the wisp, walks up to the heroine and slashes
// her; each slash trails a looping effect from its chest over the swing (quads and an effect model) and
// throws a one-shot burst drawn with every other shape the kit knows, from emitters of each kind.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class Fx00Writer;
class StageDataTree;
class UnlockTableWriter;

inline constexpr std::int32_t kEffectMission = 8;
inline constexpr const char* kEffectScript = "sm08_lv00spt";
inline constexpr const char* kEffectStageFile = "stage_sm08";
inline constexpr const char* kWispPawn = "zk08_wisp";
// Frames the wisp walks with the heroine before it starts to slash.
inline constexpr int kWispCalmFrames = 120;
// The stamp the wisp's packages are cached under: its slash timeline differs from its kind's.
inline constexpr std::uint32_t kWispStamp = 8;
// The slash's effects: the trail over frames kTrailFrom..kTrailTo of the swing, the burst at kBurstAt.
inline constexpr const char* kTrailEffect = "sm08_trail";
inline constexpr const char* kBurstEffect = "sm08_burst";
inline constexpr int kTrailFrom = 2;
inline constexpr int kTrailTo = 20;
inline constexpr int kBurstAt = 6;
// The burst also shakes the camera and the heroine's pad (both motors at the power's share of full speed)
// for these frames with these powers.
inline constexpr float kCameraShakeFrames = 10.0f;
inline constexpr float kCameraShakePower = 0.3f;
inline constexpr float kPadShakeFrames = 20.0f;
inline constexpr float kPadShakePower = 0.5f;
// The trail's effect model: a small body whose first vertex lies at this x.
inline constexpr float kEffectModelMarker = 3800.0f;
// The first texture of "game_common", which every draw of its effects but the models' and the burst's
// samples: 4x4 texels of this colour (RGBA).
inline constexpr std::array<std::uint8_t, 4> kWispTexel = {200, 90, 240, 255};
// "ui_common" holds the cutscene's screen effects (CutsceneContent.h): the flash, quads drawn with its one
// texture (texels of kScreenTexel), and the haze, those quads round its effect model (a small body whose
// first vertex lies at kScreenModelMarker) for as long as the haze lasts.
inline constexpr std::array<std::uint8_t, 4> kScreenTexel = {250, 240, 160, 255};
inline constexpr float kScreenModelMarker = 3801.0f;
// The barriers' effects in "game_common", each streaming quads round an effect model of its own (a small
// body whose first vertex lies at its marker): the relay's barrier (kind 1, number 0) loops "lp" while it
// stands and throws "out" once as it goes; the warband's wall (kind 2, number 1) loops "abs".
inline constexpr const char* kRelayBarrierLoop = "BG_Barrier00_lp";
inline constexpr const char* kRelayBarrierOut = "BG_Barrier00_out";
inline constexpr const char* kWarbandBarrierLoop = "BG_Barrier01_abs";
inline constexpr std::int32_t kRelayBarrierNumber = 0;
inline constexpr std::int32_t kWarbandBarrierNumber = 1;
inline constexpr float kBarrierLoopMarker = 3820.0f;
inline constexpr float kBarrierOutMarker = 3821.0f;
inline constexpr float kBarrierAbsMarker = 3822.0f;
// The burst's draw kinds (the trail's are 0 and 4); the kit knows no others.
inline const std::vector<int> kBurstKinds = {1, 2, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16, 18, 19};
// Each burst kind samples a picture of its own in "game_common", after kWispTexel's: 4x4 texels of this
// colour, so that kinds drawn alike (the same shader and topology) still differ on the screen.
inline std::array<std::uint8_t, 4> BurstTexel(int kind) {
    return {static_cast<std::uint8_t>(100 + kind), 90, 240, 255};
}
// The cutscenes' spark (CutsceneContent.h) is a burst of its own, not the hit's: its quads sample the last
// picture of "game_common", 4x4 texels of this colour, so a spark shows where it bursts.
inline constexpr std::array<std::uint8_t, 4> kSparkTexel = {255, 200, 60, 255};

// Once the mission's stage has begun, the right stick is held full right from kCameraTurnFrom until
// kCameraTurnTo (road frames), then full left as long from kCameraBackFrom: the camera turns round the
// heroine at the options' speed and back to where it looked (the flat quads' glow faces it there).
inline constexpr int kCameraTurnFrom = 1880;
inline constexpr int kCameraTurnTo = 1920;
inline constexpr int kCameraBackFrom = 1960;

// The first chapter's clear opens the mission.
void AddEffectUnlock(UnlockTableWriter& table);
// The mission's script, stage file and wisp, the kit's effects in "game_common" and the screen effects
// in "ui_common", each pack with its texture and its effect model.
void AddEffectMission(StageDataTree& tree);
// What the pad does once the mission's stage has begun (after the mission list's road): the camera turn.
std::string EffectRoadSteps();
// Appends the trail and the burst to an effect block.
void AddEffectKit(Fx00Writer& writer);
// Appends the barriers' effects to an effect block whose model pack has the kit's model first, then the
// barriers' three in marker order.
void AddBarrierEffects(Fx00Writer& writer);
// The cutscenes' spark: a burst of quads of kSparkTexel's picture.
void AddSparkEffect(Fx00Writer& writer);

} // namespace TestSupport
