#include "Game/Main/WinMain.h"
#include "Platform/Windows/Kernel.h"

#include <cstdio>
#include <exception>

int main() {
    char commandLine[] = "";
    try {
        return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    } catch (const std::exception& error) {
        // Start-up failures (no window class, no device) end the process with their reason.
        std::fprintf(stderr, "sabrelune: %s\n", error.what());
        return 1;
    }
}
