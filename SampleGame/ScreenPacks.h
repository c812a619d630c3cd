#pragma once
// The packs a screen's scene script names beside its elements: each element's model with the joints
// its code looks up, and each element's text description laying out the text slots its code fills.

#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/ScreenWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// A flat model of one triangle whose joints form a chain from "root" (added first when not named),
// each a unit to the right of its parent, so a joint the code names is found and placed.
std::vector<std::uint8_t> UiElementModel(const std::vector<std::string>& joints);

// One model per element name (the first element of a name gives its joints).
DataPackWriter ScreenModelPack(const ScreenWriter& screen);
// One motion per element name: every joint of its model held where the model puts it, so each frame's
// pose starts from there.
DataPackWriter ScreenMotionPack(const ScreenWriter& screen);
// One text description per element name that has text slots.
DataPackWriter ScreenTextPack(const ScreenWriter& screen);

// The common screen's elements with the joints and text slots its window, buttons, lists, help panel,
// menu title, notice and tutorial viewer fill, under the pack names "Common_model" and "Common_text".
ScreenWriter CommonScreenLayout();

} // namespace TestSupport
