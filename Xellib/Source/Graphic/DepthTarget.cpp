#include "Xellib/Source/Graphic/DepthTarget.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11Texture.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

DepthTarget::~DepthTarget() {
    release();
}

void DepthTarget::setSize(std::uint32_t width, std::uint32_t height) {
    _width = width;
    _height = height;
    _texture.resetRecord();
    _view = nullptr;
}

void DepthTarget::release() {
    releaseTexture(_texture.record());
    safeRelease(_view);
}

std::int32_t DepthTarget::create() {
    TextureRecord& record = _texture.record();
    createDepthTexture(record, _width, _height);
    SwapChain* current = getCurrentSwapChain();
    ID3D11Device* device = current != nullptr ? current->getDevice() : nullptr;
    if (device == nullptr || record.resource == nullptr) {
        return E_FAIL;
    }
    const D3D11_DEPTH_STENCIL_VIEW_DESC desc{
        DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    return checkD3D(device->CreateDepthStencilView(record.resource, &desc, &_view), "CreateDepthStencilView");
}

} // namespace Xellib
