/*
 * Gives input tests a common starting point: every input singleton and fake device is reset before
 * and after each test, and the frame step comes from a variable the tests control. Tests add their
 * controllers first and then call startInput, because devices are found during its enumeration.
 * The remaining helpers bind buttons and build device states.
 */
#pragma once

#include <gtest/gtest.h>

#include "Platform/Input/Testing.h"
#include "Platform/Windows/CursorTesting.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Input/XInputPad.h"

namespace InputTest {

inline float g_frameStep = 1.0f;
// Reads the variable at each call, so a test can change the step between updates.
inline float testFrameStep() {
    return g_frameStep;
}

// Fresh input singletons and stand-in devices per test; the frame step is the test's.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        g_frameStep = 1.0f;
        Xellib::UnifiedPad::setFrameStepSourceForTesting(&testFrameStep);
    }
    void TearDown() override { resetAll(); }

    // Tests also call this midway to begin a new case. It does not restore g_frameStep or install
    // the frame step source again; SetUp does both.
    static void resetAll() {
        Xellib::UnifiedPad::resetForTesting();
        Xellib::KeyboardPad::resetForTesting();
        Xellib::DirectInput::resetForTesting();
        Xellib::XInputPad::resetForTesting();
        Xellib::WmMouse::resetForTesting();
        Platform::Input::Testing::resetInput();
        Platform::Windows::Testing::resetCursor();
    }

    // The devices come up as the graphics start-up brings them up (without "\Default.ini").
    static void startInput() {
        Xellib::WmMouse::getInstance();
        Xellib::DirectInput* directInput = Xellib::DirectInput::getInstance();
        directInput->initialize();
        directInput->enumerateDevices();
        Xellib::UnifiedPad::getInstance();
        // Needs the interface, so it must come after initialize.
        Xellib::KeyboardPad::getInstance()->createDevice(directInput->getInterface());
        Xellib::XInputPad::getInstance()->initialize();
        // The repeated enumeration sets each controller up a second time, which is why device logs
        // show such calls twice.
        directInput->initialize();
        directInput->enumerateDevices();
    }

    // Binds logical button k to physical bit k, as the game's default key configuration does.
    static void bindIdentity() {
        for (int k = 0; k < Xellib::kPadButtonCount; ++k)
            Xellib::UnifiedPad::getInstance()->addButtonBinding(k, 1u << k);
    }

    static void connectXInput(DWORD user, WORD buttons = 0) {
        Platform::Input::Testing::setXInputConnected(user, true);
        // Zeroed, so calling this again without buttons releases them and centres the sticks while
        // the pad stays connected.
        XINPUT_GAMEPAD pad{};
        pad.wButtons = buttons;
        Platform::Input::Testing::setXInputGamepad(user, pad);
    }

    static DIJOYSTATE buttonsDown(std::initializer_list<int> buttons) {
        DIJOYSTATE state = Platform::Input::Testing::centredJoystickState();
        for (int b : buttons)
            state.rgbButtons[b] = 0x80;
        return state;
    }
};

} // namespace InputTest
