/*
 * Turns DirectInput 8 game controllers into button bits and stick values for four slots.
 * initialize has to run before enumerateDevices, which drops the old records and has onDevice add
 * each controller through addDevice. update then walks the slots, polls or reacquires the device,
 * lets readDevice translate its state and passes the bits to the slot's advance. Slots refer to
 * records by index, not by pointer, so update can skip a slot whose record is gone.
 */
#include "Xellib/Source/Input/DirectInput.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/Input/DirectInput8.h"
#include "Platform/Windows/User.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

namespace {

// Compared with scaled stick values. Those are either 0 or beyond 0.3 in size after the dead zone,
// so they already clear this threshold.
constexpr float kStickThreshold = 0.1f;
// The dead zones are in raw axis units, on the -1000 to 1000 range that onAxis sets.
constexpr LONG kLeftDeadZone = 300;
constexpr LONG kRightDeadZone = 300;
constexpr LONG kTriggerDeadZone = 300;

// Has no destructor, and a copy shares the same COM pointers. The copy in the records list is the
// owner, and releaseRecord must run before it is dropped.
struct DeviceRecord {
    IDirectInputDevice8A* device = nullptr;
    DIDEVICEINSTANCEA instance{};
    DIDEVCAPS caps{};
    IDirectInputEffect* effect = nullptr;
    std::int32_t forceFeedbackAxes = 0;
};

enum class Layout { Generic, PlayStation, FixedSecond };

// Button i of the two fixed layouts; 0 = no bit.
constexpr std::uint32_t kPlayStationButtons[14] = {0x40,  0x80,   0x10,   0x20,   0x200,  0x100, 0x800,
                                                   0x400, 0x8000, 0x4000, 0x2000, 0x1000, 0,     0x8000};
// Buttons 10 to 13 have no bit in this layout, so pressing them reports nothing.
constexpr std::uint32_t kFixedSecondButtons[14] = {0x80,   0x10,   0x40,   0x20, 0x200, 0x100, 0x8000,
                                                   0x4000, 0x2000, 0x1000, 0,    0,     0,     0};

// DirectInput builds the product GUID of such devices from the two ids, product in the high word
// and vendor in the low: vendor 0x054C with product 0x05C4 gives Data1 0x05C4054C. The rest of the
// GUID is fixed and ends in PIDVID.
bool isProduct(const GUID& guid, WORD vendor, WORD product) {
    static constexpr BYTE kTail[8] = {0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    return guid.Data1 == (static_cast<DWORD>(product) << 16 | vendor) && guid.Data2 == 0 && guid.Data3 == 0 &&
           std::memcmp(guid.Data4, kTail, 8) == 0;
}

Layout layoutOf(const GUID& product) {
    if (isProduct(product, 0x054C, 0x05C4) || isProduct(product, 0x054C, 0x09CC))
        return Layout::PlayStation;
    if (isProduct(product, 0x046D, 0xC21D))
        return Layout::FixedSecond;
    return Layout::Generic;
}

// The hat angle is in hundredths of a degree, clockwise from up. Diagonals join two direction
// bits: 4500 gives 0x3, up 0x1 with right 0x2. A centred hat reports no angle and falls to the
// default.
std::uint32_t povBits(DWORD pov) {
    switch (pov) {
    case 0:
        return 0x1;
    case 4500:
        return 0x3;
    case 9000:
        return 0x2;
    case 13500:
        return 0x6;
    case 18000:
        return 0x4;
    case 22500:
        return 0xC;
    case 27000:
        return 0x8;
    case 31500:
        return 0x9;
    default:
        return 0;
    }
}

// Values inside the dead zone become 0 and the rest are scaled without shifting, so output jumps
// at the edge: raw 300 gives 0, raw 301 gives 0.301.
float stickValue(LONG raw, LONG deadZone) {
    return (raw > deadZone || raw < -deadZone) ? static_cast<float>(raw) / 1000.0f : 0.0f;
}

HWND gameWindow() {
    return Dx11Window::getInstance()->getWindowHandle();
}

struct AxisContext {
    IDirectInputDevice8A* device;
    std::int32_t forceFeedbackAxes;
};

// Called once per axis of a device being added. It counts the force feedback actuators and gives
// the axis the range that the dead zones and stickValue rely on. A refused range stops the
// enumeration, so later axes are neither set nor counted.
BOOL onAxis(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
    auto* axes = static_cast<AxisContext*>(context);
    if ((object->dwFlags & DIDOI_FFACTUATOR) != 0)
        ++axes->forceFeedbackAxes;
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwObj = object->dwType;
    range.diph.dwHow = DIPH_BYID;
    range.lMin = -1000;
    range.lMax = 1000;
    return FAILED(axes->device->SetProperty(DIPROP_RANGE, &range.diph)) ? DIENUM_STOP : DIENUM_CONTINUE;
}

BOOL onDevice(LPCDIDEVICEINSTANCEA instance, LPVOID context) {
    static_cast<DirectInput*>(context)->addDevice(instance);
    return DIENUM_CONTINUE;
}

void releaseRecord(DeviceRecord& record) {
    if (record.device != nullptr) {
        record.device->Unacquire();
        record.device->Release();
        record.device = nullptr;
    }
    if (record.effect != nullptr) {
        record.effect->Stop();
        record.effect->Release();
        record.effect = nullptr;
    }
}

} // namespace

struct DirectInput::Impl {
    std::int32_t repeatDelay = 12;
    std::int32_t repeatInterval = 4;
    IDirectInput8A* directInput = nullptr;
    std::vector<DeviceRecord> records;
    std::array<DirectInputSlot, kSlotCount> slots{};

    // Slot indices are left alone; with the list empty they fail update's bounds check until
    // addDevice assigns them again.
    void releaseDevices() {
        for (DeviceRecord& record : records)
            releaseRecord(record);
        records.clear();
    }
    // Devices go before the interface that created them.
    void releaseAll() {
        releaseDevices();
        safeRelease(directInput);
    }
};

DirectInput::DirectInput() : _impl(std::make_unique<Impl>()) {
    for (DirectInputSlot& slot : _impl->slots) {
        slot.reset(_impl->repeatDelay);
        slot.recordIndex = -1;
    }
}

DirectInput::~DirectInput() {
    _impl->releaseAll();
}

DirectInput* DirectInput::getInstance() {
    return &Singleton<DirectInput>::instance();
}

void DirectInput::resetForTesting() {
    Singleton<DirectInput>::resetForTesting();
}

const char* DirectInput::getClassName() const {
    return "DirectInput";
}

void DirectInput::initialize() {
    Impl& s = *_impl;
    s.repeatDelay = 12;
    s.repeatInterval = 4;
    for (DirectInputSlot& slot : s.slots) {
        slot = DirectInputSlot{};
        slot.reset(s.repeatDelay);
        slot.recordIndex = -1;
    }
    // The old interface and devices are released before a new interface replaces the pointer, or
    // they would leak.
    s.releaseAll();
    auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(gameWindow(), GWLP_HINSTANCE));
    // Stays null if creation fails, and enumerateDevices then returns at once.
    void* created = nullptr;
    DirectInput8Create(module, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr);
    s.directInput = static_cast<IDirectInput8A*>(created);
}

void DirectInput::enumerateDevices(std::uint32_t flags) {
    Impl& s = *_impl;
    if (s.directInput == nullptr)
        return;
    // Each enumeration starts from an empty list, since addDevice numbers records by the current
    // size and would otherwise append the same controllers again.
    s.releaseDevices();
    s.directInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &onDevice, this, flags);
}

void DirectInput::release() {
    _impl->releaseAll();
}

bool DirectInput::addDevice(const DIDEVICEINSTANCEA* instance) {
    Impl& s = *_impl;
    const std::size_t count = s.records.size();
    // Assigned before the device is known to work. If it is dropped, the list has not grown, so
    // the next device takes the same index and slot. If none follows, the index lies past the end
    // and update skips the slot. Devices beyond the fourth get a record but no slot.
    if (count < kSlotCount)
        s.slots[count].recordIndex = static_cast<std::int32_t>(count);

    DeviceRecord record;
    record.instance = *instance;
    // DirectInput requires the structure size to be filled in before GetCapabilities.
    record.caps.dwSize = sizeof(DIDEVCAPS);
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(s.directInput->CreateDevice(instance->guidInstance, &device, nullptr)) || device == nullptr)
        return true;
    // A device that cannot be set up is dropped; release it so it does not leak.
    auto drop = [&] {
        device->Release();
        return true;
    };
    if (FAILED(device->SetDataFormat(&c_dfDIJoystick)))
        return drop();
    // Exclusive access is needed for force feedback; background access keeps input coming while
    // the window is not in front.
    if (FAILED(device->SetCooperativeLevel(gameWindow(), DISCL_EXCLUSIVE | DISCL_BACKGROUND)))
        return drop();
    if (FAILED(device->GetCapabilities(&record.caps)))
        return drop();

    AxisContext axes{device, 0};
    if (FAILED(device->EnumObjects(&onAxis, &axes, DIDFT_AXIS)))
        return drop();
    record.forceFeedbackAxes = axes.forceFeedbackAxes;

    DWORD axisOffsets[2] = {DIJOFS_X, DIJOFS_Y};
    LONG directions[2] = {1, 1};
    // Zero magnitude, so the effect exerts no force as created.
    DICONSTANTFORCE constantForce{0};
    DIEFFECT effect{};
    effect.dwSize = sizeof(DIEFFECT);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    effect.dwDuration = INFINITE;
    effect.dwGain = DI_FFNOMINALMAX;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    // The effect names only the X and Y axes; never claim more than those two arrays hold.
    effect.cAxes = static_cast<DWORD>(std::clamp<std::int32_t>(record.forceFeedbackAxes, 0, 2));
    effect.rgdwAxes = axisOffsets;
    effect.rglDirection = directions;
    effect.cbTypeSpecificParams = sizeof(DICONSTANTFORCE);
    effect.lpvTypeSpecificParams = &constantForce;
    // The result is not checked: a controller without force feedback is still kept for input, and
    // releaseRecord skips a null effect.
    device->CreateEffect(GUID_ConstantForce, &effect, &record.effect, nullptr);

    if (FAILED(device->Poll()))
        acquireWhileLost(device);

    record.device = device;
    // Reached only after every required step succeeded, so each record added here has a device.
    // The list now owns it.
    s.records.push_back(record);
    return true;
}

// Expects a slot with a valid record, which update checks first. A failed read returns 0 and
// leaves the slot's sticks, connected mark and last state as they were.
std::uint32_t DirectInput::readDevice(int slotIndex) {
    Impl& s = *_impl;
    DirectInputSlot& slot = s.slots[slotIndex];
    const DeviceRecord& record = s.records[slot.recordIndex];
    DIJOYSTATE state{};
    if (FAILED(record.device->GetDeviceState(sizeof(DIJOYSTATE), &state)))
        return 0;
    slot.connected = 1;
    slot.playStationLayout = 0;
    std::memcpy(slot.lastState.data(), &state, sizeof(DIJOYSTATE));

    const Layout layout = layoutOf(record.instance.guidProduct);
    std::uint32_t bits = 0;
    if (layout == Layout::Generic) {
        // At least 14 buttons are examined whatever the device claims, and at most the 32 that
        // DIJOYSTATE holds: 10 reported gives 14, 40 gives 32.
        const DWORD count = std::min<DWORD>(std::max<DWORD>(14, record.caps.dwButtons), 32);
        for (DWORD i = 0; i < count; ++i) {
            if (state.rgbButtons[i] == 0 || i == 6)
                continue;
            // Button 0 becomes 0x10, since the low four bits belong to the hat directions. Button
            // 6 is skipped above and button 7 goes to 0x4000, the bit button 10 also sets. From
            // button 28 on the shift wraps round to bit 0.
            bits |= (i == 7) ? 0x4000u : (1u << ((i + 4) % 32));
        }
    } else {
        if (layout == Layout::PlayStation)
            slot.playStationLayout = 1;
        // The table turns a button number into its bit: button 0 is 0x40 in the first and 0x80 in
        // the second.
        const std::uint32_t* table =
            layout == Layout::PlayStation ? kPlayStationButtons : kFixedSecondButtons;
        for (int i = 0; i < 14; ++i)
            if (state.rgbButtons[i] != 0)
                bits |= table[i];
    }

    bits |= povBits(state.rgdwPOV[0]);

    LONG leftTrigger = 0;
    LONG rightTrigger = 0;
    slot.leftX = stickValue(state.lX, kLeftDeadZone);
    slot.leftY = stickValue(state.lY, kLeftDeadZone);
    // This layout has the right stick on Z and Rz and a separate axis for each trigger, so both
    // triggers can register together.
    if (layout == Layout::PlayStation) {
        slot.rightX = stickValue(state.lZ, kRightDeadZone);
        slot.rightY = stickValue(state.lRz, kRightDeadZone);
        leftTrigger = state.lRx;
        rightTrigger = state.lRy;
    } else {
        slot.rightX = stickValue(state.lRx, kRightDeadZone);
        slot.rightY = stickValue(state.lRy, kRightDeadZone);
        leftTrigger = state.lZ;
        // One axis serves both triggers, in opposite directions: lZ 500 sets 0x800 and lZ -500
        // sets 0x400, never both in one read.
        rightTrigger = -state.lZ;
    }
    if (leftTrigger > kTriggerDeadZone)
        bits |= 0x800;
    if (rightTrigger > kTriggerDeadZone)
        bits |= 0x400;

    return bits | slot.stickDirectionBits(kStickThreshold);
}

void DirectInput::update() {
    Impl& s = *_impl;
    for (int i = 0; i < kSlotCount; ++i) {
        DirectInputSlot& slot = s.slots[i];
        // An index can outlive its record, for instance when fewer controllers were found than
        // last time.
        if (slot.recordIndex < 0 || static_cast<std::size_t>(slot.recordIndex) >= s.records.size() ||
            s.records[slot.recordIndex].device == nullptr)
            continue;
        IDirectInputDevice8A* device = s.records[slot.recordIndex].device;
        std::uint32_t bits = 0;
        // Polling fails on a device that is not acquired, so one acquire is tried. If that works,
        // the state is read in this same pass.
        if (FAILED(device->Poll()) && FAILED(device->Acquire()))
            slot.disconnect();
        else
            bits = readDevice(i);
        // Runs for a lost device too, with no bits set, so held buttons do not stay down.
        slot.advance(bits, s.repeatDelay, s.repeatInterval);
    }
}

void DirectInput::stepVibration(float frameStep) {
    for (DirectInputSlot& slot : _impl->slots)
        if (slot.connected != 0)
            slot.stepVibration(frameStep);
}

std::int32_t DirectInput::acquireWhileLost(IDirectInputDevice8A* device) {
    // Seeded with the lost code so that the loop makes at least one attempt. Any other result,
    // success or failure, ends it.
    HRESULT hr = DIERR_INPUTLOST;
    for (int attempt = 0; attempt < kMaxAcquireAttempts && hr == DIERR_INPUTLOST; ++attempt)
        hr = device->Acquire();
    return hr;
}

IDirectInput8A* DirectInput::getInterface() const {
    return _impl->directInput;
}
std::size_t DirectInput::getDeviceCount() const {
    return _impl->records.size();
}
// Throws std::out_of_range for a bad index, as do the axis count and slot getters below. The
// device pointer stays owned by the record and is released by the next enumerateDevices.
IDirectInputDevice8A* DirectInput::getDevice(std::size_t record) const {
    return _impl->records.at(record).device;
}
std::int32_t DirectInput::getForceFeedbackAxes(std::size_t record) const {
    return _impl->records.at(record).forceFeedbackAxes;
}
DirectInputSlot& DirectInput::getSlot(int slot) {
    return _impl->slots.at(slot);
}
std::int32_t DirectInput::repeatDelay() const {
    return _impl->repeatDelay;
}
std::int32_t DirectInput::repeatInterval() const {
    return _impl->repeatInterval;
}

} // namespace Xellib
