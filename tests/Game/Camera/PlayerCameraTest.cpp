#include "Game/Camera/PlayerCamera.h"

#include "Game/Camera/CameraShake.h"
#include "Game/Camera/CameraZoom.h"
#include "Game/Camera/NothingCamera.h"
#include "Game/Camera/Shake.h"
#include "Game/Context/GameCom.h"
#include "Game/Pawn/Pawn.h"
#include "Runtime/Private/Obj/CollisionBase.h"
#include "Runtime/Private/Obj/GameObject.h"
#include "tests/Game/Camera/CameraFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace CameraTest;
using Xellib::Matrix44;

class PlayerCameraTest : public CameraFixture {};

TEST_F(PlayerCameraTest, RegistersForItsLayersAndLeavesThemAtTheEnd) {
    const int gameLayers[] = {1, 2, 10, 7, 8, 5};
    {
        TPlayerCamera camera;
        for (int layer : gameLayers) {
            EXPECT_EQ(manager->getLayerCamera(layer), &camera.GameCamera()) << "layer " << layer;
        }
        EXPECT_EQ(manager->getLayerCamera(9), &NothingCamera());
        EXPECT_EQ(GetCurrentGameCamera(), &camera.GameCamera());
        EXPECT_EQ(CameraZoom::Global().camera, &camera.GameCamera());
        EXPECT_EQ(camera.GameCamera().getNear(), 0.5f);

        XelEngine::Component::CollisionBase* sphere = camera.CollisionSphere();
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->getParent(), camera.RootObject());
        EXPECT_EQ(sphere->shape().kind, XelEngine::Component::CollSphere);
        EXPECT_EQ(sphere->shape().size[0], 1.0f);
        EXPECT_EQ(sphere->mask, 0x800u);
        EXPECT_EQ(sphere->group, 0x800u);
    }
    for (int layer : {1, 2, 10, 7, 8, 5, 9}) {
        EXPECT_EQ(manager->getLayerCamera(layer), nullptr) << "layer " << layer;
    }
    EXPECT_EQ(GetCurrentGameCamera(), nullptr);
    EXPECT_EQ(CameraZoom::Global().camera, nullptr);
}

TEST_F(PlayerCameraTest, HoldsThenShowsOneFrameUnsmoothedThenMovesAFifthAFrame) {
    TPlayerCamera camera;
    // The focus walks straight away from the camera, so the follow turn stays still.
    Vector4 eye;
    for (int frame = 1; frame <= 64; ++frame) {
        const Vector4 focus{0.0f, 1.0f, -static_cast<float>(frame), 1.0f};
        camera.state.current.focus = focus;
        const Vector4 last = eye;
        camera.update();
        eye = camera.GameCamera().getPosition();
        const Vector4 computed = eyeAround(focus, 0.0f, 1.0f);
        SCOPED_TRACE(frame);
        if (frame <= 61) {
            expectNear(eye, computed);
        } else {
            EXPECT_NEAR(eye.z, last.z + (computed.z - last.z) * 0.2f, 1e-4f);
        }
        if (frame <= 61) {
            expectNear(camera.GameCamera().getTarget(), focus);
        }
    }
    Matrix44 expected;
    Xellib::Vector4 target = camera.GameCamera().getTarget();
    expected = Xellib::lookAtMatrix(eye, target, {0, 1, 0, 0});
    const Matrix44 view = camera.GameCamera().getViewMatrix();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(view.m[r][c], expected.m[r][c], 1e-5f);
        }
    }
}

TEST_F(PlayerCameraTest, ABehaviourChangeEntersOnceAndBlendsOverThirtyFrames) {
    TPlayerCamera camera;
    camera.state.current.focus = {0, 1, 0, 1};
    camera.state.current.lockTarget = {0, 1, -5, 1};
    run(camera, 70);

    camera.currentBehavior = &camera.lockonBehavior;
    camera.update();
    EXPECT_EQ(std::fabs(camera.state.current.yawOffset) > 0.0f, true);
    EXPECT_FLOAT_EQ(camera.state.blendDuration, 30.0f);
    EXPECT_NEAR(camera.state.blendProgress, 1.0f / 30.0f, 1e-6f);
    camera.update();
    EXPECT_NEAR(camera.state.blendProgress, 2.0f / 30.0f, 1e-6f) << "entered once";
    run(camera, 28);
    EXPECT_FLOAT_EQ(camera.state.blendProgress, 1.0f);

    camera.currentBehavior = &camera.normalBehavior;
    camera.update();
    EXPECT_EQ(camera.state.current.yawOffset, 0.0f);
    EXPECT_NEAR(camera.state.blendProgress, 1.0f / 30.0f, 1e-6f);
}

TEST_F(PlayerCameraTest, SetYawSnapsOnTheNextFrame) {
    TPlayerCamera camera;
    const Vector4 focus{3, 1, 2, 1};
    camera.state.current.focus = focus;
    run(camera, 70);
    camera.normalBehavior.SetYaw(1.0f);
    camera.update();
    expectNear(camera.GameCamera().getPosition(), eyeAround(focus, 1.0f, 1.0f));

    camera.normalBehavior.Reset(-2.0f);
    camera.update();
    EXPECT_FLOAT_EQ(camera.state.current.heightLevel, 0.59999996f);
    expectNear(camera.GameCamera().getPosition(), eyeAround(focus, -2.0f, 0.59999996f));
}

TEST_F(PlayerCameraTest, TheTwoAngleSetterResetsTheYawAndSnapsAtOnce) {
    TPlayerCamera camera;
    const Vector4 focus{3, 1, 2, 1};
    camera.state.current.focus = focus;
    run(camera, 70);
    camera.SetAngles(0.0f, 1.25f);
    EXPECT_FLOAT_EQ(camera.state.current.yaw, 1.25f);
    expectNear(camera.GameCamera().getPosition(), eyeAround(focus, 1.25f, 0.59999996f));
}

TEST_F(PlayerCameraTest, ResetGameCameraTurnsTheCameraBehindThePlayerPawn) {
    CGameCom game;
    CEvent bootHub;
    game.bootHub = &bootHub;
    CGameCom::SetGlobal(&game);
    TPlayerCamera camera;
    run(camera, 70);
    bootHub.Send("ResetGameCamera", nullptr);
    EXPECT_FLOAT_EQ(camera.state.current.yaw, 0.0f) << "no player pawn: nothing";

    Xellib::Task root;
    TPawn* pawn = CreatePawnTask(&root, nullptr);
    CEvent answers;
    pawn->AddChild(&answers);
    answers.Bind("GetTrans", [](void* data) {
        *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = {2, 0, 5, 1};
        return false;
    });
    answers.Bind("GetRotate", [](void* data) {
        *static_cast<Vector4*>(static_cast<PawnTransformBlock*>(data)->value) = {0, 0.5f, 0, 0};
        return false;
    });
    game.playerPawn = pawn;
    bootHub.Send("ResetGameCamera", nullptr);
    const float yaw = 0.5f + 3.14159265f;
    EXPECT_NEAR(std::cos(camera.state.current.yaw), std::cos(yaw), 1e-5f);
    expectNear(camera.GameCamera().getPosition(),
               eyeAround({2, 1, 5, 1}, camera.state.current.yaw, 0.59999996f));
    root.destroyChildren();
    CGameCom::SetGlobal(nullptr);
}

TEST_F(PlayerCameraTest, FrozenKeepsThePoseButRefreshesWhatFollowsTheCamera) {
    TPlayerCamera camera;
    camera.state.current.focus = {0, 1, 0, 1};
    run(camera, 70);
    const Vector4 eye = camera.GameCamera().getPosition();
    const Matrix44 view = camera.GameCamera().getViewMatrix();

    camera.frozen = 1;
    camera.state.current.focus = {4, 1, 4, 1};
    camera.RootObject()->setWorldMatrix(Matrix44::identity());
    camera.CollisionSphere()->setLocalPosition({0, 0, 0, 1});
    camera.ListenerNode()->setWorldMatrix(Matrix44::identity());
    camera.update();
    expectNear(camera.GameCamera().getPosition(), eye, 0.0f);
    Matrix44 root;
    camera.RootObject()->readWorldMatrix(root);
    Matrix44 listener;
    camera.ListenerNode()->readWorldMatrix(listener);
    const Matrix44 inverse = camera.GameCamera().getInverseView();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(camera.GameCamera().getViewMatrix().m[r][c], view.m[r][c]);
            EXPECT_NEAR(root.m[r][c], view.m[r][c], 1e-5f);
            // The listener stands at the eye, up as the camera's up, facing along its viewing direction
            // (the engine keeps its own side axis).
            if (c > 0 && r < 3) {
                EXPECT_NEAR(listener.m[r][c], c == 2 ? -inverse.m[r][c] : inverse.m[r][c], 1e-5f);
            }
        }
    }
    expectNear(camera.CollisionSphere()->getLocalPosition(), eye);
}

TEST_F(PlayerCameraTest, AShakeMovesEyeAndTargetTogetherForItsFrames) {
    TPlayerCamera camera;
    camera.state.current.focus = {0, 1, 0, 1};
    run(camera, 80);
    const Vector4 eye = camera.GameCamera().getPosition();
    const Vector4 target = camera.GameCamera().getTarget();

    CCameraShake shake;
    shake.position = eye;
    shake.frame = 10.0f;
    shake.power = 0.2f;
    shake.radius = 1.0f;
    shake.TryApply();
    EXPECT_EQ(CameraShakeTime(), 10.0f);

    camera.frozen = 1;
    camera.update();
    expectNear(camera.GameCamera().getPosition(), eye, 0.0f);
    EXPECT_EQ(CameraShakeTime(), 10.0f) << "frozen time does not run the shake down";
    camera.frozen = 0;

    bool moved = false;
    for (int frame = 0; frame < 10; ++frame) {
        camera.update();
        const Vector4 e = camera.GameCamera().getPosition();
        const Vector4 t = camera.GameCamera().getTarget();
        const float d[3] = {e.x - eye.x, e.y - eye.y, e.z - eye.z};
        const float dt[3] = {t.x - target.x, t.y - target.y, t.z - target.z};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_LE(std::fabs(d[axis]), 0.2f + 1e-5f);
            EXPECT_NEAR(d[axis], dt[axis], 1e-5f);
            moved = moved || d[axis] != 0.0f;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(CameraShakeTime(), 0.0f);
    camera.update();
    expectNear(camera.GameCamera().getPosition(), eye, 1e-5f);
}

// Counts what gets through to Apply.
class CountingShake : public CShake {
public:
    void Apply() override { ++applied; }
    int applied = 0;
};

TEST_F(PlayerCameraTest, AShakeRequestNeedsTimePowerALayerOneCameraAndRange) {
    Xellib::Camera layerOne;
    layerOne.setPosition({0, 0, 10, 1});
    struct Case {
        const char* name;
        float frame, power, radius;
        bool withCamera;
        bool applied;
    };
    const Case cases[] = {
        {"in range", 10, 0.2f, 2, true, true},         {"no power", 10, 0, 2, true, false},
        {"no time", 0, 0.2f, 2, true, false},          {"no layer-1 camera", 10, 0.2f, 2, false, false},
        {"out of range", 10, 0.2f, 0.5f, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        manager->clearLayerCamera(1);
        if (test.withCamera) {
            manager->setLayerCamera(&layerOne, 1, false);
        }
        CountingShake shake;
        shake.position = {0, 0, 9, 1};
        shake.frame = test.frame;
        shake.power = test.power;
        shake.radius = test.radius;
        shake.TryApply();
        EXPECT_EQ(shake.applied, test.applied ? 1 : 0);
    }
    manager->clearLayerCamera(1);

    // Without a game camera a camera shake changes nothing.
    manager->setLayerCamera(&layerOne, 1, false);
    CCameraShake shake;
    shake.position = {0, 0, 9, 1};
    shake.frame = 10;
    shake.power = 0.2f;
    shake.radius = 2;
    shake.TryApply();
    EXPECT_EQ(CameraShakeTime(), 0.0f);
    manager->clearLayerCamera(1);
}

TEST_F(PlayerCameraTest, AWallBetweenFocusAndEyeBringsTheEyeToIt) {
    addWallAtZ(2.0f);
    TPlayerCamera camera;
    camera.state.current.focus = {0, 1, 0, 1};
    camera.update();
    const Vector4 eye = camera.GameCamera().getPosition();
    EXPECT_NEAR(eye.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(eye.z - 2.0f), 0.1f, 1e-4f) << "pushed off the wall along its normal";
    EXPECT_LT(eye.z, 2.0f + 0.2f);
}

} // namespace
