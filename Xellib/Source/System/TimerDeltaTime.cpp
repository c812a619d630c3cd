#include "Xellib/Source/System/TimerDeltaTime.h"

#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/Singleton.h"
#include "Xellib/Source/System/SwapChainVideo.h"

#include <atomic>

namespace {

std::atomic<float (*)()> g_testSource{nullptr};

const Xellib::SingletonResetRegistration g_resetTimerDeltaTime([] {
    g_testSource.store(nullptr, std::memory_order_relaxed);
});

} // namespace

float GetTimerDeltaTime() {
    if (float (*source)() = g_testSource.load(std::memory_order_relaxed)) {
        return source();
    }
    const Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    if (chain == nullptr || !chain->hasFocus() || Xellib::overlayState()) {
        return 0.0f;
    }
    return chain->getFrameStep();
}

void setTimerDeltaTimeSourceForTesting(float (*source)()) {
    g_testSource.store(source, std::memory_order_relaxed);
}
