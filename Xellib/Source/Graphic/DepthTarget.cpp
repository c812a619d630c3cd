#include "Xellib/Source/Graphic/DepthTarget.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

DepthTarget::~DepthTarget() {
    release();
}

void DepthTarget::setSize(std::uint32_t width, std::uint32_t height) {
    _width = width;
    _height = height;
    _view = nullptr;
    _shaderView = nullptr;
    _texture = nullptr;
}

void DepthTarget::release() {
    safeRelease(_view);
    safeRelease(_shaderView);
    safeRelease(_texture);
}

std::int32_t DepthTarget::create() {
    SwapChain* current = getCurrentSwapChain();
    ID3D11Device* device = current != nullptr ? current->getDevice() : nullptr;
    if (device == nullptr) {
        return E_FAIL;
    }
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = _width;
    desc.Height = _height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R24G8_TYPELESS;
    desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_DEPTH_STENCIL | D3D11_BIND_SHADER_RESOURCE;
    HRESULT hr = device->CreateTexture2D(&desc, nullptr, &_texture);
    if (hr < 0) {
        return hr;
    }
    D3D11_SHADER_RESOURCE_VIEW_DESC shaderDesc{
        DXGI_FORMAT_R24_UNORM_X8_TYPELESS, D3D11_SRV_DIMENSION_TEXTURE2D, {0, 1}};
    device->CreateShaderResourceView(_texture, &shaderDesc, &_shaderView);
    D3D11_DEPTH_STENCIL_VIEW_DESC viewDesc{
        DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_DSV_DIMENSION_TEXTURE2D, 0, {0}};
    hr = device->CreateDepthStencilView(_texture, &viewDesc, &_view);
    return hr;
}

} // namespace Xellib
