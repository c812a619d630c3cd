/*
 * Sets the pending render state for a flat overlay and draws one quad spanning -1 to 1 through the
 * 2D batcher, with white as the batch colour and the caller's colours per vertex.
 */
#include "Common/ScreenColorQuad.h"

#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/RenderState.h"

#include <algorithm>

namespace {

constexpr std::int32_t kPositionColour = 1;
constexpr std::int32_t kTriangleStrip = 5;
constexpr std::uint32_t kShader2D00 = 0x30304432u; // "2D00"

} // namespace

void DrawScreenColorQuad(const float (*colours)[4], std::int32_t blendMode) {
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.cullMode = 0;
    pending.blendEnable = 1;
    pending.blendMode = blendMode;
    pending.depthEnable = 0;
    pending.depthWrite = 0;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    batcher->setColor(white);
    // As a strip this order gives two triangles sharing a diagonal; colours must follow the same
    // order.
    const float corners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    float quad[4][7];
    for (int v = 0; v < 4; ++v) {
        // Seven floats a vertex: position x, y and z, then the four colour components.
        const float vertex[7] = {corners[v][0], corners[v][1], 0.0f,         colours[v][0],
                                 colours[v][1], colours[v][2], colours[v][3]};
        std::copy(vertex, vertex + 7, quad[v]);
    }
    batcher->draw(quad, 4, kPositionColour, kTriangleStrip, kShader2D00);
}
