#pragma once
// Test controls of the Windows stand-in.
//
// Headless close: the first top-level window gets WM_CLOSE posted once when SIGINT or SIGTERM
// arrives, or when the frame limit is reached. Frames are counted by the message pump: every
// PeekMessageA call that removes messages with no window filter and the range (0x103, 0) -- the
// first of the frame driver's two pumps -- counts one frame. The limit comes from the environment
// variable SABRELUNE_MAX_FRAMES (read once, at the first pump) unless a test sets it here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Windows/WinTypes.h"

namespace Platform::Windows::Testing {

struct MessageBoxCall {
    HWND window;
    std::wstring text;
    std::wstring caption;
    UINT type;
};

// Policy answering MessageBoxW; nullptr restores the default (IDYES for yes/no boxes, else IDOK).
void setMessageBoxPolicy(std::function<int(const MessageBoxCall&)> policy);
std::vector<MessageBoxCall> messageBoxCalls();

// Limit of frames before WM_CLOSE is posted; 0 = none. Overrides the environment.
void setMaxFrames(std::int64_t frames);
std::int64_t framesCounted();
// Behaves as if SIGINT had arrived.
void simulateCloseSignal();

std::size_t pendingMessageCount();
// Drops every window, class and queued message, the frame count and limit, the close signal and the box
// policy.
void resetUser();

// Replaceable time: QueryPerformanceCounter answers source() (ticks of 1 ns) and Sleep calls sleeper.
void setPerformanceCounterSource(std::function<std::int64_t()> source);
void setSleepHook(std::function<void(DWORD)> sleeper);
// Called by waitForPerformanceCounter with the count to wait for, in place of a real wait.
void setWaitHook(std::function<void(std::int64_t)> waiter);
// Number of timeBeginPeriod calls not yet matched by timeEndPeriod.
int activeTimerPeriods();
void resetKernel();

} // namespace Platform::Windows::Testing
