#pragma once
// What the device drew of the heroine's body and of the lens the world was drawn with, for the roads that
// read her moves and the camera's close-ups.

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/StageDataTree.h"
#include "SampleGame/StageFighters.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace Road {

// A heroine's body as the device drew it: where (the world matrix's translation, metres), her chest's
// lean (radians) forward (about x) and to her side (about z) from the chest joint's matrix, and the
// vertical field of view (radians) of the view-projection she was drawn with, and her chest's turn about
// her vertical (radians, from the chest joint's x axis).
struct DrawnBody {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float forwardLean = 0.0f;
    float sideLean = 0.0f;
    float fov = 0.0f;
    float twist = 0.0f;
};

inline float drawnFloat(const D3D11DrawRecord::Contents& contents, std::size_t index) {
    float value = 0.0f;
    std::memcpy(&value, contents->data() + index * sizeof(float), sizeof value);
    return value;
}

// Whether the draw is of the fighters' small body model of the given height (its first vertex at x = the
// marker, -0.3 unless the fighter's is marked; its third at the top) with the model shaders' constants.
inline bool isBodyDraw(const D3D11DrawRecord& draw, float height,
                       float marker = TestSupport::FighterSpec{}.bodyMarker) {
    const UINT stride = draw.state.vertexBuffers[0].stride;
    const D3D11DrawRecord::Contents& vertices = draw.vertices0;
    const D3D11DrawRecord::Contents& matrices = draw.vsConstants[0];
    const D3D11DrawRecord::Contents& bones = draw.vsConstants[1];
    if (vertices == nullptr || stride < 3 * sizeof(float) || vertices->size() < 3 * stride ||
        matrices == nullptr || matrices->size() < 32 * sizeof(float) || bones == nullptr ||
        bones->size() < 32 * sizeof(float)) {
        return false;
    }
    float first = 0.0f;
    float top = 0.0f;
    std::memcpy(&first, vertices->data(), sizeof first);
    std::memcpy(&top, vertices->data() + 2 * stride + sizeof(float), sizeof top);
    return first == marker && top == height;
}

// The body the draw drew: where (the world matrix's translation), the chest's lean and the lens.
inline DrawnBody drawnBodyOf(const D3D11DrawRecord& draw) {
    const D3D11DrawRecord::Contents& matrices = draw.vsConstants[0];
    const D3D11DrawRecord::Contents& bones = draw.vsConstants[1];
    DrawnBody body;
    // The view-projection's rows 0-3, then the world matrix's rows 4-7 (rows act on column vectors).
    body.x = drawnFloat(matrices, 19);
    body.y = drawnFloat(matrices, 23);
    body.z = drawnFloat(matrices, 27);
    // The projection's vertical scale is 1 / tan(fov / 2); the view's rows are unit rows.
    const float scale = std::hypot(drawnFloat(matrices, 4), drawnFloat(matrices, 5), drawnFloat(matrices, 6));
    body.fov = scale > 0.0f ? 2.0f * std::atan(1.0f / scale) : 0.0f;
    // The chest's matrix (bone 1, rows); the image of its up axis is its second column.
    const float upX = drawnFloat(bones, 16 + 1);
    const float upY = drawnFloat(bones, 20 + 1);
    const float upZ = drawnFloat(bones, 24 + 1);
    body.forwardLean = std::atan2(upZ, upY);
    body.sideLean = std::atan2(-upX, upY);
    // A turn by t about y takes the x axis to (cos t, 0, -sin t): the first column.
    body.twist = std::atan2(-drawnFloat(bones, 24), drawnFloat(bones, 16));
    return body;
}

// Each draw of the fighters' small body model of the given height in the frame, as drawn.
inline std::vector<DrawnBody> drawnBodies(ID3D11DeviceContext* device, float height) {
    std::vector<DrawnBody> bodies;
    for (const D3D11DrawRecord& draw : device->draws()) {
        if (isBodyDraw(draw, height)) {
            bodies.push_back(drawnBodyOf(draw));
        }
    }
    return bodies;
}

// The first draw of a heroine's body in the frame; empty when none was drawn.
inline std::optional<DrawnBody> drawnHeroine(ID3D11DeviceContext* device) {
    for (const D3D11DrawRecord& draw : device->draws()) {
        // The first heroine's body is marked; the others' are not.
        const float height = TestSupport::FighterSpec{}.modelHeight;
        if (isBodyDraw(draw, height, TestSupport::kFirstHeroineBodyMarker) || isBodyDraw(draw, height)) {
            return drawnBodyOf(draw);
        }
    }
    return std::nullopt;
}

} // namespace Road
