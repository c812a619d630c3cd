#include "Xellib/Source/Input/XInputPad.h"

#include "Xellib/Source/Input/ScriptedInput.h"

#include <algorithm>
#include <array>

#include "Platform/Input/XInput.h"

namespace Xellib {

namespace {

constexpr float kStickThreshold = 0.1f;

struct ButtonBit {
    WORD button;
    std::uint32_t bit;
};
constexpr ButtonBit kButtons[] = {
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

// No rescaling past the dead zone: the value jumps from 0 to deadZone / 32767.
float thumbValue(std::int32_t v, std::int32_t deadZone) {
    if (v <= deadZone && v >= -deadZone)
        return 0.0f;
    return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f);
}

} // namespace

struct XInputPad::Impl {
    std::array<XInputSlot, kSlotCount> slots{};
    std::int32_t repeatDelay = 12;
    std::int32_t repeatInterval = 4;
};

XInputPad::XInputPad() : _impl(std::make_unique<Impl>()) {
    for (XInputSlot& slot : _impl->slots)
        slot.reset(_impl->repeatDelay);
}

XInputPad::~XInputPad() = default;

XInputPad* XInputPad::getInstance() {
    return &Singleton<XInputPad>::instance();
}

void XInputPad::resetForTesting() {
    Singleton<XInputPad>::resetForTesting();
}

const char* XInputPad::getClassName() const {
    return "XInputPad";
}

void XInputPad::initialize() {
    _impl->repeatDelay = 12;
    _impl->repeatInterval = 4;
    for (XInputSlot& slot : _impl->slots) {
        slot = XInputSlot{};
        slot.reset(_impl->repeatDelay);
    }
}

void XInputPad::update() {
    for (int user = 0; user < kSlotCount; ++user) {
        XInputSlot& slot = _impl->slots[user];
        XINPUT_STATE state{};
        std::uint32_t bits = 0;
        DWORD result = ERROR_SUCCESS;
        if (!ScriptedInput::readGamepad(static_cast<DWORD>(user), state, result))
            result = XInputGetState(static_cast<DWORD>(user), &state);
        if (result != ERROR_SUCCESS) {
            slot.disconnect();
        } else {
            slot.connected = 1;
            const XINPUT_GAMEPAD& pad = state.Gamepad;
            for (const ButtonBit& b : kButtons)
                if ((pad.wButtons & b.button) != 0)
                    bits |= b.bit;
            if (pad.bLeftTrigger > kTriggerThreshold)
                bits |= 0x800;
            if (pad.bRightTrigger > kTriggerThreshold)
                bits |= 0x400;
            // XInput's y points up; the pads report y downwards.
            slot.leftX = thumbValue(pad.sThumbLX, kLeftDeadZone);
            slot.leftY = thumbValue(-static_cast<std::int32_t>(pad.sThumbLY), kLeftDeadZone);
            slot.rightX = thumbValue(pad.sThumbRX, kRightDeadZone);
            slot.rightY = thumbValue(-static_cast<std::int32_t>(pad.sThumbRY), kRightDeadZone);
            bits |= slot.stickDirectionBits(kStickThreshold);
            outputVibration(user);
        }
        slot.advance(bits, _impl->repeatDelay, _impl->repeatInterval);
    }
}

// Keep-alive is set by each read and cleared by each vibration step: a read that finds it still set
// means nobody steps the vibration any more, so the motors are stopped until stepping resumes.
void XInputPad::outputVibration(int user) {
    XInputSlot& slot = _impl->slots[user];
    std::uint32_t& flags = slot.vibrationFlags;
    const bool keepAlive = (flags & kVibrationKeepAlive) != 0;
    const bool suspended = (flags & kVibrationSuspended) != 0;
    if (keepAlive && !suspended) {
        flags |= kVibrationSuspended | kVibrationStop;
    } else if (!keepAlive && suspended) {
        flags &= ~kVibrationSuspended;
        flags |= kVibrationStart;
    }
    if ((flags & kVibrationStart) != 0 && (flags & kVibrationSuspended) == 0) {
        XINPUT_VIBRATION vibration{slot.leftMotorSpeed, slot.rightMotorSpeed};
        XInputSetState(static_cast<DWORD>(user), &vibration);
        flags &= ~kVibrationStart;
    }
    if ((flags & kVibrationStop) != 0) {
        XINPUT_VIBRATION off{0, 0};
        XInputSetState(static_cast<DWORD>(user), &off);
        flags &= ~kVibrationStop;
    }
    flags |= kVibrationKeepAlive;
}

void XInputPad::stepVibration(float frameStep) {
    for (XInputSlot& slot : _impl->slots) {
        if (slot.connected == 0)
            continue;
        if (slot.stepVibration(frameStep)) {
            slot.leftMotorSpeed = 0;
            slot.rightMotorSpeed = 0;
        }
    }
}

XInputSlot& XInputPad::getSlot(int user) {
    return _impl->slots.at(user);
}

} // namespace Xellib
