#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Xellib/Source/Input/PadSlot.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

struct UnifiedPadRow {
    std::uint32_t last = 0; // logical bits of the previous frame
    std::uint32_t pressed = 0;
    std::uint32_t held = 0;
    std::uint32_t repeated = 0;
    std::uint32_t released = 0;
    std::array<float, kPadButtonCount> repeatCounters{};
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
};

inline constexpr int kMouseMaskLeft = 0;
inline constexpr int kMouseMaskRight = 1;
inline constexpr int kMouseMaskMiddle = 2;
inline constexpr int kMouseMaskWheel = 9;

struct UnifiedPadState {
    std::array<UnifiedPadRow, 4> rows{};
    float repeatDelay = 12.0f;
    float repeatInterval = 4.0f;
    std::array<std::vector<std::uint8_t>, kPadButtonCount> keyLists;
    std::array<std::vector<std::uint32_t>, kPadButtonCount> buttonLists;
    std::array<std::int32_t, 4> remap{0, -1, -1, -1};
    std::array<std::uint32_t, 11> mouseMasks{};
};

// Merges keyboard, mouse, XInput and DirectInput into four rows of 25 logical buttons.
// Update thread (start-up calls run on the main thread before the workers exist).
class UnifiedPad {
public:
    static constexpr int kRowCount = 4;
    // Buttons that may choose the primary pad: every button but back and the stick directions.
    static constexpr std::uint32_t kPrimaryPadBits = 0x17FFF;

    static constexpr std::int32_t kModeXInput = 0;
    static constexpr std::int32_t kModeDirectInput = 1;
    static constexpr std::int32_t kModeNoPad = 2;

    static constexpr std::int32_t kDeviceXbox = 0;
    static constexpr std::int32_t kDevicePlayStation = 1;
    static constexpr std::int32_t kDeviceKeyboardMouse = 2;

    // 0 XInput, 1 DirectInput, 2 no pad; from "\Default.ini", then followed by update().
    static std::int32_t padMode;
    // Glyph family of the last input on row 0.
    static std::int32_t lastDeviceKind;

    static UnifiedPad* getInstance();
    UnifiedPad(const UnifiedPad&) = delete;
    UnifiedPad& operator=(const UnifiedPad&) = delete;

    virtual ~UnifiedPad();
    virtual const char* getClassName() const;

    void loadSettings();
    void clearBindings();
    void addKeyBinding(std::int32_t row, std::uint8_t key);
    void addButtonBinding(std::int32_t row, std::uint32_t mask);

    void update();
    void mapDevices();
    void advanceRow(int row, std::uint32_t bits);
    void choosePrimaryPad();

    std::uint32_t keyBits() const;
    std::uint32_t mouseBits() const;
    std::uint32_t padBits(std::uint32_t held) const;
    float mixAxis(const PadSlot& slot, std::uint32_t first, std::uint32_t second) const;

    void setVibration(std::int32_t pad, float strength, float duration);
    void stopVibration(std::int32_t pad);

    // 0 Xbox-style, 1 PlayStation layout, -1 keyboard or mouse.
    static std::int32_t getLastDeviceKind();

    // The row read for a logical pad: remap[pad] when chosen, else pad itself; -1 for a pad outside 0-3.
    int rowOf(std::int32_t pad) const;
    // A pad outside 0-3 reads as a row with nothing held.
    const UnifiedPadRow& getRow(std::int32_t pad) const;

    UnifiedPadState& state();
    const UnifiedPadState& state() const;

    static void resetForTesting();
    // Test-only: where advanceRow takes the frame step from (nullptr: the display hardware's).
    using FrameStepSource = float (*)();
    static void setFrameStepSourceForTesting(FrameStepSource source);

private:
    friend class Xellib::Singleton<UnifiedPad>;
    UnifiedPad();
    PadSlot* vibrationTarget(std::int32_t pad) const;
    std::unique_ptr<UnifiedPadState> _state;
};

} // namespace Xellib
