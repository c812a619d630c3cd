#pragma once
// What the chapter's opening cutscene shows and plays beyond the camera's and the heroine's moves: one
// event of every kind its eventers handle (effects, a screen effect, sounds, a voice with its subtitle, a
// camera shake, an illustration, screen fades, music, the heroine's states, weapons, face and parts),
// and the effects, cues, texts and pictures those events name.

#include "SampleGame/Writers/ShaderCatalogWriter.h"
#include "SampleGame/Writers/SoundFileWriter.h"

#include <string>
#include <vector>

namespace TestSupport {

class DemoPackageWriter;
class StageDataTree;

// The effects the cutscene plays: from "game_common" a spark where she stands (from frame 50) and a loop
// round her that ends at frame 130; from "ui_common" two screen effects (a flash at 52, a haze from 52 to
// 120).
inline constexpr const char* kCutsceneSpark = "DemoSpark00";
inline constexpr const char* kCutsceneAura = "DemoAura00";
inline constexpr const char* kCutsceneFlash = "DemoFlash00";
inline constexpr const char* kCutsceneHaze = "DemoHaze00";
// The cues of "rich_demo": a gust (frame 42), a crackling fire round her from frame 44 until
// kCutsceneFireEnds, and her line (frame 56), subtitled with kCutsceneLine. The music changes at frame 45.
inline constexpr const char* kCutsceneGust = "se_demo_gust";
inline constexpr const char* kCutsceneFire = "se_demo_fire_loop";
inline constexpr int kCutsceneFireEnds = 150;
inline constexpr const char* kCutsceneVoice = "vo_eko_cp01_open";
inline constexpr const char* kCutsceneLine = "They are coming. Stay behind me.";
inline constexpr const char* kCutsceneMusic = "bgm_03";
// The picture of "demo_illust", shown from kCutsceneIllustFrom (a 10-frame cross-fade) until
// kCutsceneIllustTo (a 10-frame fade out); a picture of kCutsceneIllustWidth by kCutsceneIllustHeight
// texels.
inline constexpr const char* kCutsceneIllust = "illust_cp01_town";
inline constexpr unsigned kCutsceneIllustWidth = 32;
inline constexpr unsigned kCutsceneIllustHeight = 16;
inline constexpr int kCutsceneIllustFrom = 100;
inline constexpr int kCutsceneIllustTo = 130;
// The screen comes in from black at kCutsceneFadeInAt (over 15 frames), goes to black at
// kCutsceneFadeOutAt (over 10 frames) and is back at once 20 frames later. The camera shakes from
// kCutsceneShakeAt (preset 3: 60 frames).
inline constexpr int kCutsceneFadeInAt = 40;
inline constexpr int kCutsceneFadeOutAt = 150;
inline constexpr int kCutsceneShakeAt = 60;
// Her head (the body parts of group 0) is masked from kCutscenePartsHiddenAt until kCutscenePartsShownAt, and
// her body's sticker shows at full from kCutsceneSkinAt on.
inline constexpr int kCutscenePartsHiddenAt = 72;
inline constexpr int kCutscenePartsShownAt = 84;
inline constexpr int kCutsceneSkinAt = 78;

// Adds the event types and events above to the cutscene's package; every event starts at frame 40 or
// later, so a skip in the first 20 frames (the stop comes 19 frames after the chord) fires none of them.
void AddCutsceneEvents(DemoPackageWriter& package, const std::string& cast);
// The effect names the cutscene plays in the world, for "game_common" (its screen effects are
// "ui_common"'s).
std::vector<std::string> CutsceneEffectNames();
// The cues the cutscene plays from "rich_demo".
std::vector<CueSpec> CutsceneCues();
// The effect shader file's records: a vertex and a pixel shader for each of the effect drawing's fixed
// shaders, so the effects reach the device with their own shaders.
std::vector<EffectShaderFileRecord> EffectShaderRecords();
// The subtitle, the picture and the effect shaders in the tree.
void AddCutsceneContent(StageDataTree& tree);

} // namespace TestSupport
