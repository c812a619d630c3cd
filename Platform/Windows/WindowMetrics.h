#pragma once
// Window placement, monitor metrics and painting of the headless Windows stand-in.
// One virtual monitor of 1920x1080 at the origin; its work area leaves 40 rows for a task bar.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <windows.h>
#else

#include "Platform/Windows/WinTypes.h"

constexpr DWORD MONITORINFOF_PRIMARY = 0x00000001;
constexpr WPARAM SIZE_RESTORED = 0;

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
int GetSystemMetrics(int index);

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
// The record's cbSize must be sizeof(MONITORINFO) (40 bytes).
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);

BOOL GetWindowRect(HWND window, LPRECT rect);
LONG GetWindowLongA(HWND window, int index);
// Returns the previous value, 0 for an unknown window or index.
LONG SetWindowLongA(HWND window, int index, LONG value);
// Sends WM_MOVE (client origin) and WM_SIZE (client size) unless SWP_NOMOVE / SWP_NOSIZE.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);
// Sends WM_PAINT when part of the window waits to be painted.
BOOL UpdateWindow(HWND window);
// Sends WM_DESTROY and WM_NCDESTROY, then forgets the window.
BOOL DestroyWindow(HWND window);

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

#endif // _WIN32
