#include "Xellib/Source/Input/ScriptedInput.h"

#include "Xellib/Source/System/Singleton.h"

#include <array>
#include <cstring>
#include <mutex>

namespace Xellib::ScriptedInput {
namespace {

// Set on the main thread between two frames, read by the frame's pad update.
struct State {
    std::mutex mutex;
    bool active = false;
    XINPUT_GAMEPAD gamepad{};
    DWORD packet = 0;
    std::array<std::uint8_t, 256> keys{};
};

State& state() {
    static State s;
    return s;
}

const SingletonResetRegistration g_resetScript(&stop);

} // namespace

void stop() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.active = false;
    s.gamepad = XINPUT_GAMEPAD{};
    s.packet = 0;
    s.keys.fill(0);
}

bool active() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.active;
}

void setGamepad(const XINPUT_GAMEPAD& gamepad) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.active = true;
    if (std::memcmp(&s.gamepad, &gamepad, sizeof gamepad) != 0) {
        ++s.packet;
    }
    s.gamepad = gamepad;
}

void setKey(std::uint8_t code, bool down) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.active = true;
    // DirectInput marks a held key in the byte's high bit.
    s.keys[code] = down ? 0x80 : 0;
}

bool readGamepad(DWORD user, XINPUT_STATE& out, DWORD& result) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active) {
        return false;
    }
    if (user != 0) {
        result = ERROR_DEVICE_NOT_CONNECTED;
        return true;
    }
    out.dwPacketNumber = s.packet;
    out.Gamepad = s.gamepad;
    result = ERROR_SUCCESS;
    return true;
}

bool readKeys(std::uint8_t* keys) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.active) {
        return false;
    }
    std::memcpy(keys, s.keys.data(), s.keys.size());
    return true;
}

} // namespace Xellib::ScriptedInput
