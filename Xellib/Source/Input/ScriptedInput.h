#pragma once
// Scripted play's pad and keyboard: while on, the pad layer reads XInput user 0 and the keyboard from
// here in place of the devices (users 1-3 read as unplugged), the same on every platform and whatever
// is plugged in.

#include <cstdint>

#include "Platform/Input/XInput.h"

namespace Xellib::ScriptedInput {

// Switched on by the first state set; off gives the devices back.
void stop();
bool active();

// Pad 0's state from the next pad update on.
void setGamepad(const XINPUT_GAMEPAD& gamepad);
// A keyboard key by its DirectInput code, held or not.
void setKey(std::uint8_t code, bool down);

// What XInputGetState would answer while scripted play is on; false when it is off.
bool readGamepad(DWORD user, XINPUT_STATE& state, DWORD& result);
// Copies the 256 key bytes as GetDeviceState fills them; false when scripted play is off.
bool readKeys(std::uint8_t* keys);

} // namespace Xellib::ScriptedInput
