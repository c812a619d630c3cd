#include "Xellib/Source/Graphic/FrameBuffer.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

FrameBuffer::~FrameBuffer() {
    release();
}

void FrameBuffer::setSize(std::uint32_t width, std::uint32_t height) {
    width_ = width;
    height_ = height;
    view_ = nullptr;
    shaderView_ = nullptr;
    texture_ = nullptr;
}

void FrameBuffer::release() {
    safeRelease(view_);
    safeRelease(shaderView_);
    texture_ = nullptr; // borrowed from the swap chain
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
    texture_ = buffer;
    device->CreateShaderResourceView(buffer, nullptr, &shaderView_);
    device->CreateRenderTargetView(buffer, nullptr, &view_);
    width_ = desc.BufferDesc.Width;
    height_ = desc.BufferDesc.Height;
    buffer->Release();
    return S_OK;
}

} // namespace Xellib
