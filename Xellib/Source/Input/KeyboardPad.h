#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Xellib/Source/System/Singleton.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

namespace Xellib {

// The system keyboard through DirectInput; key state indexed by DirectInput key code, bit 7 = down.
// Update thread, except device creation and release at graphics start-up and shut-down.
class KeyboardPad {
public:
    static KeyboardPad* getInstance();
    KeyboardPad(const KeyboardPad&) = delete;
    KeyboardPad& operator=(const KeyboardPad&) = delete;

    virtual ~KeyboardPad();
    virtual const char* getClassName() const;

    void createDevice(IDirectInput8A* directInput);
    void update();
    // Unacquire and release the device, when one exists.
    void releaseDevice();

    IDirectInputDevice8A* getDevice() const;
    const std::array<std::uint8_t, 256>& getKeyState() const;
    bool isKeyDown(std::uint8_t key) const { return (getKeyState()[key] & 0x80) != 0; }

    static void resetForTesting();

private:
    friend class Xellib::Singleton<KeyboardPad>;
    KeyboardPad();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
