#include "Game/Player/MoveOrder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Xellib::Vector4;

TEST(ResolveStickDirection, ClassifiesAgainstTheFacingAfterTurningByTheView) {
    const float pi = 3.14159265f;
    struct Case {
        const char* what;
        Vector4 stick;
        float facing;
        float view;
        std::int32_t directionClass;
    } cases[] = {
        {"front", {0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 1},
        {"back", {0.0f, 0.0f, -1.0f, 0.0f}, 0.0f, 0.0f, 2},
        {"right", {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 3},
        {"left", {-1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 4},
        {"45 degrees off is front", {1.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 1},
        {"70 degrees off is a side", {2.75f, 0.0f, 1.0f, 0.0f}, 0.0f, 0.0f, 3},
        {"facing +x, stick +x", {0.5f, 0.0f, 0.0f, 0.0f}, pi / 2.0f, 0.0f, 1},
        {"view turns right into back", {1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, pi / 2.0f, 2},
    };
    for (const Case& c : cases) {
        MoveOrder order;
        ResolveStickDirection(order, c.stick, c.facing, c.view);
        EXPECT_EQ(order.directionClass, c.directionClass) << c.what;
        EXPECT_FLOAT_EQ(order.length, std::sqrt(c.stick.x * c.stick.x + c.stick.z * c.stick.z)) << c.what;
        EXPECT_EQ(order.stick.x, c.stick.x) << c.what;
        EXPECT_EQ(order.direction.w, 0.0f) << c.what;
    }
    MoveOrder turned;
    ResolveStickDirection(turned, Vector4{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f, pi / 2.0f);
    EXPECT_NEAR(turned.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.direction.z, -1.0f, 1e-6f);
}

TEST(ResolveStickDirection, ZeroStickStopsAndKeepsTheCallersClassAndButtons) {
    MoveOrder order;
    order.pressed = 0x100;
    ResolveStickDirection(order, Vector4{}, 1.0f, 2.0f);
    EXPECT_EQ(order.length, 0.0f);
    EXPECT_EQ(order.direction.x, 0.0f);
    EXPECT_EQ(order.direction.z, 0.0f);
    EXPECT_EQ(order.directionClass, 0);
    EXPECT_EQ(order.pressed, 0x100u);
    order.directionClass = 3;
    ResolveStickDirection(order, Vector4{}, 0.0f, 0.0f);
    EXPECT_EQ(order.directionClass, 3);
}

} // namespace
