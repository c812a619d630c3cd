/*
 * Shared support for the motion tests: it builds a motion over its own copy of an image, prepares
 * node records, and composes and compares matrices. Expected poses go through the same composition
 * routine as the format code, so such comparisons check the values fed to it and not the matrix
 * convention itself.
 */
#pragma once

#include "Xellib/Source/Graphic/Qmd/MotionNodeRecord.h"
#include "Xellib/Source/Graphic/Qmd/QmoFormat.h"
#include "Xellib/Source/System/VectorMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace MotionTest {

// A motion bound to a copy of its image, as the resource types build them.
template <typename Motion> struct Bound {
    explicit Bound(std::vector<std::uint8_t> bytes) : image(std::move(bytes)) {
        // The copy must reach its full size before construct receives its address, as a later
        // resize could move the bytes.
        copy.resize(static_cast<std::size_t>(Motion::computeImageSize(image.data(), image.size())));
        result = motion.construct(image.data(), image.size(), copy.data());
    }
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> copy;
    Motion motion;
    // Zero means success, so tests check this before they use the motion.
    int result = -1;
};

// Records as an instance sets them up: node i drives model node i, enabled, not mirrored.
inline std::vector<Xellib::MotionNodeRecord> identityRecords(std::size_t count) {
    std::vector<Xellib::MotionNodeRecord> records(count);
    for (std::size_t i = 0; i < count; ++i) {
        records[i].modelIndex = static_cast<std::int16_t>(i);
        records[i].enabledIndex = static_cast<std::int16_t>(i);
        // A mirror index of -1 means the node has no mirror partner.
        records[i].mirrorIndex = -1;
    }
    return records;
}

inline Xellib::Matrix44 pose(float tx, float ty, float tz, float rx, float ry, float rz, float sx = 1.0f,
                             float sy = 1.0f, float sz = 1.0f) {
    const float t[3] = {tx, ty, tz};
    const float r[3] = {rx, ry, rz};
    const float s[3] = {sx, sy, sz};
    Xellib::Matrix44 m;
    Xellib::QmoFormat::composeNodeMatrix(m, t, r, s);
    return m;
}

inline ::testing::AssertionResult near(const Xellib::Matrix44& a, const Xellib::Matrix44& b,
                                       float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The negated comparison makes a NaN element fail, which a plain greater-than test
            // would let through.
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "]: " << a.m[r][c] << " vs " << b.m[r][c];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace MotionTest
