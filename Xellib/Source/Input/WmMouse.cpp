#include "Xellib/Source/Input/WmMouse.h"

#include <cmath>

#include "Platform/Windows/Cursor.h"
#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/WinTypes.h"
#include "Xellib/Source/System/Clock.h"
#include "Xellib/Source/System/Dx11Window.h"

namespace Xellib {

namespace {

// Keeps the caption reachable while the cursor is confined to a captioned window.
constexpr LONG kCaptionAllowance = 30;

bool windowedWithCaption() {
    return Dx11Window::getInstance()->getMode() == 0;
}
HWND mouseGameWindow() {
    return Dx11Window::getInstance()->getWindowHandle();
}

std::uint64_t steadyNanoseconds() {
    const auto c = static_cast<std::uint64_t>(Clock::counter());
    const auto f = static_cast<std::uint64_t>(Clock::frequency());
    if (f == 0)
        return 0;
    return c / f * 1000000000ull + c % f * 1000000000ull / f;
}

std::uint32_t buttonMask(const WmMouseState& s, std::uint8_t left, std::uint8_t right, std::uint8_t middle) {
    auto pick = [&](std::uint8_t down, std::uint32_t plain, std::uint32_t ctrl, std::uint32_t shift) {
        if (down == 0)
            return 0u;
        if (s.ctrl != 0)
            return ctrl;
        return s.shift != 0 ? shift : plain;
    };
    return pick(left, kMouseLeft, kMouseCtrlLeft, kMouseShiftLeft) |
           pick(right, kMouseRight, kMouseCtrlRight, kMouseShiftRight) |
           pick(middle, kMouseMiddle, kMouseCtrlMiddle, kMouseShiftMiddle);
}

void applyClip(const MouseClipRect& clip) {
    if (clip.top == clip.bottom && clip.left == clip.right)
        return;
    RECT rect{clip.left, clip.top, clip.right, clip.bottom};
    if (windowedWithCaption())
        rect.top -= kCaptionAllowance;
    ClipCursor(&rect);
}

// A recorded position in client coordinates; screen positions go through ScreenToClient.
void toClient(const MouseRecord& record, float& x, float& y) {
    x = record.x;
    y = record.y;
    if (record.positionIsClient != 0)
        return;
    POINT point{static_cast<LONG>(std::trunc(record.x)), static_cast<LONG>(std::trunc(record.y))};
    if (ScreenToClient(mouseGameWindow(), &point)) {
        x = static_cast<float>(point.x);
        y = static_cast<float>(point.y);
    }
}

bool validMouseButton(std::int32_t button) {
    return button >= 0 && button < kMouseButtonCount;
}

} // namespace

WmMouse::WmMouse() : _state(std::make_unique<WmMouseState>()) {}

WmMouse::~WmMouse() = default;

WmMouse* WmMouse::getInstance() {
    return &Singleton<WmMouse>::instance();
}

void WmMouse::resetForTesting() {
    Singleton<WmMouse>::resetForTesting();
}

const char* WmMouse::getClassName() const {
    return "WmMouse";
}

WmMouseState& WmMouse::state() {
    return *_state;
}
const WmMouseState& WmMouse::state() const {
    return *_state;
}

void WmMouse::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    WmMouseState& s = *_state;
    if (s.active == 0)
        return;
    const bool clientMessage = message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
    const bool nonClientMessage = message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK;
    if (!clientMessage && !nonClientMessage)
        return;

    switch (message) {
    case WM_MOUSEMOVE:
        s.positionIsClient = 1;
        break;
    case WM_NCMOUSEMOVE:
        s.positionIsClient = 0;
        break;
    case WM_LBUTTONDOWN:
        s.left = 1;
        break;
    case WM_RBUTTONDOWN:
        s.right = 1;
        break;
    case WM_MBUTTONDOWN:
        s.middle = 1;
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        s.left = 0;
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        s.right = 0;
        break;
    case WM_MBUTTONUP:
    case WM_NCMBUTTONUP:
        s.middle = 0;
        break;
    case WM_LBUTTONDBLCLK:
        s.leftDouble = 1;
        break;
    case WM_RBUTTONDBLCLK:
        s.rightDouble = 1;
        break;
    case WM_MBUTTONDBLCLK:
        s.middleDouble = 1;
        break;
    default:
        break;
    }

    if (message == WM_MOUSEWHEEL) {
        const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (delta != 0)
            s.wheel = delta;
    } else if (s.ignoreMessagePositions == 0) {
        // Signed halves: screen positions left of or above the primary monitor are negative.
        s.x = static_cast<float>(GET_X_LPARAM(lParam));
        s.y = static_cast<float>(GET_Y_LPARAM(lParam));
    }
    s.shift = (wParam & MK_SHIFT) != 0 ? 1 : 0;
    s.ctrl = (wParam & MK_CONTROL) != 0 ? 1 : 0;
}

void WmMouse::activate() {
    WmMouseState& s = *_state;
    s.active = 1;
    clipCursor(windowedWithCaption());
    POINT point{};
    if (GetCursorPos(&point))
        s.ignoreMessagePositions = 1;
}

void WmMouse::deactivate() {
    WmMouseState& s = *_state;
    s.active = 0;
    if (s.clipping != 0)
        ClipCursor(nullptr);
}

void WmMouse::updateClipRect(std::uint32_t message) {
    if (message != WM_CREATE && message != WM_MOVE && message != WM_SIZE)
        return;
    WmMouseState& s = *_state;
    HWND window = mouseGameWindow();
    RECT client{};
    POINT origin{0, 0};
    // During WM_CREATE the window handle may not be known yet; the clip rectangle then stays as it was.
    if (GetClientRect(window, &client) && ClientToScreen(window, &origin)) {
        s.clipRect = MouseClipRect{client.left + origin.x, client.top + origin.y, client.right + origin.x,
                                   client.bottom + origin.y};
    }
    if (s.clipping != 0 && message != WM_CREATE)
        applyClip(s.clipRect);
    clipCursor(windowedWithCaption());
}

void WmMouse::clipCursor(bool on) {
    WmMouseState& s = *_state;
    if (s.active == 0)
        return;
    s.clipping = on ? 1 : 0;
    if (on)
        applyClip(s.clipRect);
    else
        ClipCursor(nullptr);
}

void WmMouse::update() {
    WmMouseState& s = *_state;
    s.held = buttonMask(s, s.left, s.right, s.middle);
    s.doubleClicked = buttonMask(s, s.leftDouble, s.rightDouble, s.middleDouble);
    // Buttons count only while the cursor was last seen over the client area.
    if (s.positionIsClient == 0) {
        s.held = 0;
        s.doubleClicked = 0;
    }
    s.pressed = s.held & ~s.previousHeld;
    s.released = s.previousHeld & ~s.held;
    s.previousHeld = s.held;

    s.previous = s.current;
    s.current = MouseRecord{s.x, s.y, steadyNanoseconds(), s.positionIsClient};
    for (int i = 0; i < kMouseButtonCount; ++i)
        if ((s.pressed & (1u << i)) != 0)
            s.presses[i] = s.current;

    s.frameWheel = s.wheel;
    s.wheel = 0;
    s.leftDouble = s.rightDouble = s.middleDouble = 0;
    s.ignoreMessagePositions = 0;
}

std::uint8_t WmMouse::getCursorPosition(float& x, float& y) const {
    x = _state->current.x;
    y = _state->current.y;
    return _state->current.positionIsClient;
}

void WmMouse::getMoveDelta(float& dx, float& dy) const {
    float cx, cy, px, py;
    toClient(_state->current, cx, cy);
    toClient(_state->previous, px, py);
    dx = cx - px;
    dy = cy - py;
}

void MouseButtonPosition(const std::int32_t& button, float& x, float& y) {
    const WmMouseState& s = WmMouse::getInstance()->state();
    x = y = 0.0f;
    if (validMouseButton(button) && (s.pressed & (1u << button)) != 0) {
        x = s.current.x;
        y = s.current.y;
    }
}

void MousePressPosition(const std::int32_t& button, float& x, float& y) {
    const WmMouseState& s = WmMouse::getInstance()->state();
    x = y = 0.0f;
    if (validMouseButton(button) && (s.held & (1u << button)) != 0) {
        x = s.presses[button].x;
        y = s.presses[button].y;
    }
}

void MouseCursorPosition(float& x, float& y) {
    toClient(WmMouse::getInstance()->state().current, x, y);
}

void MouseMoveDelta(float& dx, float& dy) {
    WmMouse::getInstance()->getMoveDelta(dx, dy);
}

} // namespace Xellib
