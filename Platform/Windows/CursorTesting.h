#pragma once
// Test controls of the cursor stand-in.

#include <optional>

#include "Platform/Windows/WinTypes.h"

namespace Platform::Windows::Testing {

// Moves the cursor as the user would; it stays inside the confinement when one is set.
void setCursorPosition(int x, int y);
POINT cursorPosition();
// The confinement in force, if any, and how often ClipCursor was called.
std::optional<RECT> cursorClip();
int clipCursorCalls();
int cursorDisplayCount();
void failGetCursorPos(bool fail);
void resetCursor();

} // namespace Platform::Windows::Testing
