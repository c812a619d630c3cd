#pragma once
// The action HUD's own data beyond its scene script: an element model for each of its 98 widgets with
// the joints the widget's code names (each joint drawing a texture of its own, so a picture put on a
// joint shows), the animation table of every element, and the texture packs the widgets take their
// digits, texts and icons from.

#include "SampleGame/Writers/ScreenWriter.h"
#include "SampleGame/Writers/UiScriptWriters.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TestSupport {

class BootDataTree;

// The data pack holding the HUD's element models, named as the scene script's model pack.
inline constexpr const char* kHudModelPack = "ui_action_model";

// The joints of widget i's element model, "root" first.
std::vector<std::string> HudElementJoints(int widget);

// A UI element model: one node per joint, node n drawing texture n of the element's texture set with
// the UI shader; vertex 0 lies at (marker, joint count, 0), so a draw of it names its element.
std::vector<std::uint8_t> UiElementModel(const std::vector<std::string>& joints, float marker);

// The marker of widget i's model (its first vertex's x).
inline float HudModelMarker(int widget) {
    return 1000.0f + static_cast<float>(widget);
}

// The data pack holding the HUD's text descriptions, named as the scene script's text pack.
inline constexpr const char* kHudTextPack = "ui_action_text";

// The text slots of widget i, in slot order, in the styles of the sample's fonts: the chapter name's
// label and title, the talk window's line, the information window's sub and main texts, the phase
// message's three lines, the destination marker's distance, the cool-finish marker's two hints, the
// reload icon's and filter's texts and the clear logo's title and label. Empty for a widget that shows
// no text.
std::vector<TextSlotSpec> HudTextSlots(int widget);

// The animation table of the "Action" screen: each element with the animations its widget plays.
UiScriptWriter HudAnimationTable();

// The texture packs the HUD reads beyond those its scene script names: the combo and kill digits, the
// kill texts of the five languages, the item, boss and chapter-clear pictures.
std::map<std::string, std::vector<std::string>> HudExtraTexturePacks();

// The pause screen's element models: one for each element name of the screen, in its order, with the
// element's joints after "root", marked from the first marker on.
inline constexpr const char* kPauseModelPack = "ui_pause_model";
inline constexpr float kPauseFirstMarker = 2000.0f;
std::vector<std::uint8_t> ScreenModelPack(const ScreenWriter& screen, float firstMarker);
// The element names of a screen in the order ScreenModelPack marks them.
std::vector<std::string> ScreenModelNames(const ScreenWriter& screen);

// The common screen's element models, marked in the order of its scene script's element names, with the
// joints the layout's element of the name carries (the tutorial viewer's text, pictures and scroll bar among
// them) and the loading screen's ten blood drops; and the packs those widgets take pictures from:
// "loading_blood_icon" (one picture of ten images) and "tutorial_pic" (the pictures the tutorials' texts
// name).
inline constexpr const char* kCommonModelPack = "ui_common_model";
inline constexpr float kCommonFirstMarker = 3000.0f;
std::vector<std::string> CommonModelNames(const UiSceneScriptWriter& scene);
std::vector<std::uint8_t> CommonModelPack(const UiSceneScriptWriter& scene, const ScreenWriter& layout);
std::vector<std::uint8_t> LoadingDropPack();
// The tutorial a new game can read from its first pause on (its flag "OpenTutorial%02d" starts set).
inline constexpr int kTutorialOpenAtStart = 2;
// The tutorials' texts ("TUTORIAL_DISC_%03d", each naming its picture) and their pictures.
std::vector<std::pair<std::string, std::string>> TutorialTexts();
std::vector<std::string> TutorialPictures();

// Names the model pack in the HUD's scene script and adds the pack, the animation table and the
// extra texture packs to the boot tree.
void AddHudContent(UiSceneScriptWriter& hud, BootDataTree& boot);

} // namespace TestSupport
