#pragma once

#include "SampleGame/Writers/BinaryXmlWriter.h"

#include <cstdint>
#include <vector>

namespace TestSupport {

// The level experience table ("Result"/"Exp"): one element a level with the level (attribute 0) and
// the experience that ends it (attribute 1), `step` a level from `first` on.
inline std::vector<std::uint8_t> LevelExpTable(int levels, std::int32_t step, std::int32_t first = 0) {
    BinaryXmlWriter document;
    for (int k = 0; k < levels; ++k) {
        const auto node = document.element(document.root(), 0);
        document.integer(node, 0, k).integer(node, 1, first + step * k);
    }
    return document.build();
}

} // namespace TestSupport
