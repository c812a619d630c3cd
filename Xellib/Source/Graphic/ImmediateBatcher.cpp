#include "Xellib/Source/Graphic/ImmediateBatcher.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/SafeRelease.h"

#include <cstring>
#include <vector>

namespace Xellib {

namespace {

struct VertexKind {
    std::uint32_t stride;
    std::uint32_t variant;
};

VertexKind kindOf(std::int32_t kind) {
    switch (kind) {
    case 1:
        return {28, 0x101};
    case 2:
        return {36, 0x10101};
    default:
        return {12, 0x1};
    }
}

ID3D11DeviceContext* currentContext() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

} // namespace

ImmediateBatcher::ImmediateBatcher(std::uint32_t constantBytes) : _constantBytes(constantBytes) {}

ImmediateBatcher::~ImmediateBatcher() {
    releaseBuffers();
}

void ImmediateBatcher::initialize() {
    clearTextures();
    releaseBuffers();
    SwapChain* chain = getCurrentSwapChain();
    if (ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr) {
        const D3D11_BUFFER_DESC vertexDesc{
            kVertexBufferBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
        checkD3D(device->CreateBuffer(&vertexDesc, nullptr, &_vertexBuffer), "CreateBuffer");
        std::vector<std::uint16_t> indices(kIndexCount);
        for (std::uint32_t i = 0; i < kIndexCount; ++i) {
            indices[i] = static_cast<std::uint16_t>(i);
        }
        const D3D11_BUFFER_DESC indexDesc{
            kIndexCount * 2, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
        const D3D11_SUBRESOURCE_DATA initial{indices.data(), 0, 0};
        checkD3D(device->CreateBuffer(&indexDesc, &initial, &_indexBuffer), "CreateBuffer");
    }
    _constants.initialize(_constantBytes);
}

void ImmediateBatcher::releaseBuffers() {
    safeRelease(_vertexBuffer);
    safeRelease(_indexBuffer);
    _constants.release();
}

void ImmediateBatcher::clearTextures() {
    for (TextureSlot& s : _slots) {
        s.handle.release();
        s.texture = nullptr;
        s.index = -1;
    }
}

bool ImmediateBatcher::begin(std::int32_t count, std::int32_t kind, std::int32_t topology, std::uint32_t code,
                             std::uint32_t& stride) {
    const VertexKind k = kindOf(kind);
    // Beyond the index or vertex buffer the copy and the draw would run past them.
    if (count < 1 || static_cast<std::uint32_t>(count) > kIndexCount ||
        static_cast<std::uint64_t>(count) * k.stride > kVertexBufferBytes) {
        return false;
    }
    RenderState::getInstance()->apply();
    stride = k.stride;
    Shader::getInstance()->bind(code, k.variant);
    if (const Dx11Semantics* layout = Dx11SemanticsManager::getInstance()->find(code, k.variant, k.variant)) {
        layout->bind();
    }
    if (ID3D11DeviceContext* context = currentContext()) {
        context->IASetPrimitiveTopology(static_cast<D3D11_PRIMITIVE_TOPOLOGY>(topology));
    }
    return true;
}

void ImmediateBatcher::finish(const void* vertices, std::int32_t count, std::uint32_t stride) {
    ID3D11DeviceContext* context = currentContext();
    if (context == nullptr) {
        return;
    }
    if (vertices != nullptr && _vertexBuffer != nullptr) {
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (checkD3D(context->Map(_vertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") >= 0) {
            std::memcpy(mapped.pData, vertices, static_cast<std::size_t>(count) * stride);
            context->Unmap(_vertexBuffer, 0);
        }
        const UINT offset = 0;
        context->IASetVertexBuffers(0, 1, &_vertexBuffer, &stride, &offset);
    }
    for (int i = 0; i < kSlotCount; ++i) {
        const TextureSlot& s = _slots[static_cast<std::size_t>(i)];
        if (s.texture != nullptr && s.index != -1) {
            s.texture->bind(s.index, i);
        }
    }
    context->IASetIndexBuffer(_indexBuffer, DXGI_FORMAT_R16_UINT, 0);
    context->DrawIndexed(static_cast<UINT>(count), 0, 0);
}

} // namespace Xellib
