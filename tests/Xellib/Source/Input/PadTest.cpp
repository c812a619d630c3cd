/*
 * Checks the small view objects through which game code reads a pad. Each test feeds fake devices
 * or writes the rows of UnifiedPad directly, runs a frame where needed, and then constructs a Pad
 * or AnalogPad, which copies its row at that moment. Views must therefore be made after the frame
 * they are meant to show. VibrationPad works the other way, passing commands on to the motors.
 */
#include "Xellib/Source/Input/Pad.h"

#include <gtest/gtest.h>

#include "Xellib/Source/Input/AnalogPad.h"
#include "Xellib/Source/Input/VibrationPad.h"
#include "tests/Xellib/Source/Input/InputFixture.h"

namespace {

using namespace Platform::Input::Testing;
using Xellib::AnalogPad;
using Xellib::Pad;
using Xellib::UnifiedPad;

class PadTest : public InputTest::InputFixture {
protected:
    void SetUp() override {
        // The base class resets the singletons, so start-up and bindings must come after it.
        InputFixture::SetUp();
        startInput();
        bindIdentity();
    }
    static void frame() { UnifiedPad::getInstance()->update(); }
};

TEST_F(PadTest, ButtonEdgesAcrossFrames) {
    connectXInput(0, XINPUT_GAMEPAD_START);
    frame();
    Pad down;
    EXPECT_EQ(down.index, 0);
    EXPECT_EQ(down.pressed, 0x4000u);
    EXPECT_EQ(down.held, 0x4000u);
    EXPECT_EQ(down.repeated, 0x4000u);
    EXPECT_EQ(down.released, 0u);

    // Same buttons, second frame: they stay held but are no longer newly pressed.
    frame();
    Pad still(0);
    EXPECT_EQ(still.pressed, 0u);
    EXPECT_EQ(still.held, 0x4000u);
    EXPECT_EQ(still.repeated, 0u);

    // Still connected, but with no buttons down.
    connectXInput(0);
    frame();
    Pad up(0);
    EXPECT_EQ(up.held, 0u);
    EXPECT_EQ(up.released, 0x4000u);
    // A view is a snapshot: it keeps what it copied.
    EXPECT_EQ(still.held, 0x4000u);
}

TEST_F(PadTest, ViewsReadTheRowOfTheRemappedPad) {
    auto& rows = UnifiedPad::getInstance()->state().rows;
    for (int r = 0; r < 4; ++r) {
        // Gives each row its own bit, from 0x100 for row 0 to 0x800 for row 3, so the value read
        // tells which row was used.
        rows[r].held = 0x100u << r;
        rows[r].leftX = 0.25f * static_cast<float>(r);
    }
    auto& remap = UnifiedPad::getInstance()->state().remap;

    // The entry at a pad's index names its row: pad 0 reads row 2 and so sees 0x400.
    remap = {2, 0, 1, 3};
    EXPECT_EQ(Pad(0).held, 0x400u);
    EXPECT_EQ(Pad(1).held, 0x100u);
    EXPECT_EQ(Pad(1).index, 1);
    EXPECT_FLOAT_EQ(AnalogPad(1).getLeftX(), 0.0f);
    EXPECT_FLOAT_EQ(AnalogPad(0).getLeftX(), 0.5f);

    // An entry of -1 makes a pad fall back to the row of its own index.
    remap = {-1, -1, -1, -1};
    EXPECT_EQ(Pad().held, 0x100u);
    EXPECT_EQ(Pad(3).held, 0x800u);
    EXPECT_FLOAT_EQ(AnalogPad(3).getLeftX(), 0.75f);
}

TEST_F(PadTest, IndexOutsideTheFourPadsReadsNothingHeld) {
    connectXInput(0, XINPUT_GAMEPAD_START);
    connectXInput(3, XINPUT_GAMEPAD_START);
    frame();
    auto& rows = UnifiedPad::getInstance()->state().rows;
    for (auto& row : rows) {
        // Every row is non-zero, so an index wrongly clamped or wrapped into range would show up.
        row.leftX = 0.5f;
    }
    // The smallest int is written as a subtraction because 2147483648 does not fit an int.
    for (const std::int32_t index : {-1, 4, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(index);
        const Pad view(index);
        EXPECT_EQ(view.index, index);
        EXPECT_EQ(view.pressed | view.held | view.repeated | view.released, 0u);
        EXPECT_EQ(view.getDeviceType(), -1);
        EXPECT_FLOAT_EQ(AnalogPad(index).getLeftX(), 0.0f);
        EXPECT_EQ(UnifiedPad::getInstance()->rowOf(index), -1);
    }
}

TEST_F(PadTest, SticksComeFromTheLogicalAxes) {
    connectXInput(0);
    XINPUT_GAMEPAD sticks{};
    // The vertical axis changes sign: XInput counts up as positive, the view counts down as
    // positive.
    sticks.sThumbLY = -32767; // down
    sticks.sThumbRX = 32767;
    sticks.sThumbRY = 32767; // up
    setXInputGamepad(0, sticks);
    frame();
    const AnalogPad view(0);
    EXPECT_FLOAT_EQ(view.getLeftX(), 0.0f);
    EXPECT_FLOAT_EQ(view.getLeftY(), 1.0f);
    EXPECT_FLOAT_EQ(view.getRightX(), 1.0f);
    EXPECT_FLOAT_EQ(view.getRightY(), -1.0f);
}

TEST_F(PadTest, DeviceTypePrefersXInputAndIgnoresThePadMode) {
    const int id = addJoystick({});
    // Start-up has already enumerated, so a controller added later needs another pass.
    Xellib::DirectInput::getInstance()->enumerateDevices();
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 1);
    EXPECT_EQ(Pad(0).getDeviceType(), 1);
    EXPECT_EQ(Pad(1).getDeviceType(), -1);

    connectXInput(0);
    frame();
    // Type 0 is XInput and wins over type 1, DirectInput, when both are present; -1 means neither.
    EXPECT_EQ(Pad(0).getDeviceType(), 0);

    detachJoystick(id);
    setXInputConnected(0, false);
    frame();
    EXPECT_EQ(Pad(0).getDeviceType(), -1);
    EXPECT_EQ(Pad(0).held, 0u);
}

TEST_F(PadTest, VibrationViewForwardsToTheUnifiedPad) {
    connectXInput(1);
    connectXInput(0);
    frame();
    Xellib::VibrationPad vibration;
    vibration.start(1, 0.25f, 10.0f);
    // A quarter of the 65535 motor range is 16383.75, cut to 16383.
    EXPECT_EQ(Xellib::XInputPad::getInstance()->getSlot(1).leftMotorSpeed, 16383);
    vibration.stop(1);
    EXPECT_EQ(Xellib::XInputPad::getInstance()->getSlot(1).leftMotorSpeed, 0);
    EXPECT_NE(Xellib::XInputPad::getInstance()->getSlot(1).vibrationFlags & Xellib::kVibrationStop, 0u);
}

} // namespace
