#include "Xellib/Source/Graphic/RenderUtil.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include <algorithm>
#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/SwapChain.h"

namespace Xellib::RenderUtil {

namespace {

ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

void createDynamic(BufferRecord* record, std::uint32_t size, UINT binding, const void* contents) {
    if (record == nullptr) {
        return;
    }
    record->buffer = nullptr;
    SwapChain* chain = getCurrentSwapChain();
    ID3D11Device* device = chain != nullptr ? chain->getDevice() : nullptr;
    if (device == nullptr) {
        return;
    }
    const D3D11_BUFFER_DESC desc{size, D3D11_USAGE_DYNAMIC, binding, D3D11_CPU_ACCESS_WRITE, 0, 0};
    const D3D11_SUBRESOURCE_DATA initial{contents, 0, 0};
    checkD3D(device->CreateBuffer(&desc, contents != nullptr ? &initial : nullptr, &record->buffer),
             "CreateBuffer");
}

// Steps 1-4 shared by both draws: layout, vertex and instance buffers; the context when drawing goes on.
ID3D11DeviceContext* bindInputs(const DrawDesc& desc) {
    ID3D11DeviceContext* c = context();
    if (c == nullptr || desc.vertex == nullptr) {
        return nullptr;
    }
    const Dx11Semantics* semantics =
        Dx11SemanticsManager::getInstance()->find(desc.code, desc.variant, desc.variant);
    if (semantics == nullptr) {
        return nullptr; // no vertex shader of that code: nothing to lay the buffers out with
    }
    semantics->bind();
    const BufferRecord* vertex = desc.vertex->record();
    const UINT vertexStride = semantics->getVertexStride();
    c->IASetVertexBuffers(0, 1, &vertex->buffer, &vertexStride, &vertex->value);
    if (desc.instance != nullptr) {
        const BufferRecord* instance = desc.instance->record();
        const UINT instanceStride = semantics->getInstanceStride();
        c->IASetVertexBuffers(1, 1, &instance->buffer, &instanceStride, &instance->value);
    }
    if (desc.bindOnly != 0) {
        return nullptr;
    }
    c->IASetPrimitiveTopology(
        static_cast<D3D11_PRIMITIVE_TOPOLOGY>(std::min<std::uint32_t>(desc.topology, 5)));
    return c;
}

} // namespace

Vertex::Vertex() : _record(new BufferRecord()) {}
Vertex::~Vertex() {
    delete _record;
}

void Vertex::initialize(BufferRecord* record, std::uint32_t size, const void* contents) {
    createDynamic(record, size, D3D11_BIND_VERTEX_BUFFER, contents);
}

Index::Index() : _record(new BufferRecord()) {}
Index::~Index() {
    delete _record;
}

void Index::initialize(BufferRecord* record, std::uint32_t size, const void* contents) {
    createDynamic(record, size, D3D11_BIND_INDEX_BUFFER, contents);
}

bool Index::fillSequential(BufferRecord* record, std::uint32_t count) {
    ID3D11DeviceContext* c = context();
    if (c == nullptr || record == nullptr || record->buffer == nullptr) {
        return false;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (checkD3D(c->Map(record->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") < 0) {
        return false;
    }
    // Never past the buffer, whatever count the caller asks for.
    D3D11_BUFFER_DESC d{};
    record->buffer->GetDesc(&d);
    const std::uint32_t fits = std::min(count, d.ByteWidth / 2);
    auto* out = static_cast<std::uint8_t*>(mapped.pData);
    for (std::uint32_t i = 0; i < fits; ++i) {
        const auto value = static_cast<std::uint16_t>(i);
        std::memcpy(out + std::size_t{i} * 2, &value, 2);
    }
    c->Unmap(record->buffer, 0);
    return true;
}

bool writeDiscard(const BufferRecord* record, const void* bytes, std::uint32_t size) {
    ID3D11DeviceContext* c = context();
    if (c == nullptr || record == nullptr || record->buffer == nullptr) {
        return false;
    }
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (checkD3D(c->Map(record->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") < 0 ||
        mapped.pData == nullptr) {
        return false;
    }
    D3D11_BUFFER_DESC d{};
    record->buffer->GetDesc(&d);
    std::memcpy(mapped.pData, bytes, std::min(size, d.ByteWidth));
    c->Unmap(record->buffer, 0);
    return true;
}

Instance::Instance() : _record(new BufferRecord()) {}
Instance::~Instance() {
    delete _record;
}

bool draw(const DrawDesc& desc) {
    ID3D11DeviceContext* c = bindInputs(desc);
    if (c == nullptr) {
        return false;
    }
    if (desc.instanceCount < 2) {
        c->Draw(desc.vertexCount, 0);
    } else {
        c->DrawInstanced(desc.vertexCount, desc.instanceCount, 0, 0);
    }
    return true;
}

bool drawIndexed(const DrawDesc& desc) {
    ID3D11DeviceContext* c = bindInputs(desc);
    if (c == nullptr || desc.index == nullptr) {
        return false;
    }
    const BufferRecord* index = desc.index->record();
    c->IASetIndexBuffer(index->buffer, DXGI_FORMAT_R16_UINT, 0);
    if (desc.instanceCount < 2) {
        c->DrawIndexed(index->value, 0, 0);
    } else {
        c->DrawIndexedInstanced(index->value, desc.instanceCount, 0, 0, 0);
    }
    return true;
}

} // namespace Xellib::RenderUtil
