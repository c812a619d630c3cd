#include "Runtime/Private/Effect/FxShaderConstants.h"

#include <gtest/gtest.h>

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

TEST(CollisionSizeLimit, FiveUntilTheEngineTurnsItOff) {
    EXPECT_EQ(XelEngine::collisionSizeLimit(), 5.0f);
    EXPECT_NEAR(XelEngine::collisionSizeLimitQuotient(), 3.5355339f, 1e-6f);
    XelEngine::setCollisionSizeLimit(0.0f);
    EXPECT_EQ(XelEngine::collisionSizeLimit(), 0.0f);
    EXPECT_EQ(XelEngine::collisionSizeLimitQuotient(), 0.0f);
    XelEngine::setCollisionSizeLimit(5.0f);
}

} // namespace
