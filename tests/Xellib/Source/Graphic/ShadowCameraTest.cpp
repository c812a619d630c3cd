/*
 * Checks the light's view-projection matrix that a shadow camera fits round the part of a view it
 * has to cover. A view camera is set up and updated, a shadow camera gets its light direction and
 * options, and fit then combines the two. World points are projected through the result and
 * compared with positions worked out by hand. Options must be set before fit and the view must be
 * updated before it, since fit is the step that builds the matrix. The default shadow distance of
 * 10 cuts the view in most tests.
 */
#include "Xellib/Source/Graphic/ShadowCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Xellib::Camera;
using Xellib::Matrix44;
using Xellib::ShadowCamera;
using Xellib::Vector4;

// Tangent of half the vertical angle, about 0.364, so the view is 3.64 high above its axis at
// depth 10. Dividing by kAspect, which is height over width, gives a half width of 6.47.
const float kTan = std::tan(0.6981316f / 2.0f); // default field of view
constexpr float kAspect = 0.5625f;

// Clip position of a world point: x and y in [-1, 1] and depth in [0, 1] when the shadow holds it.
Vector4 shadowClip(const ShadowCamera& shadow, const Vector4& world) {
    Vector4 clip;
    Xellib::transformVector4(clip, shadow.getViewProjection(), world);
    // The division matters for warped fits, where w changes from point to point. The point must
    // not project to w = 0.
    return Vector4{clip.x / clip.w, clip.y / clip.w, clip.z / clip.w, 1.0f};
}

// At (0, 0, 10) looking at the origin along -z.
Camera viewCamera(float nearDistance, float farDistance) {
    Camera camera;
    camera.setViewMode(1);
    camera.setNearFar(nearDistance, farDistance);
    // Comes after the setters, so that the matrices fit will read reflect the new near and far
    // distances.
    camera.update(1.0f);
    return camera;
}

// The light shines straight down, across the view: light x is world x, light y the view depth and the
// depth runs from the top of the frustum (0) to its bottom (1).
ShadowCamera fittedDownward(const Camera& view, float depthMargin = 0.0f) {
    ShadowCamera shadow;
    shadow.setLightDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    shadow.setDepthMargin(depthMargin);
    // Comes last, because the direction and margin only take effect when the matrix is built.
    shadow.fit(&view);
    return shadow;
}

void expectClip(const ShadowCamera& shadow, const Vector4& world, float x, float y, float depth) {
    const Vector4 c = shadowClip(shadow, world);
    EXPECT_NEAR(c.x, x, 1e-4f) << world.x << ", " << world.y << ", " << world.z;
    EXPECT_NEAR(c.y, y, 1e-4f) << world.x << ", " << world.y << ", " << world.z;
    EXPECT_NEAR(c.z, depth, 1e-4f) << world.x << ", " << world.y << ", " << world.z;
}

TEST(ShadowCamera, StartsWithTheShadowDefaultsAndItsOwnUpdateChangesNothing) {
    ShadowCamera shadow;
    EXPECT_FLOAT_EQ(shadow.getFar(), 10.0f);
    EXPECT_FLOAT_EQ(shadow.getNear(), 0.01f);
    // The default direction is (1, -1, 1) scaled to unit length, so each component is 0.577 in
    // size.
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(shadow.getLightDirection().x, k, 1e-6f);
    EXPECT_NEAR(shadow.getLightDirection().y, -k, 1e-6f);
    EXPECT_NEAR(shadow.getLightDirection().z, k, 1e-6f);
    EXPECT_EQ(shadow.getLightDirection().w, 0.0f);
    // The default bounds are an inverted, empty box: the minimum is the largest float and the
    // maximum the most negative one, so any point merged into it would replace both.
    EXPECT_EQ(shadow.getBoundsMin().x, 3.4028235e38f);
    EXPECT_EQ(shadow.getBoundsMax().z, -3.4028235e38f);
    EXPECT_FALSE(shadow.isBoundsEnabled());
    EXPECT_FALSE(shadow.isWarp());
    EXPECT_EQ(shadow.getDepthMargin(), 0.0f);

    const Matrix44 before = shadow.getViewProjection();
    // The position is moved first, so an update that did rebuild the matrix would show in the
    // exact comparison below. A null view must leave it alone as well.
    shadow.setPosition(Vector4{5.0f, 5.0f, 5.0f, 1.0f});
    shadow.update(1.0f);
    shadow.fit(nullptr);
    const Matrix44 after = shadow.getViewProjection();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(after.m[r][c], before.m[r][c]);
        }
    }
}

TEST(ShadowCamera, FitEnclosesTheClipCubeOfTheViewCutAtTheShadowDistance) {
    const Camera view = viewCamera(1.0f, 100.0f);
    const ShadowCamera shadow = fittedDownward(view);
    // The cube's z = -1 face lies at view depth n*f/(2f - n) for the far distance f = 10, short of the
    // near plane: the fit starts there.
    const float front = 10.0f / 19.0f;
    const float h = 10.0f * kTan;
    const float w = h / kAspect;
    // Maps the front depth to -1 and depth 10 to 1. The near plane at depth 1 gives -1 + 2 *
    // (9/19) / (180/19) = -0.9, inside the shadow.
    const auto lightY = [&](float depth) { return -1.0f + 2.0f * (depth - front) / (10.0f - front); };
    struct Case {
        Vector4 world;
        float x, y, depth;
    };
    const Case cases[] = {
        {{w, h, 0.0f, 1.0f}, 1.0f, 1.0f, 0.0f},    // far corner, top right
        {{-w, -h, 0.0f, 1.0f}, -1.0f, 1.0f, 1.0f}, // far corner, bottom left
        {{0.0f, 0.0f, 10.0f - front, 1.0f}, 0.0f, -1.0f, 0.5f},
        {{0.0f, 0.0f, 9.0f, 1.0f}, 0.0f, lightY(1.0f), 0.5f}, // the near plane is inside
        {{0.0f, h / 2.0f, 5.0f, 1.0f}, 0.0f, lightY(5.0f), 0.25f},
    };
    for (const Case& c : cases) {
        expectClip(shadow, c.world, c.x, c.y, c.depth);
    }
    EXPECT_GT(lightY(1.0f), -1.0f);
}

TEST(ShadowCamera, DepthMarginMovesTheNearDepthPlaneTowardsTheLight) {
    const Camera view = viewCamera(1.0f, 100.0f);
    const ShadowCamera shadow = fittedDownward(view, 2.0f);
    const float h = 10.0f * kTan;
    // A margin of 2 lifts the zero plane from y = 3.64 to 5.64, so objects up to 2 above the view
    // still get a valid depth. The far plane stays at the bottom of the view.
    EXPECT_NEAR(shadowClip(shadow, Vector4{0.0f, h + 2.0f, 0.0f, 1.0f}).z, 0.0f, 1e-5f);
    EXPECT_NEAR(shadowClip(shadow, Vector4{0.0f, -h, 0.0f, 1.0f}).z, 1.0f, 1e-5f);
}

TEST(ShadowCamera, ViewThatStartsBeyondTheShadowDistanceIsFittedWithItsOwnFar) {
    const Camera view = viewCamera(20.0f, 50.0f);
    const ShadowCamera shadow = fittedDownward(view);
    // The near distance of 20 lies past the shadow distance of 10, so a cut there would leave
    // nothing. With the view's own far of 50 the front is 1000/80 = 12.5.
    const float front = 20.0f * 50.0f / 80.0f;
    expectClip(shadow, Vector4{0.0f, 0.0f, 10.0f - 50.0f, 1.0f}, 0.0f, 1.0f, 0.5f);
    expectClip(shadow, Vector4{0.0f, 0.0f, 10.0f - front, 1.0f}, 0.0f, -1.0f, 0.5f);
}

TEST(ShadowCamera, BoundsThatEncloseTheViewGiveTheBoundsBox) {
    const Camera view = viewCamera(1.0f, 100.0f);
    ShadowCamera shadow;
    shadow.setLightDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
    // The box holds the whole cut view, which spans about 6.47 to each side, 3.64 up and down and
    // z from 0 to 9.47. The result must follow the box and not the tighter view.
    shadow.setBounds(Vector4{-50.0f, -20.0f, -40.0f, 1.0f}, Vector4{50.0f, 30.0f, 60.0f, 1.0f});
    shadow.setBoundsEnabled(true);
    shadow.fit(&view);
    // Light y is the depth along the view from the eye at z = 10.
    expectClip(shadow, Vector4{50.0f, 30.0f, -40.0f, 1.0f}, 1.0f, 1.0f, 0.0f);
    // World z = 60 lies 50 behind the eye and still maps to light y = -1, because the box sets the
    // extent here.
    expectClip(shadow, Vector4{-50.0f, -20.0f, 60.0f, 1.0f}, -1.0f, -1.0f, 1.0f);
}

TEST(ShadowCamera, WarpedFitKeepsTheViewInsideThePerspectiveShadowBox) {
    Camera view = viewCamera(1.0f, 100.0f);
    ShadowCamera plain;
    Vector4 light;
    Xellib::normalizeVector3(light, Vector4{1.0f, -2.0f, -1.0f, 0.0f});
    plain.setLightDirection(light);
    plain.fit(&view);
    // The copy shares the light and the other settings, so warping is the only difference between
    // the two fits.
    ShadowCamera warped = plain;
    warped.setWarp(true);
    warped.fit(&view);
    // A non-zero entry in the last row makes w depend on the position, which no plain orthographic
    // matrix does.
    EXPECT_NE(warped.getViewProjection().m[3][1], 0.0f) << "a perspective row";
    EXPECT_EQ(plain.getViewProjection().m[3][3], 1.0f);

    const float front = 10.0f / 19.0f;
    // Seeds lie well outside the expected range, so the first corner replaces them.
    Vector4 lo{9.0f, 9.0f, 9.0f, 0.0f};
    Vector4 hi{-9.0f, -9.0f, -9.0f, 0.0f};
    // Bits 0, 1 and 2 of i choose right, top and far. For i = 5 that is the right, bottom, far
    // corner at about (6.47, -3.64, 0).
    for (int i = 0; i < 8; ++i) {
        const float depth = (i & 4) != 0 ? 10.0f : front;
        const float h = depth * kTan;
        const Vector4 corner{(i & 1) != 0 ? h / kAspect : -h / kAspect, (i & 2) != 0 ? h : -h, 10.0f - depth,
                             1.0f};
        const Vector4 c = shadowClip(warped, corner);
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z), 0.0f};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z), 0.0f};
    }
    // Meeting both limits on each axis shows that the view is enclosed and also that no shadow map
    // area is wasted round it.
    EXPECT_NEAR(lo.x, -1.0f, 1e-4f);
    EXPECT_NEAR(hi.x, 1.0f, 1e-4f);
    EXPECT_NEAR(lo.y, -1.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-4f);
    EXPECT_NEAR(lo.z, 0.0f, 1e-4f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-4f);
}

// A top-down view under a straight-down light, plain and warped: the fit still holds the view.
TEST(ShadowCamera, ViewAlongTheLightStillGivesAFiniteFit) {
    for (const bool warp : {false, true}) {
        Camera view;
        view.setViewMode(1);
        view.setNearFar(1.0f, 100.0f);
        view.setPosition(Vector4{0.0f, 10.0f, 0.0f, 1.0f});
        view.setTarget(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
        // The camera looks along -y, so an up vector on the y axis would be parallel to it and
        // span no basis.
        view.setUp(Vector4{0.0f, 0.0f, -1.0f, 0.0f});
        view.update(1.0f);
        ShadowCamera shadow;
        shadow.setLightDirection(Vector4{0.0f, -1.0f, 0.0f, 0.0f});
        shadow.setWarp(warp);
        shadow.fit(&view);
        for (const auto& row : shadow.getViewProjection().m) {
            for (const float value : row) {
                // With view and light parallel, their cross product is zero, and normalizing it
                // unguarded would put NaN into the matrix.
                ASSERT_TRUE(std::isfinite(value)) << "warp " << warp;
            }
        }
        // The point lies 5 in front of the eye on the view axis, between the front and the shadow
        // distance, so the shadow has to hold it.
        const Vector4 c = shadowClip(shadow, Vector4{0.0f, 5.0f, 0.0f, 1.0f});
        EXPECT_LE(std::fabs(c.x), 1.0f) << "warp " << warp;
        EXPECT_LE(std::fabs(c.y), 1.0f) << "warp " << warp;
        EXPECT_GE(c.z, 0.0f) << "warp " << warp;
        EXPECT_LE(c.z, 1.0f) << "warp " << warp;
    }
}

} // namespace
