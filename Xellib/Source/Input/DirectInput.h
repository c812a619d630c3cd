#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Xellib/Source/Input/PadSlot.h"
#include "Xellib/Source/System/Singleton.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;
struct DIDEVICEINSTANCEA;

namespace Xellib {

struct DirectInputSlot : PadSlot {
    std::int32_t recordIndex = -1;
    std::array<std::uint8_t, 80> lastState{}; // the last DIJOYSTATE read
    std::uint8_t playStationLayout = 0;
};

// DirectInput 8 game controllers: the first four attached devices feed slots 0-3.
// Update thread, except enumerateDevices, which the window procedure also calls on the main thread
// while no update pass runs.
class DirectInput {
public:
    static constexpr int kSlotCount = 4;
    static constexpr std::uint32_t kEnumAttachedOnly = 0x1;
    // A device that keeps reporting lost input is given up after this many acquires in one call.
    static constexpr int kMaxAcquireAttempts = 16;

    static DirectInput* getInstance();
    DirectInput(const DirectInput&) = delete;
    DirectInput& operator=(const DirectInput&) = delete;

    virtual ~DirectInput();
    virtual const char* getClassName() const;

    void initialize();
    void enumerateDevices(std::uint32_t flags = kEnumAttachedOnly);
    void release();
    void update();
    void stepVibration(float frameStep);

    // Enumeration callback body; always continues the enumeration.
    bool addDevice(const DIDEVICEINSTANCEA* instance);
    // Reads slot's device; the physical bits, or 0 when the read failed.
    std::uint32_t readDevice(int slot);

    // Acquire repeated while input is reported lost, at most kMaxAcquireAttempts times; the last result.
    static std::int32_t acquireWhileLost(IDirectInputDevice8A* device);

    IDirectInput8A* getInterface() const;
    std::size_t getDeviceCount() const;
    IDirectInputDevice8A* getDevice(std::size_t record) const;
    std::int32_t getForceFeedbackAxes(std::size_t record) const;
    DirectInputSlot& getSlot(int slot);

    std::int32_t repeatDelay() const;
    std::int32_t repeatInterval() const;

    // Test-only: releases everything and forgets the singleton.
    static void resetForTesting();

private:
    friend class Xellib::Singleton<DirectInput>;
    DirectInput();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
