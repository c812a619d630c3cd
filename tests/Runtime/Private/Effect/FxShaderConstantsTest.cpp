/*
 * Checks the starting values of shared effect globals: the constant vectors, the renderer's buffer
 * records and the collision size limit. The first two tests hold only while nothing earlier in the
 * process has changed those globals.
 */
#include "Runtime/Private/Effect/FxShaderConstants.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Private/Obj/CollisionSizeLimit.h"

namespace {

TEST(FxVectors, StartAsUnitW) {
    EXPECT_EQ(Fx::emitterVectors().size(), 32u);
    EXPECT_EQ(Fx::shaderVectors().size(), 2u);
    for (const auto& v : Fx::emitterVectors()) {
        EXPECT_EQ(v, (std::array<float, 4>{0, 0, 0, 1}));
    }
    for (const auto& v : Fx::shaderVectors()) {
        EXPECT_EQ(v, (std::array<float, 4>{0, 0, 0, 1}));
    }
}

TEST(FxRendererBuffers, StartWithoutGpuBuffers) {
    std::vector<const Xellib::RenderUtil::BufferRecord*> records;
    for (const Xellib::RenderUtil::Vertex& vertex : Fx::rendererVertices()) {
        records.push_back(vertex.record());
    }
    records.push_back(Fx::rendererIndex().record());
    ASSERT_EQ(records.size(), 3u);
    for (const Xellib::RenderUtil::BufferRecord* record : records) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->buffer, nullptr);
        EXPECT_EQ(record->value, 0u);
        EXPECT_EQ(record->count, 0u);
    }
    // Two vertex buffers and one index buffer make the three records; the vertex buffers must not
    // share one.
    EXPECT_NE(records[0], records[1]);
}

TEST(CollisionSizeLimit, FiveUntilTheEngineTurnsItOff) {
    EXPECT_EQ(XelEngine::collisionSizeLimit(), 5.0f);
    // The quotient is the limit divided by the square root of 2: 5 / 1.4142136 = 3.5355339.
    EXPECT_NEAR(XelEngine::collisionSizeLimitQuotient(), 3.5355339f, 1e-6f);
    XelEngine::setCollisionSizeLimit(0.0f);
    EXPECT_EQ(XelEngine::collisionSizeLimit(), 0.0f);
    EXPECT_EQ(XelEngine::collisionSizeLimitQuotient(), 0.0f);
    // The limit is global, so 5 is put back for whatever runs next.
    XelEngine::setCollisionSizeLimit(5.0f);
}

} // namespace
