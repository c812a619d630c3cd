#include "Game/Main/InputPlayback.h"
#include "Game/Main/WinMain.h"
#ifndef _WIN32
#include "Platform/D3D11/ContextRecords.h"
#endif
#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/DevTool/DebugLog.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>

int main() {
    // Every refusal and take-out of damaged data is the user's to see, one line each on the standard error.
    Xellib::DebugLog::getInstance().sendErrorsTo(std::cerr);
    char commandLine[] = "";
    std::unique_ptr<InputPlayback> playback;
    try {
        playback = InputPlaybackFromEnvironment();
    } catch (const InputScriptError& error) {
        // A scripted run without its script would only idle at the title.
        std::fprintf(stderr, "sabrelune: input script %s: %s\n", std::getenv("SABRELUNE_INPUT"),
                     error.what());
        return 1;
    }
    if (playback) {
        std::printf("Playing the input script %s (its last row at frame %d).\n",
                    std::getenv("SABRELUNE_INPUT"), playback->Script().lastFrame());
        std::fflush(stdout);
        playback->Install();
    }
#ifndef _WIN32
    // Nothing in the program reads the stand-in device's records of its calls.
    Platform::D3D11::setContextsRecord(false);
#endif
    try {
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    } catch (const std::exception& error) {
        // Start-up failures (no window class, no device) end the process with their reason.
        std::fprintf(stderr, "sabrelune: %s\n", error.what());
        return 1;
    }
}
