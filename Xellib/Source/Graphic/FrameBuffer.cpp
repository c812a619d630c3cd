#include "Xellib/Source/Graphic/FrameBuffer.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

FrameBuffer::~FrameBuffer() {
    release();
}

void FrameBuffer::setSize(std::uint32_t width, std::uint32_t height) {
    _width = width;
    _height = height;
    _view = nullptr;
    _shaderView = nullptr;
    _texture = nullptr;
}

void FrameBuffer::release() {
    safeRelease(_view);
    safeRelease(_shaderView);
    _texture = nullptr; // borrowed from the swap chain
}

std::int32_t FrameBuffer::create() {
    SwapChain* current = getCurrentSwapChain();
    IDXGISwapChain* chain = current != nullptr ? current->getSwapChain() : nullptr;
    ID3D11Device* device = current != nullptr ? current->getDevice() : nullptr;
    if (chain == nullptr || device == nullptr) {
        return E_FAIL;
    }
    DXGI_SWAP_CHAIN_DESC desc{};
    chain->GetDesc(&desc);
    ID3D11Texture2D* buffer = nullptr;
    const HRESULT hr = chain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&buffer));
    if (hr < 0) {
        return hr;
    }
    _texture = buffer;
    device->CreateShaderResourceView(buffer, nullptr, &_shaderView);
    device->CreateRenderTargetView(buffer, nullptr, &_view);
    _width = desc.BufferDesc.Width;
    _height = desc.BufferDesc.Height;
    buffer->Release();
    return S_OK;
}

} // namespace Xellib
