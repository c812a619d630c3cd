#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/Input/PadSlot.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

struct XInputSlot : PadSlot {
    std::uint16_t leftMotorSpeed = 0;
    std::uint16_t rightMotorSpeed = 0;
};

// XInput users 0-3. Update thread.
class XInputPad {
public:
    static constexpr int kSlotCount = 4;
    static constexpr std::uint16_t kLeftDeadZone = 7849;
    static constexpr std::uint16_t kRightDeadZone = 8689;
    static constexpr std::uint8_t kTriggerThreshold = 30;

    static XInputPad* getInstance();
    XInputPad(const XInputPad&) = delete;
    XInputPad& operator=(const XInputPad&) = delete;

    virtual ~XInputPad();
    virtual const char* getClassName() const;

    void initialize();
    void update();
    void stepVibration(float frameStep);
    void outputVibration(int user);

    XInputSlot& getSlot(int user);

    static void resetForTesting();

private:
    friend class Xellib::Singleton<XInputPad>;
    XInputPad();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace Xellib
