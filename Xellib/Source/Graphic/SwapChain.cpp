/*
 * Gives SwapChain do-nothing defaults and holds the program's one current swap chain. The base
 * returns null objects, a zero size and a sync interval of 1, so callers must check what they get
 * until a derived class overrides them. getCurrentSwapChain reads the shared pointer, and
 * setCurrentSwapChain replaces it after handing over from the old chain to the new.
 */
#include "Xellib/Source/Graphic/SwapChain.h"

#include <atomic>

namespace Xellib {

namespace {
std::atomic<SwapChain*> g_current{nullptr};
}

SwapChain::~SwapChain() = default;
const char* SwapChain::getClassName() const {
    return "SwapChain";
}
void SwapChain::setup(std::uint32_t, std::uint32_t, std::uint32_t, HWND__*) {}
void SwapChain::release() {}
void SwapChain::create(IncrementAllocator*, IncrementAllocator*) {}
void SwapChain::beginFrame() {}
void SwapChain::endFrame() {}
void SwapChain::present() {}
void SwapChain::deactivate() {}
void SwapChain::activate() {}
void SwapChain::resize(std::uint32_t, std::uint32_t) {}
ID3D11Device* SwapChain::getDevice() const {
    return nullptr;
}
ID3D11DeviceContext* SwapChain::getContext() const {
    return nullptr;
}
IDXGISwapChain* SwapChain::getSwapChain() const {
    return nullptr;
}
FrameBufferPair* SwapChain::getFrameBuffers() const {
    return nullptr;
}
DepthTarget* SwapChain::getDepthTarget() const {
    return nullptr;
}
SwapChain::Size SwapChain::getSize() const {
    return {};
}
void SwapChain::setSyncInterval(std::uint32_t) {}
std::uint32_t SwapChain::getSyncInterval() const {
    return 1;
}

SwapChain* getCurrentSwapChain() {
    return g_current.load(std::memory_order_acquire);
}

// Null uninstalls: the previous chain is deactivated and nothing is activated. Neither chain is
// deleted here.
void setCurrentSwapChain(SwapChain* swapChain) {
    // Every install hands over, even the first one and a repeated one of the same swap chain.
    SwapChain* previous = g_current.load(std::memory_order_acquire);
    if (previous != nullptr) {
        previous->deactivate();
    }
    if (swapChain != nullptr) {
        swapChain->activate();
    }
    // Stored last, so getCurrentSwapChain still returns the previous chain while deactivate and
    // activate run.
    g_current.store(swapChain, std::memory_order_release);
}

} // namespace Xellib
