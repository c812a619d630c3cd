/*
 * Drives pad components through fake controller state: a test writes raw values into the shared
 * rows of UnifiedPad, calls update, and reads buttons and sticks back through the getters. A pad
 * works on what its last update took in, so a row written afterwards stays unseen until the next
 * one. Masks, stick lock and clearing are checked against that stored state. The vibration test
 * goes the other way, from the component out to an XInput slot. Created pads are raw pointers that
 * each test deletes itself.
 */
#include "Runtime/Private/Obj/Component/Input/InputPadBase.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "tests/Runtime/Private/EngineFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using XelEngine::Component::InputGamePad;
using XelEngine::Component::InputPadBase;

// Both pad singletons outlive a test, so they are reset on either side of it; a row or slot left
// filled would otherwise leak into the next test.
class InputPad : public EngineTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Xellib::UnifiedPad::resetForTesting();
        Xellib::XInputPad::resetForTesting();
    }
    void TearDown() override {
        Xellib::UnifiedPad::resetForTesting();
        Xellib::XInputPad::resetForTesting();
        EngineFixture::TearDown();
    }

    // Returns a reference into the shared state, so writing to it is what the hardware poll would
    // otherwise do.
    static Xellib::UnifiedPadRow& row(int pad) {
        return Xellib::UnifiedPad::getInstance()->state().rows[pad];
    }
};

// The AI's pad: answers the left stick from its chosen direction and nothing else.
struct SteeringPad : InputPadBase {
    Stick getLeftStick() const override { return {0.0f, 1.0f}; }
};

TEST_F(InputPad, GamePadReadsItsLogicalPadWithDeadZones) {
    struct Case {
        float x, y;
        float expectX, expectY;
    };
    // The dead zone is a square, not a circle, and it judges the stick as a whole. (0.2, 0.25) has
    // a length of about 0.32 yet reads as zero, because neither axis reaches 0.3. (0.2, 0.31)
    // keeps both values, including the small 0.2. Exactly -0.3 already counts as outside.
    const Case cases[] = {
        {0.2f, 0.25f, 0.0f, 0.0f},  {0.2f, 0.31f, 0.2f, 0.31f}, {-0.29f, 0.29f, 0.0f, 0.0f},
        {-0.3f, 0.0f, -0.3f, 0.0f}, {0.9f, -1.0f, 0.9f, -1.0f},
    };
    InputGamePad* pad = XelEngine::Component::createInputGamePad();
    pad->setPadIndex(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        row(2) = {};
        // Four different bit patterns, so a getter that returned the wrong word would be noticed.
        row(2).pressed = 0x1;
        row(2).held = 0x3;
        row(2).repeated = 0x5;
        row(2).released = 0x8;
        row(2).leftX = c.x;
        row(2).leftY = c.y;
        // The axes are swapped against the left stick, which is why the right stick's expectations
        // below are swapped too.
        row(2).rightX = c.y; // the right stick has its own zone
        row(2).rightY = c.x;
        pad->update(1.0f);
        EXPECT_FLOAT_EQ(pad->getLeftStick().x, c.expectX);
        EXPECT_FLOAT_EQ(pad->getLeftStick().y, c.expectY);
        EXPECT_FLOAT_EQ(pad->getRightStick().x, c.expectY);
        EXPECT_FLOAT_EQ(pad->getRightStick().y, c.expectX);
        EXPECT_EQ(pad->getTrigger(), 0x1u);
        EXPECT_EQ(pad->getPress(), 0x3u);
        EXPECT_EQ(pad->getRepeat(), 0x5u);
        EXPECT_EQ(pad->getRelease(), 0x8u);
    }
    // Row 0 is another pad: nothing of row 2 shows there.
    InputGamePad* other = XelEngine::Component::createInputGamePad();
    other->update(1.0f);
    EXPECT_EQ(other->getPress(), 0u);
    delete other;
    delete pad;
}

TEST_F(InputPad, MasksHideTheirWordOnlyWhileSwitchedOn) {
    InputGamePad* pad = XelEngine::Component::createInputGamePad();
    row(0).pressed = 0x4;
    row(0).held = 0x4 | 0x10;
    row(0).repeated = 0x4;
    row(0).released = 0x20;
    pad->update(1.0f);
    // The third argument is the release mask, the only one holding 0x20, the bit set in the
    // released word.
    pad->setMasks(0x4, 0x4, 0x20, 0x4);
    EXPECT_EQ(pad->getPress(), 0x14u); // masks stay inert while their switches are off

    // Only the press switch is on: 0x14 without 0x4 leaves 0x10, and the other three words still
    // show their masked bits.
    pad->setMaskEnabled(InputGamePad::kMaskPress);
    EXPECT_EQ(pad->getPress(), 0x10u);
    EXPECT_EQ(pad->getTrigger(), 0x4u);
    EXPECT_EQ(pad->getRepeat(), 0x4u);
    EXPECT_EQ(pad->getRelease(), 0x20u);

    pad->setMaskEnabled(InputGamePad::kMaskPress | InputGamePad::kMaskTrigger | InputGamePad::kMaskRelease |
                        InputGamePad::kMaskRepeat);
    EXPECT_EQ(pad->getTrigger(), 0u);
    EXPECT_EQ(pad->getRepeat(), 0u);
    EXPECT_EQ(pad->getRelease(), 0u);
    delete pad;
}

TEST_F(InputPad, StickLockAndClearInputLastUntilTheNextUpdate) {
    InputGamePad* pad = XelEngine::Component::createInputGamePad();
    row(0).held = 0x2;
    row(0).pressed = 0x2;
    row(0).leftX = 0.8f;
    row(0).rightY = -0.7f;
    pad->update(1.0f);
    pad->setStickLock(1);
    EXPECT_FLOAT_EQ(pad->getLeftStick().x, 0.0f);
    EXPECT_FLOAT_EQ(pad->getRightStick().y, 0.0f);
    EXPECT_EQ(pad->getPress(), 0x2u); // the lock leaves buttons alone
    // Unlocking brings 0.8 back without an update, so the lock hides the stick on reading and
    // leaves the stored value alone.
    pad->setStickLock(0);
    EXPECT_FLOAT_EQ(pad->getLeftStick().x, 0.8f);

    // Clearing wipes the stored values themselves but not the row, so only the next update brings
    // them back.
    pad->clearInput();
    EXPECT_FLOAT_EQ(pad->getLeftStick().x, 0.0f);
    EXPECT_FLOAT_EQ(pad->getRightStick().y, 0.0f);
    EXPECT_EQ(pad->getPress() | pad->getTrigger() | pad->getRepeat() | pad->getRelease(), 0u);
    pad->update(1.0f);
    EXPECT_FLOAT_EQ(pad->getLeftStick().x, 0.8f);
    EXPECT_EQ(pad->getPress(), 0x2u);
    delete pad;
}

TEST_F(InputPad, BarePadAndTheAiPadReportNoButtons) {
    auto* bare = XelEngine::createComponent<InputPadBase>(true);
    auto* ai = XelEngine::createComponent<SteeringPad>(true);
    // The casts give both list entries one type, which the braced list needs for its element type
    // to be deduced.
    for (InputPadBase* pad : {static_cast<InputPadBase*>(bare), static_cast<InputPadBase*>(ai)}) {
        EXPECT_EQ(pad->getTrigger() | pad->getPress() | pad->getRelease() | pad->getRepeat(), 0u);
        EXPECT_FLOAT_EQ(pad->getRightStick().x, 0.0f);
        EXPECT_FLOAT_EQ(pad->getRightStick().y, 0.0f);
        pad->clearInput(); // nothing to clear
    }
    EXPECT_FLOAT_EQ(bare->getLeftStick().y, 0.0f);
    EXPECT_FLOAT_EQ(ai->getLeftStick().y, 1.0f);
    EXPECT_STREQ(bare->getClassName(), "InputPadBase");
    delete ai;
    delete bare;
}

TEST_F(InputPad, CreatedAsAHiddenGroupPausedComponentWithItsClassNames) {
    InputGamePad* pad = XelEngine::Component::createInputGamePad();
    EXPECT_EQ(pad->impl().classNames,
              (std::vector<std::string>{"InputGamePad", "InputPadBase", "ComponentBase"}));
    EXPECT_STREQ(pad->getClassName(), "InputGamePad");
    EXPECT_EQ(pad->getPauseGroupBits(), 0x2u);
    EXPECT_FALSE(pad->isRendered());
    EXPECT_EQ(pad->impl().deleteWithParent, 1);
    EXPECT_EQ(pad->getPadIndex(), 0);
    EXPECT_FLOAT_EQ(pad->getLeftDeadZone(), 0.3f);
    EXPECT_FLOAT_EQ(pad->getRightDeadZone(), 0.3f);
    delete pad;
}

TEST_F(InputPad, VibrationSwitchIsForCallersAndTheDefaultFollowsSetVibrationAll) {
    Xellib::UnifiedPad::padMode = Xellib::UnifiedPad::kModeXInput;
    Xellib::XInputSlot& slot = Xellib::XInputPad::getInstance()->getSlot(0);
    slot.connected = 1;
    InputGamePad* first = XelEngine::Component::createInputGamePad();
    auto* ai = XelEngine::createComponent<SteeringPad>(true);
    EXPECT_TRUE(first->isVibrationEnabled());

    // One static call reaches the pads that already exist and also sets what pads created later
    // start with.
    InputPadBase::setVibrationAll(false);
    EXPECT_FALSE(first->isVibrationEnabled());
    EXPECT_FALSE(ai->isVibrationEnabled());
    EXPECT_EQ(InputPadBase::getInputPads().size(), 2u);
    InputGamePad* later = XelEngine::Component::createInputGamePad();
    EXPECT_FALSE(later->isVibrationEnabled());

    // vibrate itself does not look at the switch.
    first->vibrate(30.0f, 0.5f);
    EXPECT_FLOAT_EQ(slot.vibrationTime, 30.0f);
    // Half of the 16-bit motor range, 65535 x 0.5 = 32767.5, with the fraction dropped.
    EXPECT_EQ(slot.leftMotorSpeed, 32767);
    first->stopVibration();
    EXPECT_FLOAT_EQ(slot.vibrationTime, 0.0f);
    EXPECT_EQ(slot.leftMotorSpeed, 0);

    InputPadBase::setVibrationAll(true);
    EXPECT_TRUE(later->isVibrationEnabled());
    delete later;
    delete ai;
    delete first;
    // Destroyed pads leave the shared list, otherwise a later setVibrationAll would write through
    // dangling pointers.
    EXPECT_TRUE(InputPadBase::getInputPads().empty());
}

} // namespace
