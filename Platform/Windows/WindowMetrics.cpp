#include "Platform/Windows/WindowMetrics.h"

#include <mutex>
#include <unordered_set>

#include "Platform/Windows/User.h"

namespace {

constexpr LONG kMonitorWidth = 1920;
constexpr LONG kMonitorHeight = 1080;
constexpr LONG kTaskBarHeight = 40;
constexpr LONG kCaptionHeight = 23;
constexpr LONG kMenuHeight = 20;

// Any non-null value names the one monitor; nothing dereferences it.
HMONITOR primaryMonitor() {
    return reinterpret_cast<HMONITOR>(std::uintptr_t{0x10001});
}
HDC paintContext() {
    return reinterpret_cast<HDC>(std::uintptr_t{0x20001});
}

std::mutex& paintMutex() {
    static std::mutex mutex;
    return mutex;
}
// Windows with a part waiting to be painted.
std::unordered_set<HWND>& invalidWindows() {
    static std::unordered_set<HWND> windows;
    return windows;
}

void invalidate(HWND window) {
    std::lock_guard lock(paintMutex());
    invalidWindows().insert(window);
}

bool validate(HWND window) {
    std::lock_guard lock(paintMutex());
    return invalidWindows().erase(window) != 0;
}

bool monitorContains(const POINT& p) {
    return p.x >= 0 && p.y >= 0 && p.x < kMonitorWidth && p.y < kMonitorHeight;
}

RECT frameInsets(DWORD style, bool menu) {
    RECT r{0, 0, 0, 0};
    AdjustWindowRect(&r, style, menu ? TRUE : FALSE);
    return r;
}

} // namespace

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    if (rect == nullptr) {
        return FALSE;
    }
    LONG frame = 0;
    if ((style & WS_THICKFRAME) != 0) {
        frame = 8;
    } else if ((style & WS_DLGFRAME) != 0) {
        frame = 3;
    } else if ((style & WS_BORDER) != 0) {
        frame = 1;
    }
    rect->left -= frame;
    rect->right += frame;
    rect->top -= frame;
    rect->bottom += frame;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        rect->top -= kCaptionHeight;
    }
    if (menu) {
        rect->top -= kMenuHeight;
    }
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return kMonitorWidth;
    case SM_CYSCREEN:
        return kMonitorHeight;
    default:
        return 0;
    }
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    if (monitorContains(point) || flags != MONITOR_DEFAULTTONULL) {
        return primaryMonitor();
    }
    return nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    RECT r{};
    if (!GetWindowRect(window, &r)) {
        return flags != MONITOR_DEFAULTTONULL ? primaryMonitor() : nullptr;
    }
    const bool overlaps = r.left < kMonitorWidth && r.top < kMonitorHeight && r.right > 0 && r.bottom > 0;
    return overlaps || flags != MONITOR_DEFAULTTONULL ? primaryMonitor() : nullptr;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    if (monitor != primaryMonitor() || info == nullptr || info->cbSize != sizeof(MONITORINFO)) {
        return FALSE;
    }
    info->rcMonitor = RECT{0, 0, kMonitorWidth, kMonitorHeight};
    info->rcWork = RECT{0, 0, kMonitorWidth, kMonitorHeight - kTaskBarHeight};
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (rect == nullptr) {
        return FALSE;
    }
    return Platform::Windows::withWindow(window,
                                         [&](Platform::Windows::WindowRecord& r) {
                                             *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
                                         })
               ? TRUE
               : FALSE;
}

LONG GetWindowLongA(HWND window, int index) {
    LONG value = 0;
    Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        if (index == GWL_STYLE) {
            value = static_cast<LONG>(r.style);
        } else if (index == GWL_EXSTYLE) {
            value = static_cast<LONG>(r.exStyle);
        }
    });
    return value;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    LONG previous = 0;
    Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        if (index == GWL_STYLE) {
            previous = static_cast<LONG>(r.style);
            r.style = static_cast<DWORD>(value);
            r.visible = (r.style & WS_VISIBLE) != 0;
        } else if (index == GWL_EXSTYLE) {
            previous = static_cast<LONG>(r.exStyle);
            r.exStyle = static_cast<DWORD>(value);
        }
    });
    return previous;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    DWORD style = 0;
    bool menu = false;
    RECT outer{};
    const bool known = Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        if ((flags & SWP_NOMOVE) == 0) {
            r.x = x;
            r.y = y;
        }
        if ((flags & SWP_NOSIZE) == 0) {
            r.width = width < 0 ? 0 : width;
            r.height = height < 0 ? 0 : height;
        }
        if ((flags & SWP_SHOWWINDOW) != 0) {
            r.visible = true;
            r.style |= WS_VISIBLE;
        }
        style = r.style;
        menu = r.menu != nullptr;
        outer = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    });
    if (!known) {
        return FALSE;
    }
    // Messages go out after the record lock is released: the procedure may call back in.
    const RECT insets = frameInsets(style, menu);
    const LONG clientLeft = outer.left - insets.left;
    const LONG clientTop = outer.top - insets.top;
    const LONG clientWidth = (outer.right - insets.right) - clientLeft;
    const LONG clientHeight = (outer.bottom - insets.bottom) - clientTop;
    if ((flags & SWP_NOMOVE) == 0) {
        SendMessageA(window, WM_MOVE, 0,
                     MAKELPARAM(static_cast<WORD>(clientLeft), static_cast<WORD>(clientTop)));
    }
    if ((flags & SWP_NOSIZE) == 0) {
        invalidate(window);
        SendMessageA(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(clientWidth < 0 ? 0 : clientWidth),
                                static_cast<WORD>(clientHeight < 0 ? 0 : clientHeight)));
    }
    return TRUE;
}

BOOL ShowWindow(HWND window, int command) {
    bool wasVisible = false;
    bool nowVisible = false;
    const bool known = Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        wasVisible = r.visible;
        r.visible = command != SW_HIDE;
        if (r.visible) {
            r.style |= WS_VISIBLE;
        } else {
            r.style &= ~WS_VISIBLE;
        }
        nowVisible = r.visible;
    });
    if (!known) {
        return FALSE;
    }
    if (wasVisible != nowVisible) {
        if (nowVisible) {
            invalidate(window);
        }
        SendMessageA(window, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    bool pending = false;
    {
        std::lock_guard lock(paintMutex());
        pending = invalidWindows().count(window) != 0;
    }
    if (pending) {
        SendMessageA(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL DestroyWindow(HWND window) {
    if (!IsWindow(window)) {
        return FALSE;
    }
    SendMessageA(window, WM_DESTROY, 0, 0);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    validate(window);
    Platform::Windows::forgetWindow(window);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (paint == nullptr || !IsWindow(window)) {
        return nullptr;
    }
    RECT outer{};
    DWORD style = 0;
    bool menu = false;
    Platform::Windows::withWindow(window, [&](Platform::Windows::WindowRecord& r) {
        outer = RECT{0, 0, r.width, r.height};
        style = r.style;
        menu = r.menu != nullptr;
    });
    const RECT insets = frameInsets(style, menu);
    *paint = PAINTSTRUCT{};
    paint->hdc = paintContext();
    paint->rcPaint =
        RECT{0, 0, (outer.right - insets.right) + insets.left, (outer.bottom - insets.bottom) + insets.top};
    validate(window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    return paint != nullptr ? TRUE : FALSE;
}
