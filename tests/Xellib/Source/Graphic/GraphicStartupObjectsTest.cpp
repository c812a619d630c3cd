/*
 * Checks the initial state of shared graphic objects: the shader catalogue allocator has no
 * capacity, the reset matrix is the identity, and the eight 3D font renderers are neither in 3D
 * mode nor holding queued work.
 */
#include "Xellib/Source/Graphic/GraphicStartupObjects.h"

#include <gtest/gtest.h>

namespace {

TEST(GraphicStartupObjects, StartEmpty) {
    EXPECT_EQ(Xellib::shaderCatalogueAllocator().capacity(), 0u);
    EXPECT_EQ(Xellib::shaderCatalogueAllocator().used(), 0u);
    const Xellib::Matrix44& m = Xellib::renderGlobalsResetMatrix();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_EQ(Xellib::FontBackward::font3DRenderers().size(), 8u);
    for (const auto& renderer : Xellib::FontBackward::font3DRenderers()) {
        EXPECT_FALSE(renderer.is3D());
        EXPECT_EQ(renderer.queuedCount(), 0u);
    }
}

} // namespace
