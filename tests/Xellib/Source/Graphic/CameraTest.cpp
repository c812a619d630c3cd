/*
 * Checks a camera's matrices, screen mapping, frustum and visibility tests against values worked
 * out by hand. Most of the numbers rest on a fresh camera, which sits at z = 10 and looks down -z
 * at the origin, so view z is world z minus 10. Changing the near distance marks the frustum stale
 * and update rebuilds it, so the tests call update between a lens setter and reading the corners.
 * copyFrom differs in leaving a valid frustum at once. Matrices keep the translation in the last
 * column, m[r][3].
 */
#include "Xellib/Source/Graphic/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Xellib::Camera;
using Xellib::Matrix44;
using Xellib::Vector4;

constexpr float kTan20 = 0.36397023f;

TEST(Camera, FreshCameraHasDefaultViewAndProjection) {
    Camera camera;
    const Matrix44 view = camera.getViewMatrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
        }
    }
    EXPECT_FLOAT_EQ(view.m[0][3], 0.0f);
    EXPECT_FLOAT_EQ(view.m[1][3], 0.0f);
    EXPECT_FLOAT_EQ(view.m[2][3], -10.0f);

    const Matrix44 p = camera.getProjectionMatrix();
    EXPECT_NEAR(p.m[0][0], 1.54546f, 1e-5f);
    EXPECT_NEAR(p.m[0][0], 0.5625f / kTan20, 1e-5f);
    EXPECT_NEAR(p.m[1][1], 2.74748f, 1e-5f);
    // With near 0.01 and far 1000 these two are far / (near - far) and near * far / (near - far).
    // The -1 in the bottom row makes clip w the negated view z, which is positive in front of the
    // eye.
    EXPECT_FLOAT_EQ(p.m[2][2], -1000.0f / 999.99f);
    EXPECT_FLOAT_EQ(p.m[2][3], -10.0f / 999.99f);
    EXPECT_FLOAT_EQ(p.m[3][2], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][3], 0.0f);
    EXPECT_TRUE(camera.isFrustumValid());
    EXPECT_EQ(camera.getUp().w, 0.0f);
}

TEST(Camera, NearAndFarMapToClipDepthZeroAndOne) {
    Camera camera;
    // World z 9.99 is view z -0.01, on the near plane, and -990 is view z -1000, on the far plane.
    // Rounding 9.99 to a float can be off by about 5e-7, which this close to the eye moves the
    // depth by up to 5e-5, so the tolerance below cannot be much tighter.
    const float depths[2][2] = {{10.0f - 0.01f, 0.0f}, {10.0f - 1000.0f, 1.0f}};
    for (const auto& [z, expected] : depths) {
        Matrix44 viewProjection = camera.getViewProjection();
        Vector4 clip;
        Xellib::transformVector4(clip, viewProjection, Vector4{0.0f, 0.0f, z, 1.0f});
        EXPECT_NEAR(clip.z / clip.w, expected, 1e-4f) << z;
    }
}

TEST(Camera, WorldToScreenMapsTheTargetToTheVirtualScreenCentre) {
    Camera camera;
    Vector4 out{-1.0f, -1.0f, -1.0f, -1.0f};
    ASSERT_TRUE(camera.worldToScreenChecked(out, Vector4{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(out.x, 960.0f);
    EXPECT_FLOAT_EQ(out.y, 540.0f);

    const Vector4 screen = camera.worldToScreen(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(screen.x, 960.0f);
    EXPECT_FLOAT_EQ(screen.y, 540.0f);

    // A point above the axis goes up the screen (y down).
    EXPECT_LT(camera.worldToScreen(Vector4{0.0f, 1.0f, 0.0f, 1.0f}).y, 540.0f);

    // World z 20 lies 10 units behind the eye. The checked form then returns false and leaves its
    // output as it was, so a caller has to test the result before using it.
    Vector4 untouched{7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(camera.worldToScreenChecked(untouched, Vector4{0.0f, 0.0f, 20.0f, 1.0f}));
    EXPECT_EQ(untouched.x, 7.0f);
    EXPECT_EQ(untouched.w, 7.0f);

    const Vector4 viewport = camera.worldToViewport(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(viewport.x, 960.0f);
    EXPECT_FLOAT_EQ(viewport.y, 540.0f);
    // w carries the distance in front of the eye: from z = 10 to the origin is 10.
    EXPECT_FLOAT_EQ(viewport.w, 10.0f);
}

TEST(Camera, LensSetterMarksTheFrustumStaleOnlyOnChange) {
    Camera camera;
    // This is the near distance the camera starts with, so nothing is marked.
    camera.setNear(0.01f);
    EXPECT_TRUE(camera.isFrustumValid());
    camera.setNear(0.5f);
    EXPECT_FALSE(camera.isFrustumValid());
    camera.update(1.0f);
    EXPECT_TRUE(camera.isFrustumValid());
    // Corner 0 is on the near plane; its z is negative because the view looks down -z.
    EXPECT_FLOAT_EQ(camera.getFrustumCorner(0).z, -0.5f);

    // NaN compares unequal to everything, so it counts as a change. A usable distance is put back
    // before update, which keeps NaN out of the rebuilt frustum.
    camera.setNear(std::nanf(""));
    EXPECT_FALSE(camera.isFrustumValid());
    camera.setNear(0.01f);
    camera.update(1.0f);

    // setOrtho, viewport and modes leave the frustum alone.
    camera.setOrtho(-1.0f, 1.0f, -1.0f, 1.0f);
    camera.setViewport(0.0f, 0.0f, 10.0f, 10.0f);
    EXPECT_TRUE(camera.isFrustumValid());
}

TEST(Camera, ZoomDoublesVerticalScaleAndHalvesTheCorners) {
    Camera camera;
    const Vector4 before = camera.getFrustumCorner(1);
    camera.setZoom(2.0f);
    camera.update(1.0f);
    const Matrix44 p = camera.getProjectionMatrix();
    // Zoom doubles the vertical scale, 2.74748 to 5.49495, and leaves the horizontal one alone,
    // yet both corner coordinates are halved below. The corners therefore cannot be worked out
    // from the projection matrix alone.
    EXPECT_NEAR(p.m[1][1], 2.0f / kTan20, 1e-4f);
    EXPECT_NEAR(p.m[0][0], 0.5625f / kTan20, 1e-5f);
    const Vector4 after = camera.getFrustumCorner(1);
    EXPECT_FLOAT_EQ(after.x, before.x / 2.0f);
    EXPECT_FLOAT_EQ(after.y, before.y / 2.0f);
}

TEST(Camera, RotationRoundTripsThroughTheView) {
    Camera camera;
    camera.setViewMode(1);
    camera.update(1.0f);
    // After update the angles are not derived yet; getRotation works them out on demand and sets
    // the flag, so the order of these checks matters.
    EXPECT_FALSE(camera.isRotationValid());
    Vector4 rotation = camera.getRotation();
    EXPECT_NEAR(rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(rotation.y, 0.0f, 1e-6f);
    EXPECT_NEAR(rotation.z, 0.0f, 1e-6f);
    EXPECT_TRUE(camera.isRotationValid());

    Camera euler;
    euler.setRotation(Vector4{0.0f, 0.7f, 0.0f, 1.0f});
    euler.update(1.0f);
    // Called explicitly so that the 0.7 read back is a derived angle and not just the value the
    // setter stored.
    euler.deriveRotation();
    EXPECT_NEAR(euler.getRotation().y, 0.7f, 1e-5f);
}

TEST(Camera, LookAtFacesTheTarget) {
    Camera camera;
    camera.setViewMode(1);
    camera.setPosition(Vector4{10.0f, 0.0f, 0.0f, 1.0f});
    camera.update(1.0f);
    // The target is still the origin. An unturned view from x = 10 would give it depth 0, so -10
    // shows that the camera has turned towards it.
    EXPECT_NEAR(camera.getViewDepth(Vector4{0.0f, 0.0f, 0.0f, 1.0f}), -10.0f, 1e-5f);
    const Vector4 screen = camera.worldToScreen(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(screen.x, 960.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 540.0f, 1e-3f);
}

// One sphere and the exact mask expected from checkSphere; 0 means that it is at least partly
// inside. The radius also selects the near distance in the loop below.
struct SphereCase {
    Vector4 center;
    float radius;
    int bits;
};

TEST(Camera, SphereTestAgainstEachPlane) {
    Camera camera;
    // View space is world shifted by -10 in z; half width at distance d is d * tan20 / 0.5625.
    const float d = 10.0f; // world z 0
    // About 6.47, with a half height of 3.64, both measured at the world origin.
    const float halfWidth = d * kTan20 / 0.5625f;
    const float halfHeight = d * kTan20;
    // A plane's bit is set only when the whole sphere is beyond it. The sphere at z = 12 is 2
    // units behind the eye, which puts it 2 x 0.543 = 1.09 outside a side plane, more than its
    // radius of 1, but only 2 x 0.342 = 0.68 outside the top and bottom planes, so that bit stays
    // clear. At z = -90.5 the sphere starts at distance 99.5, still within 100.
    const SphereCase cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0},
        {{-halfWidth - 5.0f, 0.0f, 0.0f, 1.0f}, 1.0f, Camera::kOutsideSide},
        {{halfWidth + 5.0f, 0.0f, 0.0f, 1.0f}, 1.0f, Camera::kOutsideSide},
        {{halfWidth, 0.0f, 0.0f, 1.0f}, 1.0f, 0}, // straddles the right plane
        {{0.0f, halfHeight + 5.0f, 0.0f, 1.0f}, 1.0f, Camera::kOutsideTopBottom},
        {{0.0f, -halfHeight - 5.0f, 0.0f, 1.0f}, 1.0f, Camera::kOutsideTopBottom},
        {{0.0f, -halfHeight, 0.0f, 1.0f}, 1.0f, 0},
        {{0.0f, 0.0f, 10.5f - 1.0f, 1.0f}, 0.4f, Camera::kOutsideDepth}, // between the eye and near 1
        // Behind the eye a sphere is outside the side planes as well.
        {{0.0f, 0.0f, 12.0f, 1.0f}, 1.0f, Camera::kOutsideDepth | Camera::kOutsideSide},
        {{0.0f, 0.0f, 10.5f, 1.0f}, 1.0f, 0},                       // straddles the near distance
        {{0.0f, 0.0f, -200.0f, 1.0f}, 1.0f, Camera::kOutsideDepth}, // beyond far 100
        {{0.0f, 0.0f, -90.5f, 1.0f}, 1.0f, 0},                      // straddles far 100
        {{-1000.0f, 1000.0f, 0.0f, 1.0f}, 1.0f, Camera::kOutsideSide | Camera::kOutsideTopBottom},
    };
    for (const SphereCase& c : cases) {
        // The 0.4 sphere covers distances 0.1 to 0.9, so it needs a near distance of 1 to fall
        // short of it. These limits are arguments, separate from the camera's own near 0.01 and
        // far 1000.
        const float nearDist = c.radius == 0.4f ? 1.0f : 0.01f;
        float depth = 0.0f;
        EXPECT_EQ(camera.checkSphere(c.center, c.radius, nearDist, 100.0f, &depth), c.bits)
            << c.center.x << "," << c.center.y << "," << c.center.z;
        // The depth is the signed view z of the centre, and it is filled in for rejected spheres
        // too.
        EXPECT_FLOAT_EQ(depth, c.center.z - 10.0f);
        // The depth output is optional; passing null must not change the mask.
        EXPECT_EQ(camera.checkSphere(c.center, c.radius, nearDist, 100.0f, nullptr), c.bits);
    }
}

TEST(Camera, BoxTestAgainstEachPlane) {
    Camera camera;
    const float halfWidth = 10.0f * kTan20 / 0.5625f;
    const float halfHeight = 10.0f * kTan20;
    const Vector4 half{1.0f, 1.0f, 1.0f, 0.0f};
    struct BoxCase {
        Vector4 translation;
        int bits;
    };
    // The box at z = 12 gets the depth bit alone, unlike the sphere there. Its centre is 1.09
    // outside a side plane, but a box with half sizes of 1 reaches 0.840 + 0.543 = 1.38 towards
    // that plane and so still crosses it.
    const BoxCase cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0},
        {{-halfWidth - 5.0f, 0.0f, 0.0f, 1.0f}, Camera::kOutsideSide},
        {{halfWidth + 5.0f, 0.0f, 0.0f, 1.0f}, Camera::kOutsideSide},
        {{halfWidth, 0.0f, 0.0f, 1.0f}, 0},
        {{0.0f, halfHeight + 5.0f, 0.0f, 1.0f}, Camera::kOutsideTopBottom},
        {{0.0f, -halfHeight - 5.0f, 0.0f, 1.0f}, Camera::kOutsideTopBottom},
        {{0.0f, 0.0f, 12.0f, 1.0f}, Camera::kOutsideDepth},
        {{0.0f, 0.0f, -200.0f, 1.0f}, Camera::kOutsideDepth},
        {{0.0f, 0.0f, -90.5f, 1.0f}, 0},
    };
    for (const BoxCase& c : cases) {
        Matrix44 box = Matrix44::identity();
        box.m[0][3] = c.translation.x;
        box.m[1][3] = c.translation.y;
        box.m[2][3] = c.translation.z;
        float extent = 0.0f;
        EXPECT_EQ(camera.checkBox(box, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, half, 0.01f, 100.0f, &extent), c.bits)
            << c.translation.x << "," << c.translation.y << "," << c.translation.z;
        // The extent is the box's half size along the view axis, so without rotation it is just
        // the z half size.
        EXPECT_FLOAT_EQ(extent, 1.0f);
    }
    // A box turned 45 degrees about y reaches further along the view axis.
    Matrix44 turned = Matrix44::identity();
    const float s = std::sqrt(0.5f);
    turned.m[0][0] = s;
    turned.m[0][2] = s;
    turned.m[2][0] = -s;
    turned.m[2][2] = s;
    float extent = 0.0f;
    EXPECT_EQ(camera.checkBox(turned, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, half, 0.01f, 100.0f, &extent), 0);
    // Adds up the absolute z row times the half sizes: 0.7071 + 0 + 0.7071 = 1.4142.
    EXPECT_NEAR(extent, 2.0f * s, 1e-5f);
}

TEST(Camera, CopyFromTakesTheLensAndRebuildsTheFrustum) {
    Camera source;
    source.setFov(1.2f);
    source.setNearFar(1.0f, 50.0f);
    source.setPosition(Vector4{1.0f, 2.0f, 3.0f, 1.0f});
    source.setViewport(10.0f, 20.0f, 640.0f, 360.0f);
    source.setProjectionMode(1);

    Camera copy;
    // No update follows, so the checks below see exactly what copyFrom leaves behind.
    copy.copyFrom(source);
    EXPECT_EQ(copy.getFov(), 1.2f);
    EXPECT_EQ(copy.getNear(), 1.0f);
    EXPECT_EQ(copy.getFar(), 50.0f);
    EXPECT_EQ(copy.getProjectionMode(), 1);
    EXPECT_EQ(copy.getPosition().y, 2.0f);
    float x, y, w, h;
    copy.getViewport(x, y, w, h);
    EXPECT_EQ(w, 640.0f);
    // The frustum follows the copied lens at once.
    EXPECT_TRUE(copy.isFrustumValid());
    EXPECT_FLOAT_EQ(copy.getFrustumCorner(0).z, -1.0f);
    EXPECT_FLOAT_EQ(copy.getFrustumCorner(4).z, -50.0f);
    // The field of view is in radians, so half of 1.2 at near distance 1 gives tan(0.6). The
    // corners follow the field of view even though projection mode 1 was copied.
    EXPECT_FLOAT_EQ(copy.getFrustumCorner(0).y, std::tan(0.6f));
    // In projection mode 1 the depth scale is 1 / (far - near) = 1 / (50 - 1), with a positive
    // sign, unlike the default projection.
    EXPECT_FLOAT_EQ(copy.getProjectionMatrix().m[2][2], 1.0f / 49.0f);
}

TEST(Camera, ScreenToViewAndInverseView) {
    Camera camera;
    const Vector4 centre = camera.screenToView(960.0f, 540.0f);
    EXPECT_FLOAT_EQ(centre.x, 0.0f);
    EXPECT_FLOAT_EQ(centre.y, 0.0f);
    // z is the near distance as a positive number, whereas getFrustumCorner returns it negated.
    EXPECT_FLOAT_EQ(centre.z, 0.01f);
    EXPECT_FLOAT_EQ(centre.w, 1.0f);
    const Vector4 corner = camera.screenToView(1920.0f, 1080.0f);
    // The bottom of the screen gives a positive y, so screenToView keeps y pointing down; callers
    // mixing it with view space must allow for that.
    EXPECT_FLOAT_EQ(corner.y, kTan20 * 0.01f);
    EXPECT_FLOAT_EQ(corner.x, kTan20 * 0.01f / 0.5625f);

    // The inverse view holds the camera position in its last column, turning the view's -10 back
    // into z = 10.
    EXPECT_FLOAT_EQ(camera.getInverseView().m[2][3], 10.0f);
}

} // namespace
