#include "Xellib/Source/Graphic/Dx11CpuMappableRenderTarget.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/SwapChain.h"

namespace Xellib {

void Dx11CpuMappableTexture::create(std::uint32_t width, std::uint32_t height, std::uint32_t format) {
    TextureRecord& r = record();
    SwapChain* chain = getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    if (device != nullptr) {
        // Drawn into and sampled, never mapped: no CPU access, which default usage would refuse anyway.
        const D3D11_TEXTURE2D_DESC desc{width,
                                        height,
                                        1,
                                        1,
                                        static_cast<DXGI_FORMAT>(format),
                                        {1, 0},
                                        D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                        0,
                                        0};
        if (checkD3D(device->CreateTexture2D(&desc, nullptr, &r.resource), "CreateTexture2D") >= 0) {
            const D3D11_SHADER_RESOURCE_VIEW_DESC view{
                static_cast<DXGI_FORMAT>(format), D3D11_SRV_DIMENSION_TEXTURE2D, {0, 1}};
            checkD3D(device->CreateShaderResourceView(r.resource, &view, &r.view),
                     "CreateShaderResourceView");
        }
    }
    r.width = width;
    r.height = height;
    r.viewSelector = 0;
    r.viewIndex = 0;
    r.viewCount = 1;
}

std::int32_t Dx11CpuMappableRenderTarget::create() {
    _mappable.create(_width, _height, _format);
    createColorView(_views, _mappable.record(), _format);
    return _views.view != nullptr ? 0 : -1;
}

void Dx11CpuMappableRenderTarget::setSize(std::uint32_t width, std::uint32_t height) {
    ColorSurfaceTarget::setSize(width, height);
    _mappable.resetRecord();
}

void Dx11CpuMappableRenderTarget::release() {
    ColorSurfaceTarget::release();
    releaseTexture(_mappable.record());
}

} // namespace Xellib
