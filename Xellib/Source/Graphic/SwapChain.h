#pragma once

#include <cstdint>

struct HWND__;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct IDXGISwapChain;

namespace Xellib {

class IncrementAllocator;
class DepthTarget;
struct FrameBufferPair;

// Owner of the device, its immediate context, the DXGI swap chain and the frame buffers.
// Main (drawing) thread only.
class SwapChain {
public:
    struct Size {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };

    SwapChain() = default;
    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    virtual ~SwapChain();
    virtual const char* getClassName() const;
    virtual void setup(std::uint32_t bufferCount, std::uint32_t width, std::uint32_t height, HWND__* window);
    virtual void release();
    virtual void create(IncrementAllocator* allocator, IncrementAllocator* secondAllocator);
    virtual void beginFrame();
    virtual void endFrame();
    virtual void present();
    virtual void deactivate();
    virtual void activate();
    virtual void resize(std::uint32_t width, std::uint32_t height);
    virtual ID3D11Device* getDevice() const;
    virtual ID3D11DeviceContext* getContext() const;
    virtual IDXGISwapChain* getSwapChain() const;
    virtual FrameBufferPair* getFrameBuffers() const;
    virtual DepthTarget* getDepthTarget() const;
    virtual Size getSize() const;
    virtual void setSyncInterval(std::uint32_t interval);
    virtual std::uint32_t getSyncInterval() const;
    // Four queries nothing calls; kept so the operation table stays complete.
    virtual std::int32_t reservedQuery0() const = 0;
    virtual std::int32_t reservedQuery1() const = 0;
    virtual std::int32_t reservedQuery2() const = 0;
    virtual std::int32_t reservedQuery3() const = 0;
};

// The one current swap chain every graphics service draws through; null before start-up.
SwapChain* getCurrentSwapChain();
// Deactivates the previous current swap chain and activates the new one when they differ.
void setCurrentSwapChain(SwapChain* swapChain);

} // namespace Xellib
