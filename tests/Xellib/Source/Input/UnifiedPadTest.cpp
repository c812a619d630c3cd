#include "Xellib/Source/Input/UnifiedPad.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "tests/Xellib/Source/Input/InputFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace Platform::Input::Testing;
using Xellib::UnifiedPad;

class UnifiedPadTest : public InputTest::InputFixture {
protected:
    static UnifiedPad* pad() { return UnifiedPad::getInstance(); }
    static const Xellib::UnifiedPadRow& row(int r) { return pad()->state().rows[r]; }
    static const std::array<std::int32_t, 4>& remap() { return pad()->state().remap; }

    // A controller whose input is lost for good: its slot exists but never connects.
    static int addDeadJoystick() {
        JoystickConfig dead;
        dead.poll = DIERR_INPUTLOST;
        dead.acquireLostCount = -1;
        return addJoystick(dead);
    }

    static void mouseMessage(UINT message, WPARAM wParam = 0) {
        Xellib::WmMouse::getInstance()->onMessage(message, wParam, MAKELPARAM(10, 10));
    }

    // One frame of the update phase: mouse, then pads.
    static void frame() {
        Xellib::WmMouse::getInstance()->update();
        pad()->update();
    }
};

TEST_F(UnifiedPadTest, WithoutBindingsNothingReachesTheRows) {
    connectXInput(0, XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_START);
    XINPUT_GAMEPAD stick{};
    stick.sThumbLX = 30000;
    setXInputGamepad(0, stick);
    startInput();
    setKey(DIK_SPACE, true);
    mouseMessage(WM_MOUSEMOVE);
    mouseMessage(WM_LBUTTONDOWN);
    frame();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(row(r).held, 0u);
        EXPECT_FLOAT_EQ(row(r).leftX, 0.0f);
    }
}

TEST_F(UnifiedPadTest, KeysMouseAndPadButtonsMapThroughTheirBindings) {
    connectXInput(0);
    connectXInput(1);
    startInput();
    pad()->addKeyBinding(3, DIK_A);
    pad()->addKeyBinding(3, DIK_LEFT);
    pad()->addButtonBinding(7, 0x80);
    pad()->addButtonBinding(4, 0x80 | 0x10); // either face button
    auto& masks = pad()->state().mouseMasks;
    masks[Xellib::kMouseMaskLeft] = 1u << 7;
    masks[Xellib::kMouseMaskRight] = 1u << 4;
    masks[Xellib::kMouseMaskWheel] = 1u << 9;

    setKey(DIK_LEFT, true);
    frame();
    EXPECT_EQ(row(0).held, 1u << 3);
    EXPECT_EQ(row(1).held, 0u);
    setKey(DIK_LEFT, false);

    connectXInput(1, XINPUT_GAMEPAD_A);
    frame();
    EXPECT_EQ(row(0).held, 0u);
    EXPECT_EQ(row(0).released, 1u << 3);
    EXPECT_EQ(row(1).held, (1u << 7) | (1u << 4));
    connectXInput(1);

    mouseMessage(WM_MOUSEMOVE);
    mouseMessage(WM_RBUTTONDOWN);
    mouseMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
    frame();
    EXPECT_EQ(row(0).held, (1u << 4) | (1u << 9));
    frame(); // the wheel counts only in its own frame
    EXPECT_EQ(row(0).held, 1u << 4);
    // Ctrl+right is a different mouse bit and is not bound.
    mouseMessage(WM_RBUTTONUP);
    mouseMessage(WM_RBUTTONDOWN, MK_CONTROL);
    frame();
    EXPECT_EQ(row(0).held, 0u);
}

TEST_F(UnifiedPadTest, BindingsAreKeptOnceAndClearingKeepsTheRightMouseMask) {
    pad()->addKeyBinding(2, DIK_S);
    pad()->addKeyBinding(2, DIK_S);
    pad()->addButtonBinding(2, 0x4);
    pad()->addButtonBinding(2, 0x4);
    pad()->addKeyBinding(25, DIK_S); // no such logical button
    EXPECT_EQ(pad()->state().keyLists[2].size(), 1u);
    EXPECT_EQ(pad()->state().buttonLists[2].size(), 1u);

    pad()->state().mouseMasks.fill(0xFF);
    pad()->clearBindings();
    EXPECT_TRUE(pad()->state().keyLists[2].empty());
    EXPECT_TRUE(pad()->state().buttonLists[2].empty());
    const auto& masks = pad()->state().mouseMasks;
    EXPECT_EQ(masks[0], 0u);
    EXPECT_EQ(masks[1], 0xFFu);
    EXPECT_EQ(masks[2], 0u);
    EXPECT_EQ(masks[9], 0u);
}

TEST_F(UnifiedPadTest, RepeatFollowsTheFrameStep) {
    struct Case {
        float step;
        std::vector<int> frames;
    };
    const Case cases[] = {{1.0f, {1, 12, 16, 20, 24}}, {2.0f, {1, 6, 8, 10, 12}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        resetAll();
        Xellib::UnifiedPad::setFrameStepSourceForTesting(&InputTest::testFrameStep);
        InputTest::g_frameStep = c.step;
        startInput();
        pad()->addKeyBinding(4, DIK_RETURN);
        setKey(DIK_RETURN, true);
        std::vector<int> repeated;
        for (int f = 1; f <= c.frames.back(); ++f) {
            frame();
            if (row(0).repeated & (1u << 4))
                repeated.push_back(f);
        }
        EXPECT_EQ(repeated, c.frames);
    }
}

TEST_F(UnifiedPadTest, PadModeComesFromDefaultIni) {
    const std::pair<std::optional<std::string>, std::int32_t> cases[] = {
        {std::nullopt, 0},          {"[System]\n", 0},          {"[System]\nInput=1\n", 1},
        {"[System]\nInput=0\n", 0}, {"[System]\nInput=7\n", 0}, {"[System]\nInput=x\n", 0},
    };
    for (const auto& [file, mode] : cases) {
        SCOPED_TRACE(file.value_or("(no file)"));
        resetAll();
        TestSupport::TempDir dir(/*enter=*/true);
        if (file)
            std::ofstream("Default.ini") << *file;
        UnifiedPad::padMode = 2;
        pad()->addKeyBinding(0, DIK_UP);
        pad()->loadSettings();
        EXPECT_EQ(UnifiedPad::padMode, mode);
        EXPECT_TRUE(pad()->state().keyLists[0].empty());
    }
}

TEST_F(UnifiedPadTest, DefaultIniIsFoundUnderAFolderDeeperThanItsPathBuffer) {
    TestSupport::TempDir dir(/*enter=*/true);
    std::filesystem::path deep = dir.path();
    while (deep.string().size() <= 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    std::ofstream("Default.ini") << "[System]\nInput=1\n";
    pad()->loadSettings();
    EXPECT_EQ(UnifiedPad::padMode, 1);
}

TEST_F(UnifiedPadTest, PadModeFollowsTheDeviceInThePrimarySlot) {
    TestSupport::TempDir dir(/*enter=*/true);
    std::ofstream("Default.ini") << "[System]\nInput=1\n";
    connectXInput(0);
    startInput();
    pad()->loadSettings();
    ASSERT_EQ(UnifiedPad::padMode, 1);
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 0);

    setXInputConnected(0, false);
    addJoystick({});
    Xellib::DirectInput::getInstance()->enumerateDevices();
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 1);
    EXPECT_EQ(remap()[0], 0);
}

TEST_F(UnifiedPadTest, WithoutPadsAKeyMakesRowZeroPrimaryForOneFrame) {
    startInput();
    pad()->addKeyBinding(4, DIK_RETURN);
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 2);
    EXPECT_EQ(remap()[0], -1);

    setKey(DIK_RETURN, true);
    frame();
    EXPECT_EQ(remap(), (std::array<std::int32_t, 4>{0, 1, 2, 3}));
    EXPECT_EQ(pad()->rowOf(0), 0);

    setKey(DIK_RETURN, false);
    frame();
    EXPECT_EQ(remap()[0], -1);
    EXPECT_EQ(pad()->rowOf(0), 0);
}

TEST_F(UnifiedPadTest, FirstRowPressingAGameButtonBecomesPrimary) {
    addDeadJoystick();
    addDeadJoystick();
    const int third = addJoystick({});
    startInput();
    bindIdentity();
    pad()->addKeyBinding(3, DIK_A);

    // Back and stick directions do not choose.
    DIJOYSTATE state = buttonsDown({11}); // generic button 11: back
    state.lX = 900;
    setJoystickState(third, state);
    frame();
    EXPECT_EQ(row(2).held, 0x8000u | 0x40000u);
    EXPECT_EQ(remap()[0], -1);

    setJoystickState(third, buttonsDown({3})); // bottom face button
    frame();
    EXPECT_EQ(remap(), (std::array<std::int32_t, 4>{2, 0, 1, 3}));
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 1);

    // The keyboard still feeds row 0, now logical pad 1.
    setKey(DIK_A, true);
    frame();
    EXPECT_EQ(row(0).held, 1u << 3);
    EXPECT_EQ(pad()->rowOf(1), 0);
    EXPECT_EQ(pad()->rowOf(0), 2);
}

TEST_F(UnifiedPadTest, LastDeviceKindFollowsRowZerosInput) {
    JoystickConfig ps;
    ps.product = productGuid(0x054C, 0x09CC);
    const int id = addJoystick(ps);
    startInput();
    bindIdentity();
    pad()->addKeyBinding(5, DIK_W);
    EXPECT_EQ(UnifiedPad::getLastDeviceKind(), -1);

    setJoystickState(id, buttonsDown({0}));
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 1);
    EXPECT_EQ(UnifiedPad::lastDeviceKind, 1);

    setJoystickState(id, centredJoystickState());
    frame(); // no input: the kind stays
    EXPECT_EQ(UnifiedPad::lastDeviceKind, 1);

    setKey(DIK_W, true);
    frame();
    EXPECT_EQ(UnifiedPad::lastDeviceKind, 2);
    EXPECT_EQ(UnifiedPad::getLastDeviceKind(), -1);
    setKey(DIK_W, false);

    // An Xbox-style pad in the primary slot takes over.
    connectXInput(0, XINPUT_GAMEPAD_B);
    frame();
    EXPECT_EQ(UnifiedPad::padMode, 0);
    EXPECT_EQ(UnifiedPad::getLastDeviceKind(), 0);
}

TEST_F(UnifiedPadTest, SticksFollowTheStickDirectionBindings) {
    connectXInput(0);
    XINPUT_GAMEPAD sticks{};
    sticks.sThumbLX = 16384;
    sticks.sThumbLY = 16384; // up
    sticks.sThumbRX = -32767;
    setXInputGamepad(0, sticks);
    startInput();
    bindIdentity();
    frame();
    EXPECT_FLOAT_EQ(row(0).leftX, 16384.0f / 32767);
    EXPECT_FLOAT_EQ(row(0).leftY, -16384.0f / 32767);
    EXPECT_FLOAT_EQ(row(0).rightX, -1.0f);
    EXPECT_FLOAT_EQ(row(0).rightY, 0.0f);

    // Swapping left and right mirrors the axis.
    pad()->clearBindings();
    pad()->addButtonBinding(18, 0x100000);
    pad()->addButtonBinding(20, 0x40000);
    frame();
    EXPECT_FLOAT_EQ(row(0).leftX, -16384.0f / 32767);
    EXPECT_FLOAT_EQ(row(0).leftY, 0.0f);
}

TEST_F(UnifiedPadTest, VibrationStrengthBecomesMotorSpeed) {
    const std::pair<float, WORD> cases[] = {
        {1.5f, 65535}, {1.0f, 65535}, {0.5f, 32767}, {0.0f, 0}, {-2.0f, 0}};
    for (const auto& [strength, speed] : cases) {
        SCOPED_TRACE(strength);
        resetAll();
        connectXInput(0);
        startInput();
        frame();
        pad()->setVibration(0, strength, 60.0f);
        const Xellib::XInputSlot& slot = Xellib::XInputPad::getInstance()->getSlot(0);
        EXPECT_EQ(slot.leftMotorSpeed, speed);
        EXPECT_EQ(slot.rightMotorSpeed, speed);
        EXPECT_FLOAT_EQ(slot.vibrationTime, 60.0f);
        Xellib::XInputPad::getInstance()->stepVibration(1.0f);
        frame();
        EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, speed);
    }

    pad()->stopVibration(0);
    Xellib::XInputPad::getInstance()->stepVibration(1.0f);
    frame();
    EXPECT_EQ(xinputVibration(0).wLeftMotorSpeed, 0);
    EXPECT_FLOAT_EQ(Xellib::XInputPad::getInstance()->getSlot(0).vibrationTime, 0.0f);
}

TEST_F(UnifiedPadTest, VibrationGoesToTheActiveKindAndOnlyToConnectedPads) {
    addJoystick({});
    startInput();
    frame();
    ASSERT_EQ(UnifiedPad::padMode, 1);
    pad()->setVibration(0, 0.7f, 20.0f);
    const Xellib::DirectInputSlot& slot = Xellib::DirectInput::getInstance()->getSlot(0);
    EXPECT_FLOAT_EQ(slot.vibrationTime, 20.0f);
    EXPECT_NE(slot.vibrationFlags & Xellib::kVibrationStart, 0u);
    Xellib::DirectInput::getInstance()->stepVibration(19.0f);
    EXPECT_FLOAT_EQ(slot.vibrationTime, 1.0f);
    Xellib::DirectInput::getInstance()->stepVibration(1.0f);
    EXPECT_NE(slot.vibrationFlags & Xellib::kVibrationStop, 0u);

    // Pads 1 to 3 have no device: nothing is stored.
    pad()->setVibration(1, 1.0f, 20.0f);
    EXPECT_FLOAT_EQ(Xellib::DirectInput::getInstance()->getSlot(1).vibrationTime, 0.0f);
    EXPECT_EQ(Xellib::XInputPad::getInstance()->getSlot(1).leftMotorSpeed, 0);
    pad()->setVibration(7, 1.0f, 20.0f); // outside the four pads: ignored
}

} // namespace
