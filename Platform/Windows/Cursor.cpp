#include "Platform/Windows/Cursor.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "Platform/Windows/CursorTesting.h"
#include "Platform/Windows/User.h"
#include "Platform/Windows/WindowMetrics.h"

namespace {

struct CursorState {
    std::mutex mutex;
    POINT position{960, 540};
    std::optional<RECT> clip;
    int clipCalls = 0;
    int displayCount = 0;
    bool failGetPos = false;
};

CursorState& cursor() {
    static CursorState state;
    return state;
}

void confine(CursorState& c) {
    if (!c.clip)
        return;
    // The right and bottom edges are outside the rectangle.
    c.position.x = std::clamp(c.position.x, c.clip->left, std::max(c.clip->left, c.clip->right - 1));
    c.position.y = std::clamp(c.position.y, c.clip->top, std::max(c.clip->top, c.clip->bottom - 1));
}

struct ClientArea {
    LONG originX;
    LONG originY;
    LONG width;
    LONG height;
};

std::optional<ClientArea> clientArea(HWND window) {
    int x = 0, y = 0, width = 0, height = 0;
    DWORD style = 0;
    bool known = Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        x = r.x;
        y = r.y;
        width = r.width;
        height = r.height;
        style = r.style;
    });
    if (!known)
        return std::nullopt;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRect(&frame, style, FALSE);
    const LONG clientWidth = std::max<LONG>(0, width - (frame.right - frame.left));
    const LONG clientHeight = std::max<LONG>(0, height - (frame.bottom - frame.top));
    return ClientArea{x - frame.left, y - frame.top, clientWidth, clientHeight};
}

BOOL moveByClientOrigin(HWND window, LPPOINT point, LONG sign) {
    if (point == nullptr)
        return FALSE;
    auto area = clientArea(window);
    if (!area)
        return FALSE;
    point->x += sign * area->originX;
    point->y += sign * area->originY;
    return TRUE;
}

} // namespace

BOOL ClipCursor(const RECT* rect) {
    std::lock_guard lock(cursor().mutex);
    CursorState& c = cursor();
    ++c.clipCalls;
    if (rect == nullptr) {
        c.clip.reset();
    } else {
        c.clip = *rect;
        confine(c);
    }
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    std::lock_guard lock(cursor().mutex);
    if (point == nullptr || cursor().failGetPos)
        return FALSE;
    *point = cursor().position;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    return moveByClientOrigin(window, point, -1);
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    return moveByClientOrigin(window, point, 1);
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    if (rect == nullptr)
        return FALSE;
    auto area = clientArea(window);
    if (!area)
        return FALSE;
    *rect = RECT{0, 0, area->width, area->height};
    return TRUE;
}

int ShowCursor(BOOL show) {
    std::lock_guard lock(cursor().mutex);
    return show ? ++cursor().displayCount : --cursor().displayCount;
}

namespace Platform::Windows::Testing {

void setCursorPosition(int x, int y) {
    std::lock_guard lock(cursor().mutex);
    cursor().position = POINT{x, y};
    confine(cursor());
}

POINT cursorPosition() {
    std::lock_guard lock(cursor().mutex);
    return cursor().position;
}

std::optional<RECT> cursorClip() {
    std::lock_guard lock(cursor().mutex);
    return cursor().clip;
}

int clipCursorCalls() {
    std::lock_guard lock(cursor().mutex);
    return cursor().clipCalls;
}

int cursorDisplayCount() {
    std::lock_guard lock(cursor().mutex);
    return cursor().displayCount;
}

void failGetCursorPos(bool fail) {
    std::lock_guard lock(cursor().mutex);
    cursor().failGetPos = fail;
}

void resetCursor() {
    std::lock_guard lock(cursor().mutex);
    CursorState& c = cursor();
    c.position = POINT{960, 540};
    c.clip.reset();
    c.clipCalls = 0;
    c.displayCount = 0;
    c.failGetPos = false;
}

} // namespace Platform::Windows::Testing
