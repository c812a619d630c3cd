#include "Xellib/Source/Input/KeyboardPad.h"

#include "Xellib/Source/Input/ScriptedInput.h"

#include "Platform/Input/DirectInput8.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/System/Dx11Window.h"

namespace Xellib {

namespace {} // namespace

struct KeyboardPad::Impl {
    IDirectInputDevice8A* device = nullptr;
    std::array<std::uint8_t, 256> keys{};
};

KeyboardPad::KeyboardPad() : _impl(std::make_unique<Impl>()) {}

KeyboardPad::~KeyboardPad() {
    releaseDevice();
}

KeyboardPad* KeyboardPad::getInstance() {
    return &Singleton<KeyboardPad>::instance();
}

void KeyboardPad::resetForTesting() {
    Singleton<KeyboardPad>::resetForTesting();
}

const char* KeyboardPad::getClassName() const {
    return "KeyboardPad";
}

void KeyboardPad::createDevice(IDirectInput8A* directInput) {
    if (directInput == nullptr)
        return;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(directInput->CreateDevice(GUID_SysKeyboard, &device, nullptr)) || device == nullptr)
        return;
    _impl->device = device;
    if (FAILED(device->SetDataFormat(&c_dfDIKeyboard)))
        return;
    if (FAILED(device->SetCooperativeLevel(Dx11Window::getInstance()->getWindowHandle(),
                                           DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        return;
    device->Acquire();
}

void KeyboardPad::update() {
    if (ScriptedInput::readKeys(_impl->keys.data()))
        return;
    IDirectInputDevice8A* device = _impl->device;
    if (device == nullptr)
        return;
    _impl->keys.fill(0);
    const HRESULT hr = device->GetDeviceState(256, _impl->keys.data());
    if (SUCCEEDED(hr))
        return;
    _impl->keys.fill(0);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED)
        DirectInput::acquireWhileLost(device);
}

void KeyboardPad::releaseDevice() {
    if (_impl->device == nullptr)
        return;
    _impl->device->Unacquire();
    _impl->device->Release();
    _impl->device = nullptr;
}

IDirectInputDevice8A* KeyboardPad::getDevice() const {
    return _impl->device;
}
const std::array<std::uint8_t, 256>& KeyboardPad::getKeyState() const {
    return _impl->keys;
}

} // namespace Xellib
