#pragma once

#include "SampleGame/Writers/ByteWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TestSupport {

// Builds bust parameter images: a second row index, four unread bytes, then 120-byte rows of the right
// body's 15 floats and the left body's 15 floats.
class BustImageWriter {
public:
    // 0-3 box x/y min/max, 8-9 box z min/max (hundredths of a unit), 10 damping, 11 stiffness.
    struct Body {
        std::array<float, 15> values{};
        static Body box(float half, float damping, float stiffness) {
            Body b;
            b.values[0] = b.values[2] = b.values[8] = -half;
            b.values[1] = b.values[3] = b.values[9] = half;
            b.values[10] = damping;
            b.values[11] = stiffness;
            return b;
        }
    };
    struct Row {
        Body right;
        Body left;
    };

    std::vector<Row> rows;

    std::vector<std::uint8_t> build() const {
        ByteWriter w;
        w.i32(0);
        w.zeros(4);
        for (const Row& r : rows) {
            for (float f : r.right.values) {
                w.f32(f);
            }
            for (float f : r.left.values) {
                w.f32(f);
            }
        }
        return w.bytes();
    }
};

} // namespace TestSupport
