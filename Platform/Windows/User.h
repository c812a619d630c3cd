#pragma once
// Window classes, window records and the message queue of the headless Windows stand-in.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <windows.h>
#else

#include <string>
#include <type_traits>

#include "Platform/Windows/WinTypes.h"

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
// Sends WM_CREATE before returning; -1 from the procedure cancels the window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL IsWindow(HWND window);

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Both limits 0 take every message; minimum above maximum takes the two ends (>= minimum or <= maximum).
BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtrA(HWND window, int index);

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

// Answered by the policy of Platform/Windows/Testing.h (headless default: yes / OK).
int MessageBoxW(HWND window, LPCWSTR text, LPCWSTR caption, UINT type);

namespace Platform::Windows {

// A live window as the stand-ins keep it; other Windows stand-ins (metrics, cursor) work on it.
struct WindowRecord {
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0; // outer size
    int height = 0;
    HINSTANCE instance = nullptr;
    WNDPROC procedure = nullptr;
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    LONG_PTR userData = 0;
    bool visible = false;
};

// Runs fn on the record of a live window under the registry lock; false when the window is unknown.
// fn must not call back into the window functions.
template <class Fn> bool withWindow(HWND window, Fn&& fn);

// Marks the window gone (after its WM_DESTROY); later calls on it fail and its messages are dropped.
void forgetWindow(HWND window);

namespace detail {
bool withWindowImpl(HWND window, void (*thunk)(void*, WindowRecord&), void* context);
}

template <class Fn> bool withWindow(HWND window, Fn&& fn) {
    return detail::withWindowImpl(
        window, [](void* c, WindowRecord& r) { (*static_cast<std::remove_reference_t<Fn>*>(c))(r); }, &fn);
}

} // namespace Platform::Windows

#endif // _WIN32
