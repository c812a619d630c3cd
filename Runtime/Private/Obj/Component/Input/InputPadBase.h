#pragma once

#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace XelEngine::Component {

// The virtual pad every reader of input asks: two sticks and the trigger, press, release and repeat
// words of the framework's logical buttons. The bare pad reports nothing; the player's pad reads a
// logical pad, the enemy AI answers from its own decisions.
// Threads: update and every query on the Update thread.
class InputPadBase : public ComponentBase {
public:
    struct Stick {
        float x = 0.0f;
        float y = 0.0f;
    };

    InputPadBase();
    ~InputPadBase() override;

    void registerClassNames() override;
    const char* getClassName() const override;

    // Slots 47 to 57.
    virtual Stick getLeftStick() const;
    virtual Stick getRightStick() const;
    virtual std::uint32_t getTrigger() const;
    virtual std::uint32_t getPress() const;
    virtual std::uint32_t getRelease() const;
    virtual std::uint32_t getRepeat() const;
    virtual void stopVibration();
    virtual void clearStick();
    virtual void clearButton();
    virtual void clearInput();
    // Duration in frames, strength 0 to 1. Callers check the vibration switch first.
    virtual void vibrate(float duration, float strength);

    std::int32_t getPadIndex() const { return _padIndex; }
    void setPadIndex(std::int32_t index) { _padIndex = index; }
    float getLeftDeadZone() const { return _leftDeadZone; }
    float getRightDeadZone() const { return _rightDeadZone; }
    void setDeadZones(float left, float right);
    bool isVibrationEnabled() const { return _vibration != 0; }
    void setVibrationEnabled(bool on) { _vibration = on ? 1 : 0; }

    // Every component registered under "InputPadBase" that is a pad.
    static std::vector<InputPadBase*> getInputPads();
    static bool getInputPads(std::vector<InputPadBase*>& out);
    // Sets the switch of every pad and the default of pads made later.
    static void setVibrationAll(bool on);
    static bool getVibrationDefault();

private:
    std::int32_t _padIndex = 0;
    float _leftDeadZone = 0.3f;
    float _rightDeadZone = 0.3f;
    std::uint8_t _vibration = 1;
};

// The player's virtual pad over one logical game pad of the framework.
class InputGamePad : public InputPadBase {
public:
    static constexpr std::uint8_t kMaskTrigger = 0x1;
    static constexpr std::uint8_t kMaskPress = 0x2;
    static constexpr std::uint8_t kMaskRelease = 0x4;
    static constexpr std::uint8_t kMaskRepeat = 0x8;

    InputGamePad();

    void update(float step) override;
    void registerClassNames() override;
    const char* getClassName() const override;

    Stick getLeftStick() const override;
    Stick getRightStick() const override;
    std::uint32_t getTrigger() const override;
    std::uint32_t getPress() const override;
    std::uint32_t getRelease() const override;
    std::uint32_t getRepeat() const override;
    void stopVibration() override;
    void clearStick() override;
    void clearButton() override;
    void vibrate(float duration, float strength) override;

    // Bit 0 set: both sticks read centred.
    void setStickLock(std::uint8_t lock) { _stickLock = lock; }
    std::uint8_t getStickLock() const { return _stickLock; }
    // Mask k hides its bits from button query k (trigger, press, release, repeat) while bit k of the
    // switch byte is on; switch bits 4 to 7 are kept but select nothing.
    void setMasks(std::uint32_t trigger, std::uint32_t press, std::uint32_t release, std::uint32_t repeat);
    std::array<std::uint32_t, 4>& buttonMasks() { return _buttonMasks; }
    const std::array<std::uint32_t, 4>& buttonMasks() const { return _buttonMasks; }
    void setMaskEnabled(std::uint8_t switches) { _maskEnabled = switches; }
    std::uint8_t maskEnabled() const { return _maskEnabled; }

private:
    std::uint32_t masked(std::uint32_t bits, std::size_t query) const;

    std::uint32_t _trigger = 0;
    std::uint32_t _press = 0;
    std::uint32_t _repeat = 0;
    std::uint32_t _release = 0;
    Stick _left;
    Stick _right;
    std::uint8_t _stickLock = 0;
    std::array<std::uint32_t, 4> _buttonMasks{};
    std::uint8_t _maskEnabled = 0;
};

// An InputGamePad made the engine's way: zero-filled, in pause group bit 1, set up once, deleted with
// its parent. Update thread.
InputGamePad* createInputGamePad(bool deleteWithParent = true);

} // namespace XelEngine::Component
