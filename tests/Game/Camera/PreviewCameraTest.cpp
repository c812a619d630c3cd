#include "Game/Camera/PreviewCamera.h"

#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "SampleGame/Writers/UiTouchWriter.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "tests/Runtime/Private/EngineFixture.h"
#include "tests/support/MouseInput.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPreviewPi = std::numbers::pi_v<float>;

class PreviewCameraTest : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        camera = CreatePreviewCamera(PreviewCameraCreation{});
        manager->update(1.0f);
    }
    void TearDown() override {
        hold(0);
        ReleasePreviewCamera(camera);
        manager->update(1.0f);
        EngineFixture::TearDown();
    }
    static void hold(std::uint32_t bits) { Xellib::UnifiedPad::getInstance()->state().rows[0].held = bits; }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            manager->update(1.0f);
        }
    }
    // The offset from home in the pivot's frame.
    Xellib::Vector4 offset() const {
        const Xellib::Vector4& p = camera->getLocalPosition();
        const Xellib::Vector4& home = camera->GetHome();
        const float yaw = camera->GetPivot()->getLocalRotation().y;
        const float x = p.x - home.x;
        const float z = p.z - home.z;
        return {std::cos(-yaw) * x + std::sin(-yaw) * z, p.y - home.y,
                -std::sin(-yaw) * x + std::cos(-yaw) * z, 0};
    }

    CPreviewCameraComponent* camera = nullptr;
};

TEST_F(PreviewCameraTest, StartBuildsPadPivotAndCameraWithoutModelOrGravity) {
    ASSERT_TRUE(camera->isStarted());
    ASSERT_NE(camera->GetPad(), nullptr);
    ASSERT_NE(camera->GetPivot(), nullptr);
    ASSERT_NE(camera->GetControl(), nullptr);
    EXPECT_EQ(camera->getModelAnim(), nullptr);
    EXPECT_EQ(camera->getMovement()->state().gravity, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetControl()->getLocalPosition().z, -3.3f);
    EXPECT_EQ(camera->GetControl()->GetDrawnLayers(), (std::vector<int>{1, 10, 7, 8, 5}));
    EXPECT_FLOAT_EQ(camera->getLocalPosition().y, 0.72f);
}

TEST_F(PreviewCameraTest, BothDepthButtonsMoveInAndTheOffsetStopsAtTheBox) {
    hold(0x400 | 0x800);
    frames(3);
    const Xellib::Vector4 move = camera->GetLastMoveVector();
    EXPECT_NEAR(std::hypot(move.x, move.z), 0.01f, 1e-6f);
    const float inward = move.z;
    hold(0x400);
    frames(2);
    EXPECT_NEAR(camera->GetLastMoveVector().z, inward, 1e-6f);

    frames(400);
    const float oneWay = offset().z;
    hold(0x800);
    frames(800);
    const float otherWay = offset().z;
    EXPECT_NEAR(std::min(oneWay, otherWay), -0.2f, 1e-4f);
    EXPECT_NEAR(std::max(oneWay, otherWay), 1.3f, 1e-4f);

    hold(0);
    // A drag on the preview's touch area (198) moves the camera up and down.
    std::vector<std::array<std::int32_t, 4>> areas(199, {0, 0, 10, 10});
    areas[198] = {480, 0, 1440, 1080};
    const std::vector<std::uint8_t> table = TestSupport::UiTouchAreas(areas);
    CUiTouchReader::GetInstance()->Walk(table.data(), static_cast<std::uint32_t>(table.size()));
    using TestSupport::MouseInput;
    MouseInput::leftDown(960, 540);
    MouseInput::frame();
    MouseInput::move(960, 1000);
    MouseInput::frame();
    frames(300);
    EXPECT_NEAR(offset().y, 0.5f, 1e-4f);
    MouseInput::move(960, 80);
    MouseInput::frame();
    frames(600);
    EXPECT_NEAR(offset().y, -0.5f, 1e-4f);
    MouseInput::leftUp(960, 80);
    MouseInput::frame();
    const float released = offset().y;
    frames(10);
    EXPECT_EQ(offset().y, released);
}

TEST_F(PreviewCameraTest, ATurnFromPiToTwoPiRunsBackwardsOverEighteenFrames) {
    camera->TurnTo(kPreviewPi, false);
    EXPECT_NEAR(std::fabs(camera->GetCurrentAngle()), kPreviewPi, 1e-5f);
    camera->TurnTo(2.0f * kPreviewPi, true);
    std::vector<float> angles;
    int steps = 0;
    while (camera->GetTurnProgress() < 1.0f && steps < 40) {
        frames(1);
        angles.push_back(camera->GetCurrentAngle());
        ++steps;
    }
    EXPECT_GE(steps, 18);
    EXPECT_LE(steps, 19);
    for (std::size_t i = 1; i < angles.size(); ++i) {
        EXPECT_LT(angles[i], angles[i - 1]) << "backwards, frame " << i;
    }
    EXPECT_NEAR(angles.back(), 0.0f, 1e-5f);
}

TEST_F(PreviewCameraTest, ANewTurnCompletesTheOldOneFirst) {
    camera->TurnTo(1.0f, true);
    frames(4);
    ASSERT_LT(camera->GetCurrentAngle(), 1.0f);
    camera->TurnTo(2.0f, true);
    EXPECT_FLOAT_EQ(camera->GetStartAngle(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetTargetAngle(), 2.0f);
    EXPECT_EQ(camera->GetTurnProgress(), 0.0f);
    EXPECT_FLOAT_EQ(camera->getLocalPosition().y, 0.72f) << "back home";
}

} // namespace
