#pragma once
// The cursor of the headless Windows stand-in: one screen position, an optional confinement rectangle
// and the display counter. Client coordinates come from the window records and their styles.

#ifdef _WIN32
// The real interface; what follows stands in for it elsewhere.
#include <windows.h>
#else

#include "Platform/Windows/WinTypes.h"

// nullptr releases the confinement.
BOOL ClipCursor(const RECT* rect);
BOOL GetCursorPos(LPPOINT point);
BOOL ScreenToClient(HWND window, LPPOINT point);
BOOL ClientToScreen(HWND window, LPPOINT point);
BOOL GetClientRect(HWND window, LPRECT rect);
// Returns the new display counter; the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);

#endif // _WIN32
