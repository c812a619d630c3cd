#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// Mouse button bits; a modified press sets only its modified bit, Ctrl wins over Shift.
inline constexpr std::uint32_t kMouseLeft = 0x1;
inline constexpr std::uint32_t kMouseRight = 0x2;
inline constexpr std::uint32_t kMouseMiddle = 0x4;
inline constexpr std::uint32_t kMouseCtrlLeft = 0x8;
inline constexpr std::uint32_t kMouseCtrlRight = 0x10;
inline constexpr std::uint32_t kMouseCtrlMiddle = 0x20;
inline constexpr std::uint32_t kMouseShiftLeft = 0x40;
inline constexpr std::uint32_t kMouseShiftRight = 0x80;
inline constexpr std::uint32_t kMouseShiftMiddle = 0x100;
inline constexpr int kMouseButtonCount = 9;

struct MouseRecord {
    float x = 0.0f;
    float y = 0.0f;
    std::uint64_t time = 0; // steady clock, nanoseconds
    std::uint8_t positionIsClient = 0;
};

// Screen rectangle the cursor is confined to (the Windows RECT layout).
struct MouseClipRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct WmMouseState {
    // Raw message part: main thread (window procedure).
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t wheel = 0;
    std::uint8_t positionIsClient = 0;
    std::uint8_t shift = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    std::uint8_t middle = 0;
    std::uint8_t leftDouble = 0;
    std::uint8_t rightDouble = 0;
    std::uint8_t middleDouble = 0;

    // Frame part: Update thread.
    MouseRecord current;
    MouseRecord previous;
    std::array<MouseRecord, kMouseButtonCount> presses{};
    std::uint32_t held = 0;
    std::uint32_t pressed = 0;
    std::uint32_t released = 0;
    std::uint32_t doubleClicked = 0;
    std::uint32_t previousHeld = 0;
    std::int32_t frameWheel = 0;

    // Control part: main thread.
    std::uint8_t active = 1;
    std::uint8_t ignoreMessagePositions = 0;
    std::uint8_t clipping = 0;
    MouseClipRect clipRect;
};

// Window-message mouse. The window procedure feeds it on the main thread before each update phase;
// update() runs on the Update thread, so the two never overlap.
class WmMouse {
public:
    static WmMouse* getInstance();
    WmMouse(const WmMouse&) = delete;
    WmMouse& operator=(const WmMouse&) = delete;

    virtual ~WmMouse();
    virtual const char* getClassName() const;

    void onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    void activate();
    void deactivate();
    void updateClipRect(std::uint32_t message);
    void clipCursor(bool on);
    void update();

    // Current frame position as recorded (client or screen); returns its positionIsClient.
    std::uint8_t getCursorPosition(float& x, float& y) const;
    // Current minus previous position, both in client coordinates.
    void getMoveDelta(float& dx, float& dy) const;

    WmMouseState& state();
    const WmMouseState& state() const;

    static void resetForTesting();

private:
    friend class Xellib::Singleton<WmMouse>;
    WmMouse();
    std::unique_ptr<WmMouseState> _state;
};

// Menu queries; the button index is a mouse button bit number 0-8.
void MouseButtonPosition(const std::int32_t& button, float& x, float& y);
void MousePressPosition(const std::int32_t& button, float& x, float& y);
void MouseCursorPosition(float& x, float& y);
void MouseMoveDelta(float& dx, float& dy);

} // namespace Xellib
