#include "Game/Main/CloseRequests.h"

#include "Platform/Windows/User.h"
#include "Xellib/Source/System/Hardware.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace CloseRequests {

#ifdef _WIN32

namespace {

std::atomic<bool> g_closeAsked{false};
std::int64_t g_maxFrames = 0;
std::int64_t g_frames = 0;
bool g_frameClosePosted = false;
bool g_askedClosePosted = false;

// Runs on a thread of its own: the main loop posts the close at its next frame.
BOOL WINAPI onConsoleClose(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        g_closeAsked.store(true);
        return TRUE;
    }
    return FALSE;
}

} // namespace

void Install() {
    if (const char* env = std::getenv("SABRELUNE_MAX_FRAMES"))
        g_maxFrames = std::atoll(env);
    SetConsoleCtrlHandler(onConsoleClose, TRUE);
}

void AfterFrame(HWND__* window) {
    ++g_frames;
    if (window == nullptr)
        return;
    if (g_maxFrames > 0 && g_frames >= g_maxFrames && !g_frameClosePosted) {
        g_frameClosePosted = true;
        // The run ends by its limit, not by the game: say so, once.
        std::printf("Frame limit of %lld frames reached: closing the window.\n",
                    static_cast<long long>(g_maxFrames));
        std::fflush(stdout);
        Xellib::Hardware::confirmClosesFromNowOn();
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    if (g_closeAsked.load() && !g_askedClosePosted) {
        g_askedClosePosted = true;
        Xellib::Hardware::confirmClosesFromNowOn();
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

#else

void Install() {}

void AfterFrame(HWND__*) {}

#endif

} // namespace CloseRequests
