#include "Platform/Input/XInput.h"

#include <array>
#include <mutex>

#include "Platform/Input/Testing.h"

namespace {

struct User {
    bool connected = false;
    XINPUT_STATE state{};
    XINPUT_VIBRATION sent{};
    int setStateCalls = 0;
};

struct Users {
    std::mutex mutex;
    std::array<User, XUSER_MAX_COUNT> users;
};

Users& users() {
    static Users u;
    return u;
}

} // namespace

DWORD XInputGetState(DWORD userIndex, XINPUT_STATE* state) {
    if (userIndex >= XUSER_MAX_COUNT || state == nullptr)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard lock(users().mutex);
    const User& user = users().users[userIndex];
    if (!user.connected) {
        *state = XINPUT_STATE{};
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    *state = user.state;
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD userIndex, XINPUT_VIBRATION* vibration) {
    if (userIndex >= XUSER_MAX_COUNT || vibration == nullptr)
        return ERROR_BAD_ARGUMENTS;
    std::lock_guard lock(users().mutex);
    User& user = users().users[userIndex];
    if (!user.connected)
        return ERROR_DEVICE_NOT_CONNECTED;
    user.sent = *vibration;
    ++user.setStateCalls;
    return ERROR_SUCCESS;
}

namespace Platform::Input::Testing {

void resetDirectInputWorld();

void resetInput() {
    resetDirectInputWorld();
    std::lock_guard lock(users().mutex);
    users().users = {};
}

void setXInputConnected(DWORD user, bool connected) {
    std::lock_guard lock(users().mutex);
    users().users.at(user).connected = connected;
}

void setXInputGamepad(DWORD user, const XINPUT_GAMEPAD& pad) {
    std::lock_guard lock(users().mutex);
    User& u = users().users.at(user);
    u.state.Gamepad = pad;
    ++u.state.dwPacketNumber;
}

XINPUT_VIBRATION xinputVibration(DWORD user) {
    std::lock_guard lock(users().mutex);
    return users().users.at(user).sent;
}

int xinputSetStateCalls(DWORD user) {
    std::lock_guard lock(users().mutex);
    return users().users.at(user).setStateCalls;
}

} // namespace Platform::Input::Testing
