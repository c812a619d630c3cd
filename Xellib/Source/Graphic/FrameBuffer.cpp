#include "Xellib/Source/Graphic/FrameBuffer.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"

namespace Xellib {

std::int32_t FrameBuffer::create() {
    SwapChain* current = getCurrentSwapChain();
    IDXGISwapChain* chain = current != nullptr ? current->getSwapChain() : nullptr;
    ID3D11Device* device = current != nullptr ? current->getDevice() : nullptr;
    if (chain == nullptr || device == nullptr) {
        return E_FAIL;
    }
    DXGI_SWAP_CHAIN_DESC desc{};
    chain->GetDesc(&desc);
    _width = desc.BufferDesc.Width;
    _height = desc.BufferDesc.Height;
    ID3D11Texture2D* buffer = nullptr;
    const HRESULT hr =
        checkD3D(chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer)), "GetBuffer");
    if (hr < 0) {
        return hr;
    }
    TextureRecord& record = _texture.record();
    record.resource = buffer;
    record.borrowed = 1;
    checkD3D(device->CreateShaderResourceView(buffer, nullptr, &record.view), "CreateShaderResourceView");
    checkD3D(device->CreateRenderTargetView(buffer, nullptr, &_views.view), "CreateRenderTargetView");
    record.width = _width;
    record.height = _height;
    record.viewSelector = 0;
    record.viewIndex = 0;
    record.viewCount = 1;
    _views.viewCount = 1;
    buffer->Release();
    return S_OK;
}

} // namespace Xellib
