#pragma once
// Test controls of the input stand-ins: attach devices, set their states, script failures, read what
// the game sent (motor speeds, ranges, effects, acquires).

#include <string>
#include <vector>

#include "Platform/Input/DirectInput8.h"
#include "Platform/Input/XInput.h"

namespace Platform::Input::Testing {

// Product GUID as DirectInput forms it: product id << 16 | vendor id, then 00 00 'P' 'I' 'D' 'V' 'I' 'D'.
GUID productGuid(WORD vendor, WORD product);

// A state with the sticks at rest, no button down and every point of view centred.
DIJOYSTATE centredJoystickState();

struct JoystickAxis {
    GUID type;
    DWORD offset;
    bool forceFeedback;
};

// A game controller; the results script each call, acquireLostCount < 0 means input lost for ever.
struct JoystickConfig {
    GUID product = productGuid(0x1234, 0x5678);
    std::string name = "Test Controller";
    DWORD buttons = 14;
    DWORD povs = 1;
    std::vector<JoystickAxis> axes = {{GUID_XAxis, 0, true},    {GUID_YAxis, 4, true},
                                      {GUID_ZAxis, 8, false},   {GUID_RxAxis, 12, false},
                                      {GUID_RyAxis, 16, false}, {GUID_RzAxis, 20, false}};
    HRESULT createDevice = DI_OK;
    HRESULT setDataFormat = DI_OK;
    HRESULT setCooperativeLevel = DI_OK;
    HRESULT getCapabilities = DI_OK;
    HRESULT enumObjects = DI_OK;
    HRESULT setProperty = DI_OK;
    HRESULT createEffect = DI_OK;
    HRESULT poll = DI_OK;
    int acquireLostCount = 0;
    HRESULT acquire = DI_OK; // once the lost answers are used up
    HRESULT getDeviceState = DI_OK;
};

struct JoystickLog {
    int devicesCreated = 0;
    int devicesReleased = 0;
    int acquireCalls = 0;
    int unacquireCalls = 0;
    int pollCalls = 0;
    DWORD cooperativeFlags = 0;
    const DIDATAFORMAT* dataFormat = nullptr;
    std::vector<DIPROPRANGE> ranges;
    int effectsCreated = 0;
    DWORD effectAxes = 0;
    DWORD effectFlags = 0;
    DWORD effectDuration = 0;
    DWORD effectGain = 0;
    int effectsStopped = 0;
    int effectsReleased = 0;
};

// Back to no devices, no keys, no XInput pads, nothing logged.
void resetInput();

int addJoystick(const JoystickConfig& config);
void detachJoystick(int id);
// Live settings of an attached or detached controller (scripted results can change between frames).
JoystickConfig& joystick(int id);
void setJoystickState(int id, const DIJOYSTATE& state);
const JoystickLog& joystickLog(int id);
// DirectInput device objects created and not yet released, over all controllers and the keyboard.
int liveDevices();
int liveInterfaces();
void setDirectInputCreateResult(HRESULT result);

void setKey(BYTE code, bool down);
// The next n keyboard reads answer result instead of the keys.
void failKeyboardReads(HRESULT result, int times);
// The next n keyboard acquires report input lost; n < 0 for ever.
void loseKeyboardInput(int times);
// Results of the keyboard's set-up calls, in order CreateDevice, SetDataFormat, SetCooperativeLevel, Acquire.
void setKeyboardSetupResults(HRESULT create, HRESULT format, HRESULT cooperative, HRESULT acquire);
struct KeyboardLog {
    int devicesCreated = 0;
    int devicesReleased = 0;
    int acquireCalls = 0;
    int unacquireCalls = 0;
    int readCalls = 0;
    DWORD cooperativeFlags = 0;
    const DIDATAFORMAT* dataFormat = nullptr;
};
const KeyboardLog& keyboardLog();

void setXInputConnected(DWORD user, bool connected);
void setXInputGamepad(DWORD user, const XINPUT_GAMEPAD& pad);
// What XInputSetState last sent to the user, and how often it was called.
XINPUT_VIBRATION xinputVibration(DWORD user);
int xinputSetStateCalls(DWORD user);

} // namespace Platform::Input::Testing
