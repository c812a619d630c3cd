/*
 * Drives DirectInput through configurable fake controllers and checks set-up, button and axis
 * mapping, and recovery from lost input. A test first describes its controllers, then enumerates
 * them, then calls update and reads the slot, where device state appears as bits and scaled stick
 * values. The logs of the fake devices show which calls were made and what was released. Tables of
 * cases reset all the singletons before each entry, so no state carries over.
 */
#include "Xellib/Source/Input/DirectInput.h"

#include <gtest/gtest.h>

#include "tests/Xellib/Source/Input/InputFixture.h"

namespace {

using namespace Platform::Input::Testing;
using Xellib::DirectInput;

class DirectInputTest : public InputTest::InputFixture {
protected:
    // One controller in slot 0, read once with the given state.
    std::uint32_t readOnce(const JoystickConfig& config, const DIJOYSTATE& state) {
        // The controller must be added before startInput, which is where devices are enumerated.
        // The slot is filled only by the update that follows.
        const int id = addJoystick(config);
        setJoystickState(id, state);
        startInput();
        DirectInput::getInstance()->update();
        return DirectInput::getInstance()->getSlot(0).held;
    }
};

TEST_F(DirectInputTest, EnumerationSetsUpEachAttachedControllerOnce) {
    const int first = addJoystick({});
    const int second = addJoystick({});
    const int gone = addJoystick({});
    // Detached before enumeration, so the third controller must take up no slot.
    detachJoystick(gone);

    startInput(); // enumerates twice, as the start-up does

    DirectInput* di = DirectInput::getInstance();
    ASSERT_EQ(di->getDeviceCount(), 2u);
    EXPECT_EQ(di->getSlot(0).recordIndex, 0);
    EXPECT_EQ(di->getSlot(1).recordIndex, 1);
    // A slot without a controller has record index -1.
    EXPECT_EQ(di->getSlot(2).recordIndex, -1);
    EXPECT_EQ(liveDevices(), 3); // two controllers and the keyboard; the first enumeration's are gone

    const JoystickLog& log = joystickLog(first);
    EXPECT_EQ(log.dataFormat, &c_dfDIJoystick);
    EXPECT_EQ(log.cooperativeFlags, DISCL_EXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_EQ(log.ranges.size(), 12u); // six axes, twice
    for (const DIPROPRANGE& range : log.ranges) {
        EXPECT_EQ(range.diph.dwHow, DIPH_BYID);
        EXPECT_EQ(range.lMin, -1000);
        EXPECT_EQ(range.lMax, 1000);
    }
    EXPECT_EQ(di->getForceFeedbackAxes(0), 2);
    EXPECT_EQ(log.effectAxes, 2u);
    EXPECT_EQ(log.effectFlags, DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS);
    EXPECT_EQ(log.effectDuration, INFINITE);
    EXPECT_EQ(log.effectGain, 10000u);
    EXPECT_EQ(log.effectsStopped, 1); // the first enumeration's effect
    // One device per enumeration, so two in all, although just one of them is still alive.
    EXPECT_EQ(joystickLog(second).devicesCreated, 2);

    di->release();
    // Releasing DirectInput leaves the keyboard device alone, since KeyboardPad owns it. The
    // interfaces must all be gone even so.
    EXPECT_EQ(liveDevices(), 1);
    EXPECT_EQ(liveInterfaces(), 0);
    // One effect from each of the two enumerations.
    EXPECT_EQ(joystickLog(first).effectsReleased, 2);
}

TEST_F(DirectInputTest, ControllerThatCannotBeSetUpIsDroppedWithoutLeaking) {
    const HRESULT fail = DIERR_GENERIC;
    // Each entry breaks a single set-up step and leaves the others at their defaults, so a leak
    // can be traced to that step by its index.
    const std::vector<void (*)(JoystickConfig&, HRESULT)> failures = {
        [](JoystickConfig& c, HRESULT r) { c.createDevice = r; },
        [](JoystickConfig& c, HRESULT r) { c.setDataFormat = r; },
        [](JoystickConfig& c, HRESULT r) { c.setCooperativeLevel = r; },
        [](JoystickConfig& c, HRESULT r) { c.getCapabilities = r; },
        [](JoystickConfig& c, HRESULT r) { c.enumObjects = r; },
    };
    for (std::size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(i);
        resetAll();
        JoystickConfig broken;
        failures[i](broken, fail);
        // The broken controller comes first, to show that its failure does not end the enumeration
        // before the good one is reached.
        addJoystick(broken);
        addJoystick({});
        startInput();
        EXPECT_EQ(DirectInput::getInstance()->getDeviceCount(), 1u);
        EXPECT_EQ(liveDevices(), 2); // the good controller and the keyboard
    }
}

TEST_F(DirectInputTest, FailedRangeEndsAxisSetUpButKeepsTheController) {
    JoystickConfig config;
    config.setProperty = DIERR_GENERIC;
    const int id = addJoystick(config);
    startInput();
    EXPECT_EQ(DirectInput::getInstance()->getDeviceCount(), 1u);
    EXPECT_TRUE(joystickLog(id).ranges.empty());
    // A controller that accepts its ranges reports 2 here. The count stops at 1 because axis
    // set-up ends at the first range that fails.
    EXPECT_EQ(DirectInput::getInstance()->getForceFeedbackAxes(0), 1);
}

TEST_F(DirectInputTest, InputLostForeverNeitherHangsEnumerationNorUpdate) {
    JoystickConfig config;
    config.poll = DIERR_NOTACQUIRED;
    // A count of -1 means that acquiring never succeeds, so only the attempt limit can end the
    // loop.
    config.acquireLostCount = -1;
    const int id = addJoystick(config);
    setJoystickState(id, buttonsDown({0}));

    DirectInput* di = DirectInput::getInstance();
    // Called directly instead of through startInput, which enumerates twice and would double the
    // number of acquire calls checked below.
    di->initialize();
    di->enumerateDevices();
    EXPECT_EQ(di->getDeviceCount(), 1u);
    EXPECT_EQ(joystickLog(id).acquireCalls, DirectInput::kMaxAcquireAttempts);

    di->update();
    EXPECT_EQ(di->getSlot(0).connected, 0);
    EXPECT_EQ(di->getSlot(0).held, 0u);

    // Input that comes back is read again.
    joystick(id).acquireLostCount = 0;
    // Polling still fails here, but a successful acquire is enough to connect the slot. Button 0
    // then gives 0x10 in the generic layout.
    di->update();
    EXPECT_EQ(di->getSlot(0).connected, 1);
    EXPECT_EQ(di->getSlot(0).held, 0x10u);
}

TEST_F(DirectInputTest, BriefInputLossIsRecoveredAtEnumeration) {
    JoystickConfig config;
    config.poll = DIERR_NOTACQUIRED;
    config.acquireLostCount = 3;
    const int id = addJoystick(config);
    DirectInput* di = DirectInput::getInstance();
    di->initialize();
    di->enumerateDevices();
    // Three lost answers and then the one that succeeds.
    EXPECT_EQ(joystickLog(id).acquireCalls, 4);
}

TEST_F(DirectInputTest, ButtonLayoutsFollowTheProduct) {
    struct Case {
        WORD vendor;
        WORD product;
        int button;
        std::uint32_t bits;
        std::uint8_t playStation;
    };
    // Button 0 gives 0x40, 0x80 or 0x10 depending on the product. Zero bits mean that the layout
    // ignores that button. The last entry shares its vendor with the PlayStation entries but still
    // gets the generic layout, so the product must match as well.
    const Case cases[] = {
        {0x054C, 0x05C4, 0, 0x40, 1},   {0x054C, 0x05C4, 1, 0x80, 1},     {0x054C, 0x05C4, 6, 0x800, 1},
        {0x054C, 0x09CC, 8, 0x8000, 1}, {0x054C, 0x09CC, 12, 0, 1},       {0x054C, 0x09CC, 13, 0x8000, 1},
        {0x046D, 0xC21D, 0, 0x80, 0},   {0x046D, 0xC21D, 6, 0x8000, 0},   {0x046D, 0xC21D, 9, 0x1000, 0},
        {0x046D, 0xC21D, 10, 0, 0},     {0x1234, 0x5678, 0, 0x10, 0},     {0x1234, 0x5678, 6, 0, 0},
        {0x1234, 0x5678, 7, 0x4000, 0}, {0x1234, 0x5678, 12, 0x10000, 0}, {0x054C, 0x0268, 0, 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.vendor << ":" << c.product << " button " << std::dec << c.button);
        resetAll();
        JoystickConfig config;
        config.product = productGuid(c.vendor, c.product);
        EXPECT_EQ(readOnce(config, buttonsDown({c.button})), c.bits);
        EXPECT_EQ(DirectInput::getInstance()->getSlot(0).playStationLayout, c.playStation);
    }
}

TEST_F(DirectInputTest, GenericButtonCountIsAtLeast14AndAtMost32) {
    struct Case {
        DWORD reported;
        int button;
        std::uint32_t bits;
    };
    // Here the bit is the button number plus 4, wrapping at 32: button 13 gives bit 17, or
    // 0x20000, and button 31 gives bit 35 - 32 = 3, or 0x8. A controller reporting 8 buttons is
    // still read up to button 13, while one reporting 14 is not read at button 14.
    const Case cases[] = {{14, 13, 0x20000},  {14, 14, 0},   {8, 13, 0x20000},
                          {20, 19, 0x800000}, {40, 31, 0x8}, {40, 28, 0x1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reported << " buttons, button " << c.button);
        resetAll();
        JoystickConfig config;
        config.buttons = c.reported;
        EXPECT_EQ(readOnce(config, buttonsDown({c.button})), c.bits);
    }
}

TEST_F(DirectInputTest, PointOfViewGivesDirectionBitsOnlyAtItsEightExactAngles) {
    // Angles are in hundredths of a degree. Diagonals combine their two neighbours, so 4500 gives
    // 0x1 | 0x2 = 0x3. There is no rounding to the nearest direction: 4501 gives nothing, and
    // neither does 0xFFFFFFFF, the centred position.
    const std::pair<DWORD, std::uint32_t> cases[] = {{0, 0x1},     {4500, 0x3},    {9000, 0x2},  {13500, 0x6},
                                                     {18000, 0x4}, {22500, 0xC},   {27000, 0x8}, {31500, 0x9},
                                                     {4501, 0},    {0xFFFFFFFF, 0}};
    for (const auto& [pov, bits] : cases) {
        SCOPED_TRACE(pov);
        resetAll();
        DIJOYSTATE state = centredJoystickState();
        state.rgdwPOV[0] = pov;
        EXPECT_EQ(readOnce({}, state), bits);
    }
}

TEST_F(DirectInputTest, AxesHonourDeadZonesAndLayout) {
    DIJOYSTATE state = centredJoystickState();
    // The dead zone includes 300 itself: 301 counts and becomes 0.301, while -300 reads as 0 and
    // sets no bit. Values are divided by the range limit of 1000.
    state.lX = 301;
    state.lY = -300;
    state.lRx = -500;
    state.lRy = 1000;
    state.lZ = 301;
    EXPECT_EQ(readOnce({}, state), 0x800u | 0x40000u | 0x1000000u | 0x800000u);
    const Xellib::DirectInputSlot& slot = DirectInput::getInstance()->getSlot(0);
    EXPECT_FLOAT_EQ(slot.leftX, 0.301f);
    EXPECT_FLOAT_EQ(slot.leftY, 0.0f);
    EXPECT_FLOAT_EQ(slot.rightX, -0.5f);
    EXPECT_FLOAT_EQ(slot.rightY, 1.0f);

    // The other trigger is the negative half of the same axis.
    resetAll();
    state = centredJoystickState();
    state.lZ = -301;
    EXPECT_EQ(readOnce({}, state), 0x400u);

    // PlayStation layout: right stick on Z / Rz, triggers on Rx / Ry.
    resetAll();
    JoystickConfig ps;
    ps.product = productGuid(0x054C, 0x05C4);
    state = centredJoystickState();
    state.lZ = -400;
    state.lRz = -400;
    state.lRx = 301;
    state.lRy = 300;
    // The trigger at 301 sets 0x800 and the one at 300 sets nothing. The other two bits come from
    // the right stick.
    EXPECT_EQ(readOnce(ps, state), 0x800u | 0x1000000u | 0x200000u);
    EXPECT_FLOAT_EQ(DirectInput::getInstance()->getSlot(0).rightX, -0.4f);
}

TEST_F(DirectInputTest, SlotDisconnectsWhenNeitherPollNorAcquireSucceeds) {
    DIJOYSTATE state = buttonsDown({1});
    state.lX = 800;
    const int id = addJoystick({});
    setJoystickState(id, state);
    startInput();
    DirectInput* di = DirectInput::getInstance();
    di->update();
    ASSERT_EQ(di->getSlot(0).connected, 1);

    // A failed state read alone reports no bits but keeps the slot connected.
    joystick(id).getDeviceState = DIERR_GENERIC;
    di->update();
    EXPECT_EQ(di->getSlot(0).connected, 1);
    EXPECT_EQ(di->getSlot(0).held, 0u);
    // Everything held before is reported as released: 0x20 for button 1 and 0x40000 for the left
    // stick pushed to 800.
    EXPECT_EQ(di->getSlot(0).released, 0x20u | 0x40000u);

    joystick(id).getDeviceState = DI_OK;
    joystick(id).poll = DIERR_INPUTLOST;
    joystick(id).acquire = DIERR_GENERIC;
    di->update();
    // Checked after two updates, so the slot must also stay disconnected.
    di->update();
    EXPECT_EQ(di->getSlot(0).connected, 0);
    EXPECT_FLOAT_EQ(di->getSlot(0).leftX, 0.0f);
    EXPECT_EQ(di->getSlot(0).held, 0u);
}

TEST_F(DirectInputTest, NoInterfaceMeansNoDevices) {
    // Must be set before startInput, which creates the interface. The keyboard is given that same
    // null interface and so ends up without a device.
    setDirectInputCreateResult(DIERR_GENERIC);
    addJoystick({});
    startInput();
    EXPECT_EQ(DirectInput::getInstance()->getInterface(), nullptr);
    EXPECT_EQ(DirectInput::getInstance()->getDeviceCount(), 0u);
    EXPECT_EQ(Xellib::KeyboardPad::getInstance()->getDevice(), nullptr);
    // With no interface and no devices, update must simply return.
    DirectInput::getInstance()->update();
}

} // namespace
