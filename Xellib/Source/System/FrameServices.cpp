#include "Xellib/Source/System/FrameServices.h"

#include "Platform/Windows/Kernel.h"
#include "Platform/Windows/User.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Clock.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Graphics.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/SwapChainVideo.h"

namespace Xellib {

namespace {

void pumpMessage(std::uint32_t filterMin, std::uint32_t filterMax) {
    MSG message{};
    if (PeekMessageA(&message, nullptr, filterMin, filterMax, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

SwapChainVideo* swapChain() {
    return Hardware::getInstance()->getSwapChain();
}

} // namespace

const FrameServices& FrameServices::platform() {
    static const FrameServices services{
        .counter = Clock::counter,
        .frequency = Clock::frequency,
        .sleep = Clock::sleep,
        .beginTimerPeriod = [](std::uint32_t milliseconds) { timeBeginPeriod(milliseconds); },
        .endTimerPeriod = [](std::uint32_t milliseconds) { timeEndPeriod(milliseconds); },
        .startGraphics = ::Xellib::startGraphics,
        .stopGraphics = ::Xellib::stopGraphics,
        .beginDraw = ::Xellib::beginDraw,
        .endDraw = ::Xellib::endDraw,
        .pumpMessage = ::Xellib::pumpMessage,
        .hasFocus =
            [] {
                const SwapChainVideo* chain = swapChain();
                return chain != nullptr && chain->hasFocus();
            },
        .overlayShown = overlayState,
        .quitRequested =
            [] {
                Hardware::getInstance();
                return Hardware::isQuitRequested();
            },
        .hasSwapChain = [] { return swapChain() != nullptr; },
        .flip = [] { swapChain()->flip(); },
        .frameStep = [] { return swapChain()->getFrameStep(); },
        .updateMouse = [] { WmMouse::getInstance()->update(); },
        .updatePads = [] { UnifiedPad::getInstance()->update(); },
        .updatePostEffects = [](float step) { PostEffectManager::getInstance()->update(step); },
    };
    return services;
}

// Here rather than beside the driver, so that only the program pulls the real
// services in.
FrameworkAsync::FrameworkAsync() : FrameworkAsync(FrameServices::platform()) {}

} // namespace Xellib
