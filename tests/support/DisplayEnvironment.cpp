#include "tests/support/DisplayEnvironment.h"

#include <algorithm>

#include "Platform/D3D11/Testing.h"
#include "Platform/Windows/CursorTesting.h"
#include "Platform/Windows/Testing.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace TestSupport {

void declareDisplaySettings(const DisplaySettings& s) {
    Xellib::Config::resetForTesting();
    Xellib::Config::declare("System", "WindowMode", 0, {0, 1, 2});
    Xellib::Config::declare("System", "WindowWidth", 1920,
                            {640, 854, 960, 1024, 1280, 1440, 1600, 1920, 2560, 3840});
    Xellib::Config::declare("System", "WindowHeight", 1080,
                            {360, 480, 540, 576, 720, 810, 900, 1080, 1440, 2160});
    Xellib::Config::declare("System", "VSync", 1, {0, 1});
    Xellib::Config::declare("System", "FPS", 60, {30, 60});
    Xellib::Config::set("System", "WindowMode", s.windowMode);
    Xellib::Config::set("System", "WindowWidth", s.windowWidth);
    Xellib::Config::set("System", "WindowHeight", s.windowHeight);
    Xellib::Config::set("System", "VSync", s.vsync);
    Xellib::Config::set("System", "FPS", s.fps);
}

DisplayEnvironment::DisplayEnvironment(const DisplaySettings& settings) {
    Platform::Windows::Testing::resetUser();
    Platform::Windows::Testing::resetKernel();
    Platform::Windows::Testing::resetCursor();
    Platform::D3D11::Testing::reset();
    Platform::Windows::Testing::setPerformanceCounterSource([this] { return _now; });
    Platform::Windows::Testing::setWaitHook([this](std::int64_t count) { _now = std::max(_now, count); });
    declareDisplaySettings(settings);
    Xellib::Memory::reset();
    Xellib::WmMouse::resetForTesting();
    Xellib::Dx11Window::resetForTesting();
    Xellib::Hardware::resetForTesting();
}

DisplayEnvironment::~DisplayEnvironment() {
    // Gives the allocator blocks back before the registry forgets them.
    Xellib::Hardware::getInstance()->getSwapChain()->shutdown();
    Xellib::Hardware::resetForTesting();
    Xellib::Dx11Window::resetForTesting();
    Platform::Windows::Testing::resetUser();
    Platform::Windows::Testing::resetKernel();
    Platform::D3D11::Testing::reset();
    Xellib::Config::resetForTesting();
}

} // namespace TestSupport
