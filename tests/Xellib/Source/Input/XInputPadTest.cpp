#include "Xellib/Source/Input/XInputPad.h"

#include <chrono>
#include <gtest/gtest.h>

#include "Xellib/Source/Input/ScriptedInput.h"
#include "Xellib/Source/System/Clock.h"
#include "tests/Xellib/Source/Input/InputFixture.h"

namespace {

using namespace Platform::Input::Testing;
using Xellib::XInputPad;

class XInputPadTest : public InputTest::InputFixture {
protected:
    void SetUp() override {
        InputFixture::SetUp();
        XInputPad::getInstance()->initialize();
    }
    static const Xellib::XInputSlot& read(const XINPUT_GAMEPAD& pad, DWORD user = 0) {
        setXInputConnected(user, true);
        setXInputGamepad(user, pad);
        XInputPad::getInstance()->update();
        return XInputPad::getInstance()->getSlot(static_cast<int>(user));
    }
};

TEST_F(XInputPadTest, ButtonsAndTriggersMapToThePhysicalBits) {
    const std::pair<WORD, std::uint32_t> buttons[] = {
        {XINPUT_GAMEPAD_DPAD_UP, 0x1},
        {XINPUT_GAMEPAD_DPAD_RIGHT, 0x2},
        {XINPUT_GAMEPAD_DPAD_DOWN, 0x4},
        {XINPUT_GAMEPAD_DPAD_LEFT, 0x8},
        {XINPUT_GAMEPAD_B, 0x10},
        {XINPUT_GAMEPAD_Y, 0x20},
        {XINPUT_GAMEPAD_X, 0x40},
        {XINPUT_GAMEPAD_A, 0x80},
        {XINPUT_GAMEPAD_RIGHT_SHOULDER, 0x100},
        {XINPUT_GAMEPAD_LEFT_SHOULDER, 0x200},
        {XINPUT_GAMEPAD_RIGHT_THUMB, 0x1000},
        {XINPUT_GAMEPAD_LEFT_THUMB, 0x2000},
        {XINPUT_GAMEPAD_START, 0x4000},
        {XINPUT_GAMEPAD_BACK, 0x8000},
    };
    for (const auto& [button, bit] : buttons) {
        XINPUT_GAMEPAD pad{};
        pad.wButtons = button;
        EXPECT_EQ(read(pad).held, bit) << std::hex << button;
    }

    XINPUT_GAMEPAD pad{};
    pad.bLeftTrigger = 31;
    pad.bRightTrigger = 30;
    EXPECT_EQ(read(pad).held, 0x800u);
    pad.bRightTrigger = 31;
    EXPECT_EQ(read(pad).held, 0xC00u);
}

TEST_F(XInputPadTest, SticksAreZeroInsideTheDeadZoneAndUnscaledPastIt) {
    struct Case {
        std::int16_t lx, ly, rx, ry;
        float leftX, leftY, rightX, rightY;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {7849, -7849, 8689, -8689, 0, 0, 0, 0, 0},
        {7850, 0, 0, 0, 7850.0f / 32767, 0, 0, 0, 0x40000},
        {-7850, 7850, 0, 0, -7850.0f / 32767, -7850.0f / 32767, 0, 0, 0x100000 | 0x20000},
        {0, 0, 8690, -8690, 0, 0, 8690.0f / 32767, 8690.0f / 32767, 0x400000 | 0x800000},
        // Up on the stick is negative y; full deflection down clamps at 1.
        {0, 32767, 0, -32768, 0, -1.0f, 0, 1.0f, 0x20000 | 0x800000},
        {20000, 0, -20000, 0, 20000.0f / 32767, 0, -20000.0f / 32767, 0, 0x40000 | 0x1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lx << "," << c.ly << "," << c.rx << "," << c.ry);
        XINPUT_GAMEPAD pad{};
        pad.sThumbLX = c.lx;
        pad.sThumbLY = c.ly;
        pad.sThumbRX = c.rx;
        pad.sThumbRY = c.ry;
        const Xellib::XInputSlot& slot = read(pad);
        EXPECT_FLOAT_EQ(slot.leftX, c.leftX);
        EXPECT_FLOAT_EQ(slot.leftY, c.leftY);
        EXPECT_FLOAT_EQ(slot.rightX, c.rightX);
        EXPECT_FLOAT_EQ(slot.rightY, c.rightY);
        EXPECT_EQ(slot.held, c.bits);
    }
}

TEST_F(XInputPadTest, DisconnectedPadReleasesWhatItHeld) {
    XINPUT_GAMEPAD pad{};
    pad.wButtons = XINPUT_GAMEPAD_A;
    pad.sThumbLX = 30000;
    const Xellib::XInputSlot& slot = read(pad);
    ASSERT_EQ(slot.connected, 1);

    setXInputConnected(0, false);
    XInputPad::getInstance()->update();
    EXPECT_EQ(slot.connected, 0);
    EXPECT_EQ(slot.held, 0u);
    EXPECT_EQ(slot.released, 0x80u | 0x40000u);
    EXPECT_FLOAT_EQ(slot.leftX, 0.0f);

    XInputPad::getInstance()->update();
    EXPECT_EQ(slot.released, 0u);
}

TEST_F(XInputPadTest, MasksRepeatAfterTwelveFramesThenEveryFour) {
    XINPUT_GAMEPAD pad{};
    pad.wButtons = XINPUT_GAMEPAD_A;
    std::vector<int> repeatedFrames;
    for (int frame = 1; frame <= 20; ++frame)
        if (read(pad).repeated & 0x80)
            repeatedFrames.push_back(frame);
    EXPECT_EQ(repeatedFrames, (std::vector<int>{1, 12, 16, 20}));
    EXPECT_EQ(XInputPad::getInstance()->getSlot(0).pressed, 0u);
}

TEST_F(XInputPadTest, VibrationIsSentOnReadAndStopsWhenItsTimeRunsOut) {
    XInputPad* xinput = XInputPad::getInstance();
    read({});
    Xellib::XInputSlot& slot = xinput->getSlot(0);
    slot.leftMotorSpeed = slot.rightMotorSpeed = 40000;
    slot.vibrationTime = 30.0f;
    slot.vibrationFlags |= Xellib::kVibrationStart;

    // A frame: vibration step (application update) then the next read.
    auto frame = [&](float step) {
        xinput->stepVibration(step);
        xinput->update();
    };
    frame(1.0f);
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 40000);
    EXPECT_EQ(xinputVibration(0).wRightMotorSpeed, 40000);
    for (int i = 0; i < 13; ++i)
        frame(2.0f); // 27 frames' worth so far
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 40000);
    frame(2.0f); // 29
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 40000);
    frame(1.0f); // 30
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 0);
    EXPECT_EQ(slot.leftMotorSpeed, 0);
    EXPECT_FLOAT_EQ(slot.vibrationTime, 0.0f);
}

TEST_F(XInputPadTest, VibrationWithoutTimeRunsUntilStopped) {
    XInputPad* xinput = XInputPad::getInstance();
    read({});
    Xellib::XInputSlot& slot = xinput->getSlot(0);
    slot.leftMotorSpeed = slot.rightMotorSpeed = 1000;
    slot.vibrationFlags |= Xellib::kVibrationStart;
    for (int i = 0; i < 600; ++i) {
        xinput->stepVibration(1.0f);
        xinput->update();
    }
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 1000);
    EXPECT_EQ(xinputSetStateCalls(0), 1);
}

TEST_F(XInputPadTest, VibrationPausesWhileNobodyStepsItAndResumesAfter) {
    XInputPad* xinput = XInputPad::getInstance();
    read({});
    Xellib::XInputSlot& slot = xinput->getSlot(0);
    slot.leftMotorSpeed = slot.rightMotorSpeed = 5000;
    slot.vibrationFlags |= Xellib::kVibrationStart;
    xinput->stepVibration(1.0f);
    xinput->update();
    ASSERT_EQ(xinputVibration(0).wLeftMotorSpeed, 5000);

    // Reads without a step in between: the motors stop once, and stay off.
    xinput->update();
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 0);
    xinput->update();
    EXPECT_EQ(xinputSetStateCalls(0), 2);
    EXPECT_NE(slot.vibrationFlags & Xellib::kVibrationSuspended, 0u);

    xinput->stepVibration(1.0f);
    xinput->update();
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 5000);
    EXPECT_EQ(slot.vibrationFlags & Xellib::kVibrationSuspended, 0u);
}

// Scripted play owns pad 0 whatever is plugged in: a real pad's buttons are not read, users 1-3 read as
// unplugged, and stopping gives the devices back.
TEST_F(XInputPadTest, ScriptedInputStandsInForThePadsUntilStopped) {
    XINPUT_GAMEPAD plugged{};
    plugged.wButtons = XINPUT_GAMEPAD_B;
    setXInputConnected(0, true);
    setXInputGamepad(0, plugged);
    setXInputConnected(1, true);
    setXInputGamepad(1, plugged);
    XINPUT_GAMEPAD scripted{};
    scripted.wButtons = XINPUT_GAMEPAD_A;
    Xellib::ScriptedInput::setGamepad(scripted);
    XInputPad* pads = XInputPad::getInstance();
    pads->update();
    EXPECT_EQ(pads->getSlot(0).held, 0x80u);
    EXPECT_EQ(pads->getSlot(1).connected, 0);

    Xellib::ScriptedInput::stop();
    pads->update();
    EXPECT_EQ(pads->getSlot(0).held, 0x10u);
    EXPECT_EQ(pads->getSlot(1).connected, 1);
}

// A stepped clock is the frame's only time: the counter answers the script's nanoseconds and a pacing
// sleep waits nothing; an empty source gives the system's counter back.
TEST(Clock, ASteppedSourceReplacesTheCounterAndTheSleeps) {
    std::int64_t now = 5'000'000'000;
    Xellib::Clock::setSteppedSource([&now] { return now; });
    EXPECT_EQ(Xellib::Clock::frequency(), 1'000'000'000);
    EXPECT_EQ(Xellib::Clock::counter(), now);
    now += 16'666'667;
    EXPECT_EQ(Xellib::Clock::counter(), now);
    const auto before = std::chrono::steady_clock::now();
    Xellib::Clock::sleep(200);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(150));
    Xellib::Clock::setSteppedSource(nullptr);
    EXPECT_FALSE(Xellib::Clock::stepped());
    EXPECT_NE(Xellib::Clock::counter(), now);
}

} // namespace
