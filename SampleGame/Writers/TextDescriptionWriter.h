#pragma once

#include <string>
#include <vector>

namespace TestSupport {

// One text slot of a UI element: the style its font name names, the joint it stands on ("" for the
// element's origin) and its horizontal pivot (0 left, 1 right, 2 centre).
struct TextSlotSpec {
    std::string joint;
    std::string style = "BasicFont";
    int pivot = 0;
};

// A UI element's text description, the JSON document its text pack holds under the element's name: one
// object of the "FontSet" array per slot, unscaled, white, without a clip box.
inline std::string TextDescription(const std::vector<TextSlotSpec>& slots) {
    std::string out = "{\"FontSet\": [";
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const TextSlotSpec& slot = slots[i];
        out += i == 0 ? "" : ", ";
        out += "{\"FontName\": \"" + slot.style +
               "\", \"Scale\": [1.0, 1.0], \"PivotPointH\": " + std::to_string(slot.pivot) +
               ", \"PivotPointV\": 0, \"LineSpace\": 0, \"StringSpace\": 0, \"Rotation\": [0, 0, 0]"
               ", \"ClipSpace\": [0.0, 0.0, 0.0, 0.0], \"Location\": [0, 0], \"Alpha\": 1.0"
               ", \"GradeColor0\": [1.0, 1.0, 1.0], \"LineColor\": [0, 0, 0], \"LineAlpha\": 1.0";
        if (!slot.joint.empty()) {
            out += ", \"JointName\": \"" + slot.joint + "\"";
        }
        out += "}";
    }
    return out + "]}";
}

} // namespace TestSupport
