#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace XelEngine::Component {

enum CollisionShapeKind : std::int32_t {
    CollNone = 0,
    CollSphere = 1,
    CollCapsule = 2,
    CollFan = 3,
    CollBox = 4,
    CollOrientedBox = 5,
    CollSweptSphere = 6,
    CollPolyData = 7,
};

// One collision shape in world space. Sizes are local; the scale multiplies them.
struct CollisionShape {
    std::int32_t kind = CollNone;
    float size[3] = {0.0f, 0.0f, 0.0f};
    Xellib::Vector4 position{0.0f, 0.0f, 0.0f, 0.0f};
    // A w below 0 means there is no start.
    Xellib::Vector4 startPosition{0.0f, 0.0f, 0.0f, -1.0f};
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::Vector4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
    Xellib::Matrix44 rotationMatrix = Xellib::Matrix44::identity();
    std::int32_t gridCell[3] = {0, 0, 0};
    std::int32_t gridCellSum = 0;
    std::uint8_t inGrid = 0;
};

// One contact found by a pair test or a polygon query.
struct CollisionContact {
    Xellib::Vector4 point{0.0f, 0.0f, 0.0f, 1.0f};
    // Unit; the direction in which the side receiving the contact is pushed out of its partner.
    Xellib::Vector4 normal{0.0f, 0.0f, 0.0f, 0.0f};
    // A segment crossing: the fraction along the segment; a sphere contact: a depth weight.
    float distance = -1.0f;
    std::int32_t tag = -1;
    std::int32_t attribute = 0;
    std::int32_t reserved = -1;
    // 1 a segment crossing a face, 2 a sphere touching a face, 3 a sphere touching an outline.
    std::int32_t contactKind = 0;
};

} // namespace XelEngine::Component
