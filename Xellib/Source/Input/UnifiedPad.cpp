#include "Xellib/Source/Input/UnifiedPad.h"

#include <algorithm>
#include <string>

#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/Input/KeyboardPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/Input/XInputPad.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace Xellib {

std::int32_t UnifiedPad::padMode = UnifiedPad::kModeXInput;
std::int32_t UnifiedPad::lastDeviceKind = UnifiedPad::kDeviceKeyboardMouse;

namespace {

UnifiedPad::FrameStepSource g_frameStepSource = nullptr;

const SingletonResetRegistration g_resetUnifiedPad(&UnifiedPad::resetForTesting);

float frameStep() {
    if (g_frameStepSource != nullptr)
        return g_frameStepSource();
    return Hardware::getInstance()->getSwapChain()->getFrameStep();
}

bool validButton(std::int32_t row) {
    return row >= 0 && row < kPadButtonCount;
}

template <class T> void appendUnique(std::vector<T>& list, T value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

const PadSlot& activeSlot(int slot) {
    if (UnifiedPad::padMode == UnifiedPad::kModeXInput)
        return XInputPad::getInstance()->getSlot(slot);
    return DirectInput::getInstance()->getSlot(slot);
}

void resetRows(UnifiedPadState& s) {
    for (UnifiedPadRow& row : s.rows) {
        row = UnifiedPadRow{};
        row.repeatCounters.fill(s.repeatDelay);
    }
}

} // namespace

UnifiedPad::UnifiedPad() : _state(std::make_unique<UnifiedPadState>()) {
    resetRows(*_state);
}

UnifiedPad::~UnifiedPad() = default;

UnifiedPad* UnifiedPad::getInstance() {
    return &Singleton<UnifiedPad>::instance();
}

void UnifiedPad::resetForTesting() {
    Singleton<UnifiedPad>::resetForTesting();
    padMode = kModeXInput;
    lastDeviceKind = kDeviceKeyboardMouse;
    g_frameStepSource = nullptr;
}

void UnifiedPad::setFrameStepSourceForTesting(FrameStepSource source) {
    g_frameStepSource = source;
}

const char* UnifiedPad::getClassName() const {
    return "UnifiedPad";
}

UnifiedPadState& UnifiedPad::state() {
    return *_state;
}
const UnifiedPadState& UnifiedPad::state() const {
    return *_state;
}

void UnifiedPad::loadSettings() {
    char directory[256] = {};
    const DWORD length = GetCurrentDirectoryA(sizeof(directory), directory);
    // A directory too long for the buffer leaves it empty: the path is then relative to the current one.
    if (length == 0 || length >= sizeof(directory))
        directory[0] = '\0';
    const std::string path = std::string(directory) + "\\Default.ini";
    std::int32_t value = 0;
    readIniInt("System", "Input", "0", value, path.c_str());
    padMode = value == 1 ? kModeDirectInput : kModeXInput;
    clearBindings();
}

void UnifiedPad::clearBindings() {
    UnifiedPadState& s = *_state;
    for (auto& list : s.keyLists)
        list.clear();
    for (auto& list : s.buttonLists)
        list.clear();
    s.mouseMasks[kMouseMaskLeft] = 0;
    s.mouseMasks[kMouseMaskMiddle] = 0;
    s.mouseMasks[kMouseMaskWheel] = 0;
}

void UnifiedPad::addKeyBinding(std::int32_t row, std::uint8_t key) {
    if (validButton(row))
        appendUnique(_state->keyLists[row], key);
}

void UnifiedPad::addButtonBinding(std::int32_t row, std::uint32_t mask) {
    if (validButton(row))
        appendUnique(_state->buttonLists[row], mask);
}

void UnifiedPad::update() {
    KeyboardPad::getInstance()->update();
    XInputPad::getInstance()->update();
    DirectInput::getInstance()->update();

    std::array<std::int32_t, 4>& remap = _state->remap;
    const int primary = remap[0] >= 0 ? remap[0] : 0;
    const bool xinput = XInputPad::getInstance()->getSlot(primary).connected != 0;
    const bool directInput = DirectInput::getInstance()->getSlot(primary).connected != 0;
    if (xinput)
        padMode = kModeXInput;
    else if (directInput)
        padMode = kModeDirectInput;
    if (!xinput && !directInput) {
        remap[0] = -1;
        padMode = kModeNoPad;
    }

    mapDevices();
    choosePrimaryPad();
}

void UnifiedPad::mapDevices() {
    for (int i = 0; i < kRowCount; ++i) {
        std::uint32_t bits = i == 0 ? keyBits() | mouseBits() : 0;
        const PadSlot& slot = activeSlot(i);
        const std::uint32_t pad = padBits(slot.held);
        bits |= pad;

        std::int32_t kind = kDeviceKeyboardMouse;
        if (pad != 0)
            kind = padMode == kModeXInput ? kDeviceXbox
                                          : DirectInput::getInstance()->getSlot(i).playStationLayout;
        if (i == 0 && bits != 0)
            lastDeviceKind = kind;

        advanceRow(i, bits);

        UnifiedPadRow& row = _state->rows[i];
        row.leftX = mixAxis(slot, 0x40000, 0x100000);
        row.leftY = mixAxis(slot, 0x20000, 0x80000);
        row.rightX = mixAxis(slot, 0x400000, 0x1000000);
        row.rightY = mixAxis(slot, 0x200000, 0x800000);
    }
}

void UnifiedPad::advanceRow(int rowIndex, std::uint32_t bits) {
    UnifiedPadState& s = *_state;
    UnifiedPadRow& row = s.rows[rowIndex];
    const float step = frameStep();
    row.repeated = 0;
    for (int k = 0; k < kPadButtonCount; ++k) {
        const std::uint32_t bit = 1u << k;
        if ((bits & bit) != 0) {
            row.repeatCounters[k] -= step;
            if (row.repeatCounters[k] <= 0.0f) {
                row.repeated |= bit;
                row.repeatCounters[k] = s.repeatInterval;
            }
        } else {
            row.repeatCounters[k] = s.repeatDelay;
        }
    }
    row.pressed = bits & ~row.last;
    row.held = bits;
    row.repeated |= row.pressed;
    row.released = row.last & ~bits;
    row.last = bits;
}

void UnifiedPad::choosePrimaryPad() {
    std::array<std::int32_t, 4>& remap = _state->remap;
    if (remap[0] != -1)
        return;
    for (int r = 0; r < kRowCount; ++r) {
        if ((_state->rows[r].last & kPrimaryPadBits) == 0)
            continue;
        remap[0] = r;
        int next = 1;
        for (int other = 0; other < kRowCount; ++other)
            if (other != r)
                remap[next++] = other;
        return;
    }
}

std::uint32_t UnifiedPad::keyBits() const {
    const auto& keys = KeyboardPad::getInstance()->getKeyState();
    std::uint32_t bits = 0;
    for (int k = 0; k < kPadButtonCount; ++k)
        for (std::uint8_t key : _state->keyLists[k])
            if ((keys[key] & 0x80) != 0)
                bits |= 1u << k;
    return bits;
}

std::uint32_t UnifiedPad::mouseBits() const {
    const WmMouseState& mouse = WmMouse::getInstance()->state();
    const std::uint32_t down = mouse.pressed | mouse.held;
    const auto& masks = _state->mouseMasks;
    std::uint32_t bits = 0;
    if ((down & kMouseLeft) != 0)
        bits |= masks[kMouseMaskLeft];
    if ((down & kMouseRight) != 0)
        bits |= masks[kMouseMaskRight];
    if ((down & kMouseMiddle) != 0)
        bits |= masks[kMouseMaskMiddle];
    if (mouse.frameWheel != 0)
        bits |= masks[kMouseMaskWheel];
    return bits;
}

std::uint32_t UnifiedPad::padBits(std::uint32_t held) const {
    std::uint32_t bits = 0;
    for (int k = 0; k < kPadButtonCount; ++k)
        for (std::uint32_t mask : _state->buttonLists[k])
            if ((mask & held) != 0)
                bits |= 1u << k;
    return bits;
}

float UnifiedPad::mixAxis(const PadSlot& slot, std::uint32_t first, std::uint32_t second) const {
    auto lastBoundTo = [&](std::uint32_t mask) {
        int found = -1;
        for (int k = 0; k < kPadButtonCount; ++k) {
            const auto& list = _state->buttonLists[k];
            if (std::find(list.begin(), list.end(), mask) != list.end())
                found = k;
        }
        return found;
    };
    // The stick direction a logical button stands for, as a signed physical axis.
    auto source = [&](int button) {
        switch (button) {
        case 17:
            return slot.leftY;
        case 18:
            return slot.leftX;
        case 19:
            return -slot.leftY;
        case 20:
            return -slot.leftX;
        case 21:
            return slot.rightY;
        case 22:
            return slot.rightX;
        case 23:
            return -slot.rightY;
        case 24:
            return -slot.rightX;
        default:
            return 0.0f;
        }
    };
    return std::max(source(lastBoundTo(first)), 0.0f) - std::max(source(lastBoundTo(second)), 0.0f);
}

const UnifiedPadRow& UnifiedPad::getRow(std::int32_t pad) const {
    static const UnifiedPadRow nothingHeld{};
    const int row = rowOf(pad);
    return row >= 0 ? _state->rows[static_cast<std::size_t>(row)] : nothingHeld;
}

int UnifiedPad::rowOf(std::int32_t pad) const {
    if (pad < 0 || pad >= kRowCount) {
        return -1;
    }
    const std::int32_t mapped = _state->remap[static_cast<std::size_t>(pad)];
    return mapped >= 0 && mapped < kRowCount ? mapped : pad;
}

// The connected slot of the active device kind behind a logical pad, or null.
PadSlot* UnifiedPad::vibrationTarget(std::int32_t pad) const {
    if (pad < 0 || pad >= kRowCount) {
        return nullptr;
    }
    const int slot = rowOf(pad);
    PadSlot& target = padMode == kModeXInput ? static_cast<PadSlot&>(XInputPad::getInstance()->getSlot(slot))
                                             : DirectInput::getInstance()->getSlot(slot);
    return target.connected != 0 ? &target : nullptr;
}

void UnifiedPad::setVibration(std::int32_t pad, float strength, float duration) {
    PadSlot* target = vibrationTarget(pad);
    if (target == nullptr) {
        return;
    }
    target->vibrationTime = duration;
    target->vibrationFlags |= kVibrationStart;
    if (padMode == kModeXInput) {
        // Clamped at both ends: a negative strength must not wrap into a motor speed.
        const auto speed = static_cast<std::uint16_t>(std::clamp(strength * 65535.0f, 0.0f, 65535.0f));
        auto& xinput = static_cast<XInputSlot&>(*target);
        xinput.leftMotorSpeed = speed;
        xinput.rightMotorSpeed = speed;
    }
}

void UnifiedPad::stopVibration(std::int32_t pad) {
    PadSlot* target = vibrationTarget(pad);
    if (target == nullptr) {
        return;
    }
    target->vibrationTime = 0.0f;
    target->vibrationFlags |= kVibrationStop;
    if (padMode == kModeXInput) {
        auto& xinput = static_cast<XInputSlot&>(*target);
        xinput.leftMotorSpeed = 0;
        xinput.rightMotorSpeed = 0;
    }
}

std::int32_t UnifiedPad::getLastDeviceKind() {
    if (lastDeviceKind == kDeviceXbox || lastDeviceKind == kDevicePlayStation)
        return lastDeviceKind;
    return -1;
}

} // namespace Xellib
