#include "Xellib/Source/Input/KeyboardPad.h"

#include "Platform/Input/DirectInput8.h"
#include "Xellib/Source/Input/DirectInput.h"
#include "Xellib/Source/System/Dx11Window.h"

namespace Xellib {

namespace {
} // namespace

struct KeyboardPad::Impl {
    IDirectInputDevice8A* device = nullptr;
    std::array<std::uint8_t, 256> keys{};
};

KeyboardPad::KeyboardPad() : impl_(std::make_unique<Impl>()) {}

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
    impl_->device = device;
    if (FAILED(device->SetDataFormat(&c_dfDIKeyboard)))
        return;
    if (FAILED(device->SetCooperativeLevel(Dx11Window::getInstance()->getWindowHandle(),
                                           DISCL_NONEXCLUSIVE | DISCL_BACKGROUND)))
        return;
    device->Acquire();
}

void KeyboardPad::update() {
    IDirectInputDevice8A* device = impl_->device;
    if (device == nullptr)
        return;
    impl_->keys.fill(0);
    const HRESULT hr = device->GetDeviceState(256, impl_->keys.data());
    if (SUCCEEDED(hr))
        return;
    impl_->keys.fill(0);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED)
        DirectInput::acquireWhileLost(device);
}

void KeyboardPad::releaseDevice() {
    if (impl_->device == nullptr)
        return;
    impl_->device->Unacquire();
    impl_->device->Release();
    impl_->device = nullptr;
}

IDirectInputDevice8A* KeyboardPad::getDevice() const {
    return impl_->device;
}
const std::array<std::uint8_t, 256>& KeyboardPad::getKeyState() const {
    return impl_->keys;
}

} // namespace Xellib
