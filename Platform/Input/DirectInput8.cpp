#include "Platform/Input/DirectInput8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <mutex>

#include "Platform/Input/Testing.h"

namespace {

constexpr GUID makeGuid(DWORD d1, WORD d2, WORD d3, const char (&tail)[9]) {
    GUID g{d1, d2, d3, {}};
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<BYTE>(tail[i]);
    return g;
}

} // namespace

const GUID IID_IDirectInput8A = makeGuid(0xBF798030, 0x483A, 0x4DA2, "dinput8a");
const GUID GUID_SysKeyboard = makeGuid(0x6F1D2B61, 0xD5A0, 0x11CF, "keyboard");
const GUID GUID_ConstantForce = makeGuid(0x13541C20, 0x8E33, 0x11D0, "constfrc");
const GUID GUID_XAxis = makeGuid(0xA36D02E0, 0xC9F3, 0x11CF, "axis-x__");
const GUID GUID_YAxis = makeGuid(0xA36D02E1, 0xC9F3, 0x11CF, "axis-y__");
const GUID GUID_ZAxis = makeGuid(0xA36D02E2, 0xC9F3, 0x11CF, "axis-z__");
const GUID GUID_RxAxis = makeGuid(0xA36D02F4, 0xC9F3, 0x11CF, "axis-rx_");
const GUID GUID_RyAxis = makeGuid(0xA36D02F5, 0xC9F3, 0x11CF, "axis-ry_");
const GUID GUID_RzAxis = makeGuid(0xA36D02E3, 0xC9F3, 0x11CF, "axis-rz_");
const GUID DIPROP_RANGE = makeGuid(0x00000004, 0, 0, "diprop04");

const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 24, 0x1, sizeof(DIJOYSTATE)};
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 24, 0x2, 256};

namespace {

struct Joystick {
    Platform::Input::Testing::JoystickConfig config;
    DIJOYSTATE state = Platform::Input::Testing::centredJoystickState();
    bool attached = true;
    Platform::Input::Testing::JoystickLog log;
};

struct Keyboard {
    std::array<BYTE, 256> keys{};
    bool acquired = false;
    int lostAcquires = 0;
    HRESULT failedReadResult = DI_OK;
    int failedReads = 0;
    HRESULT createResult = DI_OK;
    HRESULT formatResult = DI_OK;
    HRESULT cooperativeResult = DI_OK;
    HRESULT acquireResult = DI_OK;
    Platform::Input::Testing::KeyboardLog log;
};

// Everything the stand-in knows; tests write it from their thread, the game reads it from the Update thread.
struct World {
    std::mutex mutex;
    std::map<int, Joystick> joysticks;
    int nextId = 1;
    Keyboard keyboard;
    int liveDevices = 0;
    int liveInterfaces = 0;
    HRESULT createResult = DI_OK;
};

World& world() {
    static World w;
    return w;
}

GUID instanceGuid(int id) {
    return makeGuid(static_cast<DWORD>(id), 0x1D1D, 0x0001, "instance");
}

Joystick* findJoystick(int id) {
    auto it = world().joysticks.find(id);
    return it == world().joysticks.end() ? nullptr : &it->second;
}

class JoystickEffect final : public IDirectInputEffect {
public:
    explicit JoystickEffect(int id) : _id(id) {}
    ULONG Release() override {
        {
            std::lock_guard lock(world().mutex);
            if (Joystick* j = findJoystick(_id))
                ++j->log.effectsReleased;
        }
        delete this;
        return 0;
    }
    HRESULT Start(DWORD, DWORD) override { return DI_OK; }
    HRESULT Stop() override {
        std::lock_guard lock(world().mutex);
        if (Joystick* j = findJoystick(_id))
            ++j->log.effectsStopped;
        return DI_OK;
    }

private:
    int _id;
};

class JoystickDevice final : public IDirectInputDevice8A {
public:
    explicit JoystickDevice(int id) : _id(id) {}

    ULONG Release() override {
        {
            std::lock_guard lock(world().mutex);
            --world().liveDevices;
            if (Joystick* j = findJoystick(_id))
                ++j->log.devicesReleased;
        }
        delete this;
        return 0;
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr || caps == nullptr)
            return DIERR_INVALIDPARAM;
        if (FAILED(j->config.getCapabilities))
            return j->config.getCapabilities;
        DWORD size = caps->dwSize;
        std::memset(caps, 0, sizeof(DIDEVCAPS));
        caps->dwSize = size;
        caps->dwDevType = DI8DEVCLASS_GAMECTRL;
        caps->dwAxes = static_cast<DWORD>(j->config.axes.size());
        caps->dwButtons = j->config.buttons;
        caps->dwPOVs = j->config.povs;
        return DI_OK;
    }

    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID context, DWORD flags) override {
        std::vector<DIDEVICEOBJECTINSTANCEA> objects;
        {
            std::lock_guard lock(world().mutex);
            Joystick* j = findJoystick(_id);
            if (j == nullptr)
                return DIERR_INPUTLOST;
            if (FAILED(j->config.enumObjects))
                return j->config.enumObjects;
            if ((flags & DIDFT_AXIS) != 0) {
                DWORD instance = 0;
                for (const auto& axis : j->config.axes) {
                    DIDEVICEOBJECTINSTANCEA object{};
                    object.dwSize = sizeof(object);
                    object.guidType = axis.type;
                    object.dwOfs = axis.offset;
                    object.dwType = DIDFT_ABSAXIS | (instance++ << 8);
                    object.dwFlags = axis.forceFeedback ? DIDOI_FFACTUATOR : 0;
                    objects.push_back(object);
                }
            }
        }
        for (const auto& object : objects)
            if (callback(&object, context) == DIENUM_STOP)
                break;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr || header == nullptr)
            return DIERR_INVALIDPARAM;
        if (FAILED(j->config.setProperty))
            return j->config.setProperty;
        if (property == DIPROP_RANGE) {
            DIPROPRANGE range;
            std::memcpy(&range, header, sizeof(range));
            j->log.ranges.push_back(range);
        }
        return DI_OK;
    }

    HRESULT Acquire() override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr)
            return DIERR_INPUTLOST;
        ++j->log.acquireCalls;
        if (!j->attached)
            return DIERR_INPUTLOST;
        if (j->config.acquireLostCount != 0) {
            if (j->config.acquireLostCount > 0)
                --j->config.acquireLostCount;
            return DIERR_INPUTLOST;
        }
        return j->config.acquire;
    }

    HRESULT Unacquire() override {
        std::lock_guard lock(world().mutex);
        if (Joystick* j = findJoystick(_id))
            ++j->log.unacquireCalls;
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr || !j->attached)
            return DIERR_INPUTLOST;
        if (FAILED(j->config.getDeviceState))
            return j->config.getDeviceState;
        if (size != sizeof(DIJOYSTATE) || data == nullptr)
            return DIERR_INVALIDPARAM;
        std::memcpy(data, &j->state, sizeof(DIJOYSTATE));
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr)
            return DIERR_INPUTLOST;
        j->log.dataFormat = format;
        return j->config.setDataFormat;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr)
            return DIERR_INPUTLOST;
        j->log.cooperativeFlags = flags;
        return j->config.setCooperativeLevel;
    }

    HRESULT CreateEffect(REFGUID, const DIEFFECT* parameters, IDirectInputEffect** out, void*) override {
        if (out == nullptr || parameters == nullptr)
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr)
            return DIERR_INPUTLOST;
        if (FAILED(j->config.createEffect))
            return j->config.createEffect;
        ++j->log.effectsCreated;
        j->log.effectAxes = parameters->cAxes;
        j->log.effectFlags = parameters->dwFlags;
        j->log.effectDuration = parameters->dwDuration;
        j->log.effectGain = parameters->dwGain;
        *out = new JoystickEffect(_id);
        return DI_OK;
    }

    HRESULT Poll() override {
        std::lock_guard lock(world().mutex);
        Joystick* j = findJoystick(_id);
        if (j == nullptr || !j->attached)
            return DIERR_INPUTLOST;
        ++j->log.pollCalls;
        return j->config.poll;
    }

private:
    int _id;
};

class KeyboardDevice final : public IDirectInputDevice8A {
public:
    ULONG Release() override {
        {
            std::lock_guard lock(world().mutex);
            --world().liveDevices;
            ++world().keyboard.log.devicesReleased;
            world().keyboard.acquired = false;
        }
        delete this;
        return 0;
    }
    HRESULT GetCapabilities(DIDEVCAPS*) override { return DIERR_INVALIDPARAM; }
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, LPVOID, DWORD) override { return DI_OK; }
    HRESULT SetProperty(REFGUID, const DIPROPHEADER*) override { return DI_OK; }
    HRESULT Acquire() override {
        std::lock_guard lock(world().mutex);
        Keyboard& k = world().keyboard;
        ++k.log.acquireCalls;
        if (k.lostAcquires != 0) {
            if (k.lostAcquires > 0)
                --k.lostAcquires;
            return DIERR_INPUTLOST;
        }
        if (FAILED(k.acquireResult))
            return k.acquireResult;
        k.acquired = true;
        return DI_OK;
    }
    HRESULT Unacquire() override {
        std::lock_guard lock(world().mutex);
        ++world().keyboard.log.unacquireCalls;
        world().keyboard.acquired = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, LPVOID data) override {
        std::lock_guard lock(world().mutex);
        Keyboard& k = world().keyboard;
        ++k.log.readCalls;
        if (k.failedReads > 0) {
            --k.failedReads;
            return k.failedReadResult;
        }
        if (!k.acquired)
            return DIERR_NOTACQUIRED;
        if (size != 256 || data == nullptr)
            return DIERR_INVALIDPARAM;
        std::memcpy(data, k.keys.data(), 256);
        return DI_OK;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        std::lock_guard lock(world().mutex);
        world().keyboard.log.dataFormat = format;
        return world().keyboard.formatResult;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        std::lock_guard lock(world().mutex);
        world().keyboard.log.cooperativeFlags = flags;
        return world().keyboard.cooperativeResult;
    }
    HRESULT CreateEffect(REFGUID, const DIEFFECT*, IDirectInputEffect** out, void*) override {
        if (out != nullptr)
            *out = nullptr;
        return DIERR_DEVICENOTREG;
    }
    HRESULT Poll() override { return DI_NOEFFECT; }
};

class DirectInputObject final : public IDirectInput8A {
public:
    ULONG Release() override {
        {
            std::lock_guard lock(world().mutex);
            --world().liveInterfaces;
        }
        delete this;
        return 0;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDevice8A** out, void*) override {
        if (out == nullptr)
            return DIERR_INVALIDPARAM;
        *out = nullptr;
        std::lock_guard lock(world().mutex);
        if (instance == GUID_SysKeyboard) {
            Keyboard& k = world().keyboard;
            if (FAILED(k.createResult))
                return k.createResult;
            ++k.log.devicesCreated;
            ++world().liveDevices;
            *out = new KeyboardDevice();
            return DI_OK;
        }
        for (auto& [id, joystick] : world().joysticks) {
            if (!(instanceGuid(id) == instance))
                continue;
            if (!joystick.attached)
                return DIERR_DEVICENOTREG;
            if (FAILED(joystick.config.createDevice))
                return joystick.config.createDevice;
            ++joystick.log.devicesCreated;
            ++world().liveDevices;
            *out = new JoystickDevice(id);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID context,
                        DWORD flags) override {
        if (callback == nullptr)
            return DIERR_INVALIDPARAM;
        std::vector<DIDEVICEINSTANCEA> found;
        {
            std::lock_guard lock(world().mutex);
            if (deviceClass != DI8DEVCLASS_GAMECTRL && deviceClass != DI8DEVCLASS_ALL)
                return DI_OK;
            for (auto& [id, joystick] : world().joysticks) {
                if ((flags & DIEDFL_ATTACHEDONLY) != 0 && !joystick.attached)
                    continue;
                if ((flags & DIEDFL_FORCEFEEDBACK) != 0 &&
                    std::none_of(
                        joystick.config.axes.begin(), joystick.config.axes.end(),
                        [](const Platform::Input::Testing::JoystickAxis& a) { return a.forceFeedback; }))
                    continue;
                DIDEVICEINSTANCEA instance{};
                instance.dwSize = sizeof(instance);
                instance.guidInstance = instanceGuid(id);
                instance.guidProduct = joystick.config.product;
                instance.dwDevType = DI8DEVCLASS_GAMECTRL;
                std::strncpy(instance.tszInstanceName, joystick.config.name.c_str(), MAX_PATH - 1);
                std::strncpy(instance.tszProductName, joystick.config.name.c_str(), MAX_PATH - 1);
                found.push_back(instance);
            }
        }
        for (const auto& instance : found)
            if (callback(&instance, context) == DIENUM_STOP)
                break;
        return DI_OK;
    }
};

} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, void*) {
    if (out == nullptr)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    std::lock_guard lock(world().mutex);
    if (FAILED(world().createResult))
        return world().createResult;
    if (version != DIRECTINPUT_VERSION || !(iid == IID_IDirectInput8A))
        return DIERR_INVALIDPARAM;
    ++world().liveInterfaces;
    *out = static_cast<IDirectInput8A*>(new DirectInputObject());
    return DI_OK;
}

namespace Platform::Input::Testing {

GUID productGuid(WORD vendor, WORD product) {
    return makeGuid(static_cast<DWORD>(product) << 16 | vendor, 0, 0, "\0\0PIDVID");
}

DIJOYSTATE centredJoystickState() {
    DIJOYSTATE state{};
    for (DWORD& pov : state.rgdwPOV)
        pov = 0xFFFFFFFF;
    return state;
}

void resetDirectInputWorld() {
    std::lock_guard lock(world().mutex);
    world().joysticks.clear();
    world().nextId = 1;
    world().keyboard = Keyboard{};
    world().createResult = DI_OK;
}

int addJoystick(const JoystickConfig& config) {
    std::lock_guard lock(world().mutex);
    int id = world().nextId++;
    world().joysticks[id].config = config;
    return id;
}

void detachJoystick(int id) {
    std::lock_guard lock(world().mutex);
    if (Joystick* j = findJoystick(id))
        j->attached = false;
}

JoystickConfig& joystick(int id) {
    std::lock_guard lock(world().mutex);
    return world().joysticks.at(id).config;
}

void setJoystickState(int id, const DIJOYSTATE& state) {
    std::lock_guard lock(world().mutex);
    world().joysticks.at(id).state = state;
}

const JoystickLog& joystickLog(int id) {
    std::lock_guard lock(world().mutex);
    return world().joysticks.at(id).log;
}

int liveDevices() {
    std::lock_guard lock(world().mutex);
    return world().liveDevices;
}

int liveInterfaces() {
    std::lock_guard lock(world().mutex);
    return world().liveInterfaces;
}

void setDirectInputCreateResult(HRESULT result) {
    std::lock_guard lock(world().mutex);
    world().createResult = result;
}

void setKey(BYTE code, bool down) {
    std::lock_guard lock(world().mutex);
    world().keyboard.keys[code] = down ? 0x80 : 0x00;
}

void failKeyboardReads(HRESULT result, int times) {
    std::lock_guard lock(world().mutex);
    world().keyboard.failedReadResult = result;
    world().keyboard.failedReads = times;
}

void loseKeyboardInput(int times) {
    std::lock_guard lock(world().mutex);
    world().keyboard.acquired = false;
    world().keyboard.lostAcquires = times;
}

void setKeyboardSetupResults(HRESULT create, HRESULT format, HRESULT cooperative, HRESULT acquire) {
    std::lock_guard lock(world().mutex);
    Keyboard& k = world().keyboard;
    k.createResult = create;
    k.formatResult = format;
    k.cooperativeResult = cooperative;
    k.acquireResult = acquire;
}

const KeyboardLog& keyboardLog() {
    std::lock_guard lock(world().mutex);
    return world().keyboard.log;
}

} // namespace Platform::Input::Testing
