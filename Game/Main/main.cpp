#include "Game/Main/WinMain.h"
#include "Platform/Windows/Kernel.h"

int main() {
    char commandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
}
