#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

// The touch table ("UiTouch"/"Area"): one element a rectangle, attributes 0-3 its x0, y0, x1, y1 in the
// 1920x1080 layout; the rectangle's position is its area id.
inline std::vector<std::uint8_t> UiTouchAreas(const std::vector<std::array<std::int32_t, 4>>& rects) {
    BinaryXmlWriter document;
    for (const std::array<std::int32_t, 4>& rect : rects) {
        const auto area = document.element(document.root(), 0);
        for (std::uint32_t k = 0; k < 4; ++k) {
            document.integer(area, k, rect[k]);
        }
    }
    return document.build();
}

} // namespace TestSupport
