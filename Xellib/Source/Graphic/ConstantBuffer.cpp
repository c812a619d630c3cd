#include "Xellib/Source/Graphic/ConstantBuffer.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Memory.h"
#include "Xellib/Source/System/SafeRelease.h"

namespace Xellib {

ConstantBuffer::~ConstantBuffer() {
    release();
}

void ConstantBuffer::initialize(std::uint32_t size) {
    SwapChain* chain = getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    // A repeated initialize makes a new buffer; the old one must not leak.
    safeRelease(_buffer);
    if (device != nullptr) {
        const D3D11_BUFFER_DESC desc{size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        checkD3D(device->CreateBuffer(&desc, nullptr, &_buffer), "CreateBuffer");
    }
    if (_shadow == nullptr) {
        _shadow = static_cast<std::uint8_t*>(
            CpuMemAlign(16, size, "Private\\Graphic\\Dx11Buffer", "Xellib::ConstantBuffer::initialize", 195));
        _size = _shadow != nullptr ? size : 0;
    }
}

void ConstantBuffer::upload(const void* data, std::int32_t vertexSlot, std::int32_t pixelSlot) {
    SwapChain* chain = getCurrentSwapChain();
    ID3D11DeviceContext* context = chain != nullptr ? chain->getContext() : nullptr;
    if (context == nullptr || _buffer == nullptr) {
        return;
    }
    context->UpdateSubresource(_buffer, 0, nullptr, data, 0, 0);
    if (vertexSlot >= 0) {
        context->VSSetConstantBuffers(static_cast<UINT>(vertexSlot), 1, &_buffer);
    }
    if (pixelSlot >= 0) {
        context->PSSetConstantBuffers(static_cast<UINT>(pixelSlot), 1, &_buffer);
    }
}

void ConstantBuffer::release() {
    safeRelease(_buffer);
    if (_shadow != nullptr) {
        MemFree(_shadow);
        _shadow = nullptr;
    }
    _size = 0;
}

} // namespace Xellib
