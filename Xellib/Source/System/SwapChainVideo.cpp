#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Platform/D3D11/D3D11.h"
#include "Platform/Windows/Kernel.h"
#include "Xellib/Source/Graphic/FrameBufferPair.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Clock.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/Dx11Window.h"
#include "Xellib/Source/System/FrameCapture.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/IncrementAllocator.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

struct SwapChainVideo::DeviceBlock {
    FrameBufferPair* frameBuffers = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGISwapChain* swapChain = nullptr;
    std::uint32_t driverType = 0;
    std::uint32_t featureLevel = 0;
    DXGI_SWAP_CHAIN_DESC description{};
    std::uint32_t bufferCount = 0;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    HWND window = nullptr;
    std::uint32_t syncInterval = 1;
};

struct SwapChainVideo::Memory {
    IncrementAllocator cpuAllocator;
    IncrementAllocator gpuAllocator;
    void* cpuBlock = nullptr;
    void* gpuBlock = nullptr;
};

namespace {

constexpr std::uint64_t kBlockSize = 4096;
constexpr const char* kMemorySource = "System\\Hardware";
constexpr const char* kMemoryFunction = "Xellib::Hardware::Impl::initialize";

std::int64_t nowNanoseconds() {
    const std::int64_t c = Clock::counter();
    const std::int64_t f = Clock::frequency();
    if (f <= 0) {
        return 0;
    }
    return c / f * 1000000000 + (c % f) * 1000000000 / f;
}

std::int32_t readSetting(const char* key, std::int32_t fallback) {
    std::int32_t value = fallback;
    Config::get("System", key, value);
    return value;
}

std::uint32_t pairCount(const FrameBufferPair* pairs) {
    if (pairs == nullptr) {
        return 0;
    }
    std::uint64_t count = 0;
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(pairs) - sizeof count, sizeof count);
    return static_cast<std::uint32_t>(count);
}

} // namespace

SwapChainVideo::SwapChainVideo()
    : _block(std::make_unique<DeviceBlock>()), _memory(std::make_unique<Memory>()) {
    _windowWidth.store(readSetting("WindowWidth", 1920), std::memory_order_relaxed);
    _windowHeight.store(readSetting("WindowHeight", 1080), std::memory_order_relaxed);
}

SwapChainVideo::~SwapChainVideo() {
    release();
}

const char* SwapChainVideo::getClassName() const {
    return "SwapChainVideo";
}

void SwapChainVideo::setup(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height,
                           HWND__* window) {
    _block->bufferCount = bufferCount;
    _block->width = width;
    _block->height = height;
    _block->window = window;
}

void SwapChainVideo::create(IncrementAllocator* allocator, IncrementAllocator*) {
    DeviceBlock& b = *_block;
    const std::uint64_t bytes =
        sizeof(std::uint64_t) + std::uint64_t{b.bufferCount} * sizeof(FrameBufferPair);
    void* memory = allocator != nullptr ? allocator->allocateAligned(16, bytes) : nullptr;
    b.frameBuffers = nullptr;
    if (memory != nullptr) {
        const std::uint64_t count = b.bufferCount;
        std::memcpy(memory, &count, sizeof count);
        auto* first = reinterpret_cast<FrameBufferPair*>(static_cast<unsigned char*>(memory) + sizeof count);
        for (std::uint32_t i = 0; i < b.bufferCount; ++i) {
            new (first + i) FrameBufferPair();
        }
        b.frameBuffers = first;
    }

    DXGI_SWAP_CHAIN_DESC& d = b.description;
    d = DXGI_SWAP_CHAIN_DESC{};
    d.BufferDesc.Width = b.width;
    d.BufferDesc.Height = b.height;
    d.BufferDesc.RefreshRate = DXGI_RATIONAL{60, 1};
    d.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT | DXGI_USAGE_SHADER_INPUT;
    d.BufferCount = 1;
    d.OutputWindow = b.window;
    d.Windowed = TRUE;
    d.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    d.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

    static const D3D_FEATURE_LEVEL levels[] = {
        D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0,
        D3D_FEATURE_LEVEL_9_3,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_1};
    static const D3D_DRIVER_TYPE driverTypes[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP,
                                                  D3D_DRIVER_TYPE_REFERENCE};
    for (D3D_DRIVER_TYPE type : driverTypes) {
        D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
        const HRESULT hr =
            checkD3D(D3D11CreateDeviceAndSwapChain(nullptr, type, nullptr, 0, levels, 7, D3D11_SDK_VERSION,
                                                   &d, &b.swapChain, &b.device, &level, &b.context),
                     "D3D11CreateDeviceAndSwapChain");
        if (hr >= 0) {
            b.driverType = type;
            b.featureLevel = level;
            break;
        }
    }

    const std::uint32_t count = pairCount(b.frameBuffers);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.frameBuffers[i].frameBuffer.setSize(b.width, b.height);
        b.frameBuffers[i].depthTarget.setSize(b.width, b.height);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        b.frameBuffers[i].frameBuffer.create();
        b.frameBuffers[i].depthTarget.create();
    }
}

void SwapChainVideo::release() {
    DeviceBlock& b = *_block;
    const std::uint32_t count = pairCount(b.frameBuffers);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.frameBuffers[i].frameBuffer.release();
        b.frameBuffers[i].depthTarget.release();
    }
    if (b.context != nullptr) {
        b.context->ClearState();
    }
    safeRelease(b.swapChain);
    safeRelease(b.context);
    safeRelease(b.device);
}

void SwapChainVideo::beginFrame() {
    DeviceBlock& b = *_block;
    // Nothing to draw into before create (or after a failed one).
    if (b.context == nullptr || b.frameBuffers == nullptr || pairCount(b.frameBuffers) == 0) {
        return;
    }
    ID3D11RenderTargetView* colour = b.frameBuffers[0].frameBuffer.getView();
    ID3D11DepthStencilView* depth = b.frameBuffers[0].depthTarget.getView();
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    b.context->ClearRenderTargetView(colour, black);
    b.context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    b.context->OMSetRenderTargets(1, &colour, depth);
    const D3D11_VIEWPORT viewport{0.0f, 0.0f, static_cast<float>(b.width), static_cast<float>(b.height),
                                  0.0f, 1.0f};
    b.context->RSSetViewports(1, &viewport);
}

void SwapChainVideo::endFrame() {}

void SwapChainVideo::present() {
    if (_block->swapChain != nullptr) {
        captureBeforePresent(_block->swapChain);
        checkD3D(_block->swapChain->Present(_block->syncInterval, 0), "Present");
    }
}

void SwapChainVideo::deactivate() {}
void SwapChainVideo::activate() {}

void SwapChainVideo::resize(std::uint32_t width, std::uint32_t height) {
    DeviceBlock& b = *_block;
    if (b.context != nullptr) {
        b.context->OMSetRenderTargets(0, nullptr, nullptr);
    }
    const std::uint32_t count = pairCount(b.frameBuffers);
    for (std::uint32_t i = 0; i < count; ++i) {
        b.frameBuffers[i].frameBuffer.release();
        b.frameBuffers[i].depthTarget.release();
    }
    if (b.swapChain != nullptr) {
        checkD3D(b.swapChain->ResizeBuffers(b.description.BufferCount, width, height,
                                            b.description.BufferDesc.Format, 0),
                 "ResizeBuffers");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        b.frameBuffers[i].frameBuffer.setSize(width, height);
        b.frameBuffers[i].frameBuffer.create();
        b.frameBuffers[i].depthTarget.setSize(width, height);
        b.frameBuffers[i].depthTarget.create();
    }
    b.width = width;
    b.height = height;
}

ID3D11Device* SwapChainVideo::getDevice() const {
    return _block->device;
}
ID3D11DeviceContext* SwapChainVideo::getContext() const {
    return _block->context;
}
IDXGISwapChain* SwapChainVideo::getSwapChain() const {
    return _block->swapChain;
}
FrameBufferPair* SwapChainVideo::getFrameBuffers() const {
    return _block->frameBuffers;
}

DepthTarget* SwapChainVideo::getDepthTarget() const {
    return pairCount(_block->frameBuffers) > 0 ? &_block->frameBuffers[0].depthTarget : nullptr;
}

SwapChain::Size SwapChainVideo::getSize() const {
    if (_block->swapChain == nullptr) {
        return {};
    }
    DXGI_SWAP_CHAIN_DESC d{};
    _block->swapChain->GetDesc(&d);
    return Size{d.BufferDesc.Width, d.BufferDesc.Height};
}

void SwapChainVideo::setSyncInterval(std::uint32_t interval) {
    _block->syncInterval = interval;
}
std::uint32_t SwapChainVideo::getSyncInterval() const {
    return _block->syncInterval;
}

void SwapChainVideo::setWindowSize(std::int32_t width, std::int32_t height) {
    _windowWidth.store(width, std::memory_order_relaxed);
    _windowHeight.store(height, std::memory_order_relaxed);
}

void SwapChainVideo::setResizeCallbacks(std::function<void()> before, std::function<void()> after) {
    _beforeResize = std::move(before);
    _afterResize = std::move(after);
}

void SwapChainVideo::initialize() {
    Memory& m = *_memory;
    m.cpuBlock = CpuMemAlign(16, kBlockSize, kMemorySource, kMemoryFunction, 254);
    m.gpuBlock = GpuMemAlign(0x10000, kBlockSize, kMemorySource, kMemoryFunction, 255);
    // A missing block gives an allocator that hands out nothing rather than wild pointers.
    m.cpuAllocator.init(m.cpuBlock, m.cpuBlock != nullptr ? kBlockSize : 0);
    m.gpuAllocator.init(m.gpuBlock, m.gpuBlock != nullptr ? kBlockSize : 0);

    setCurrentSwapChain(this);

    Dx11Window* window = Dx11Window::getInstance();
    window->initPlacement(readSetting("WindowMode", 0), getWindowWidth(), getWindowHeight());
    window->setWindowProcedure(&Hardware::windowProcedure);
    window->create();

    setup(1, static_cast<std::uint32_t>(getWindowWidth()), static_cast<std::uint32_t>(getWindowHeight()),
          window->getWindowHandle());
    create(&m.cpuAllocator, &m.gpuAllocator);
    setCurrentSwapChain(this);

    if (_block->swapChain != nullptr) {
        IDXGIFactory* factory = nullptr;
        if (_block->swapChain->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&factory)) >= 0) {
            factory->MakeWindowAssociation(window->getWindowHandle(), DXGI_MWA_NO_ALT_ENTER);
            factory->Release();
        }
    }

    window->apply();
    setFocus(true);
    setDemoted(false);
    _lastFlipTime = nowNanoseconds();
}

void SwapChainVideo::shutdown() {
    release();
    Memory& m = *_memory;
    // The frame-buffer array lives in the CPU block.
    _block->frameBuffers = nullptr;
    if (m.cpuBlock != nullptr) {
        MemFree(m.cpuBlock);
        m.cpuBlock = nullptr;
    }
    if (m.gpuBlock != nullptr) {
        MemFree(m.gpuBlock);
        m.gpuBlock = nullptr;
    }
    m.cpuAllocator.init(nullptr, 0);
    m.gpuAllocator.init(nullptr, 0);
}

void SwapChainVideo::flip() {
    Dx11Window* window = Dx11Window::getInstance();
    if (hasFocus()) {
        WmMouse::getInstance()->clipCursor(window->getMode() == 0);
    }
    SwapChain* current = getCurrentSwapChain();
    if (current == nullptr) {
        return;
    }
    current->present();

    const std::int32_t vsync = readSetting("VSync", 1);
    const std::int32_t fps = readSetting("FPS", 60);
    _presentSelector = vsync == 1 ? (fps == 30 ? 1 : 0) : 4;
    current->setSyncInterval(_presentSelector == 0 ? 1u : _presentSelector == 1 ? 2u : 0u);

    if (isResizePending()) {
        if (_beforeResize) {
            _beforeResize();
        }
        _afterResizeCountdown = 3;
        const std::int32_t width = getWindowWidth();
        const std::int32_t height = getWindowHeight();
        current->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
        if (window->getMode() == 2) {
            window->setClientSize(window->getMonitorWidth(), window->getMonitorHeight());
        } else {
            window->setClientSize(width, height);
        }
        window->apply();
        const auto sceneHeight =
            static_cast<std::int32_t>(std::trunc(static_cast<double>(width) * 9.0 * 0.0625));
        PostEffectManager::getInstance()->requestResize(width, sceneHeight);
        _resizePending.store(false, std::memory_order_relaxed);
    }

    const std::int64_t now = nowNanoseconds();
    const double seconds = static_cast<double>(now - _lastFlipTime) / 1e9;
    _frameStep.store(static_cast<float>(seconds * 1000.0 / 16.666666666666668), std::memory_order_relaxed);
    _lastFlipTime = now;

    if (_afterResizeCountdown == 1) {
        if (_afterResize) {
            _afterResize();
        }
        _afterResizeCountdown = 0;
    } else if (_afterResizeCountdown > 0) {
        --_afterResizeCountdown;
    }
}

} // namespace Xellib
