/*
 * Checks how KeyboardPad sets up the system keyboard, reads its keys and copes with failures. A
 * test changes the fake keyboard, calls update and then asks for single keys. Lost input leads to
 * a limited number of acquire attempts, while other read errors only clear the keys for that
 * update.
 */
#include "Xellib/Source/Input/KeyboardPad.h"

#include <gtest/gtest.h>

#include "tests/Xellib/Source/Input/InputFixture.h"

namespace {

using namespace Platform::Input::Testing;
using Xellib::KeyboardPad;

class KeyboardPadTest : public InputTest::InputFixture {};

TEST_F(KeyboardPadTest, ReadsTheKeysOfTheSystemKeyboard) {
    startInput();
    KeyboardPad* keyboard = KeyboardPad::getInstance();
    EXPECT_EQ(keyboardLog().dataFormat, &c_dfDIKeyboard);
    EXPECT_EQ(keyboardLog().cooperativeFlags, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);

    setKey(DIK_SPACE, true);
    keyboard->update();
    EXPECT_TRUE(keyboard->isKeyDown(DIK_SPACE));
    EXPECT_FALSE(keyboard->isKeyDown(DIK_A));

    setKey(DIK_SPACE, false);
    keyboard->update();
    EXPECT_FALSE(keyboard->isKeyDown(DIK_SPACE));

    keyboard->releaseDevice();
    EXPECT_EQ(keyboardLog().unacquireCalls, 1);
    EXPECT_EQ(keyboardLog().devicesReleased, 1);
    EXPECT_EQ(keyboard->getDevice(), nullptr);
}

TEST_F(KeyboardPadTest, LostInputClearsTheKeysAndReacquiresWithinBounds) {
    startInput();
    KeyboardPad* keyboard = KeyboardPad::getInstance();
    setKey(DIK_W, true);
    keyboard->update();
    ASSERT_TRUE(keyboard->isKeyDown(DIK_W));
    // Start-up has already acquired the keyboard, so later checks use the difference.
    const int acquiresBefore = keyboardLog().acquireCalls;

    // Lost with no end, so the attempt limit is what stops update.
    loseKeyboardInput(-1);
    keyboard->update();
    EXPECT_FALSE(keyboard->isKeyDown(DIK_W));
    EXPECT_EQ(keyboardLog().acquireCalls - acquiresBefore, Xellib::DirectInput::kMaxAcquireAttempts);

    // Input back after a few lost answers: one update re-acquires, the next reads.
    loseKeyboardInput(2);
    keyboard->update();
    EXPECT_FALSE(keyboard->isKeyDown(DIK_W));
    keyboard->update();
    EXPECT_TRUE(keyboard->isKeyDown(DIK_W));
}

TEST_F(KeyboardPadTest, OtherReadFailuresLeaveAllKeysUp) {
    startInput();
    KeyboardPad* keyboard = KeyboardPad::getInstance();
    setKey(DIK_RETURN, true);
    // Only the next read fails. This error does not mean lost input, so no acquire may follow, and
    // the second update reads normally.
    failKeyboardReads(DIERR_GENERIC, 1);
    const int acquiresBefore = keyboardLog().acquireCalls;
    keyboard->update();
    EXPECT_FALSE(keyboard->isKeyDown(DIK_RETURN));
    EXPECT_EQ(keyboardLog().acquireCalls, acquiresBefore);
    keyboard->update();
    EXPECT_TRUE(keyboard->isKeyDown(DIK_RETURN));
}

TEST_F(KeyboardPadTest, SetUpStopsAtTheFirstFailure) {
    // The third set-up step fails after the device has been created: the device is kept, but
    // set-up never gets as far as acquiring it.
    setKeyboardSetupResults(DI_OK, DI_OK, DIERR_GENERIC, DI_OK);
    startInput();
    EXPECT_NE(KeyboardPad::getInstance()->getDevice(), nullptr);
    EXPECT_EQ(keyboardLog().acquireCalls, 0);

    resetAll();
    // Here the first step fails, so there is no device, and update must return without trying to
    // read.
    setKeyboardSetupResults(DIERR_GENERIC, DI_OK, DI_OK, DI_OK);
    startInput();
    EXPECT_EQ(KeyboardPad::getInstance()->getDevice(), nullptr);
    KeyboardPad::getInstance()->update();
    EXPECT_EQ(keyboardLog().readCalls, 0);
}

} // namespace
