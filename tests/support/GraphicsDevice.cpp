/*
 * Creates a device and context, wraps them in a swap chain and makes that chain the current one
 * for as long as a GraphicsDevice lives. Setup and teardown both reset the platform's test state
 * and the graphics singletons, so each fixture starts with new ones.
 */
#include "tests/support/GraphicsDevice.h"

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Singleton.h"

namespace TestSupport {

class GraphicsDevice::Chain final : public Xellib::SwapChain {
public:
    Chain() {
        D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                      D3D11_SDK_VERSION, nullptr, nullptr, &device, nullptr, &context);
    }
    // The chain owns the references that creation handed out and gives them back here, the context
    // before its device.
    ~Chain() override {
        context->Release();
        device->Release();
    }
    ID3D11Device* getDevice() const override { return device; }
    ID3D11DeviceContext* getContext() const override { return context; }
    std::int32_t reservedQuery0() const override { return 0; }
    std::int32_t reservedQuery1() const override { return -1; }
    std::int32_t reservedQuery2() const override { return 0; }
    std::int32_t reservedQuery3() const override { return -1; }

    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
};

void resetGraphicsSingletons() {
    Xellib::Singleton<Xellib::Dx11SemanticsManager>::resetForTesting();
    Xellib::Singleton<Xellib::Shader>::resetForTesting();
    Xellib::Singleton<Xellib::ConstantEngine>::resetForTesting();
    Xellib::Singleton<Xellib::RenderState>::resetForTesting();
}

GraphicsDevice::GraphicsDevice() {
    Platform::D3D11::Testing::reset();
    resetGraphicsSingletons();
    _chain = std::make_unique<Chain>();
    Xellib::setCurrentSwapChain(_chain.get());
}

// Singletons go first, while the chain is still current and its device alive. The current pointer
// is cleared before the chain is freed, so it never points at a destroyed object.
GraphicsDevice::~GraphicsDevice() {
    resetGraphicsSingletons();
    Xellib::setCurrentSwapChain(nullptr);
    _chain.reset();
    Platform::D3D11::Testing::reset();
}

// Lends the pointer without adding a reference, so callers must not release it or keep it past
// this object.
ID3D11Device* GraphicsDevice::device() const {
    return _chain->device;
}

ID3D11DeviceContext* GraphicsDevice::context() const {
    return _chain->context;
}

} // namespace TestSupport
