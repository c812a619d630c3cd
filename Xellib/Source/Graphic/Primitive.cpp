#include "Xellib/Source/Graphic/Primitive.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"

#include <cstring>

namespace Xellib {

PrimitiveBase::~PrimitiveBase() {
    safeRelease(_vertex.record()->buffer);
    safeRelease(_index.record()->buffer);
}

BoxPrimitive::BoxPrimitive() {
    createVertices();
    createIndices();
}

void BoxPrimitive::createVertices() {
    float vertices[kVertexCount * 3];
    for (std::uint32_t i = 0; i < kVertexCount; ++i) {
        vertices[i * 3 + 0] = (i & 2u) != 0 ? 1.0f : -1.0f;
        vertices[i * 3 + 1] = i >= 4 ? -1.0f : 0.0f;
        vertices[i * 3 + 2] = (i & 1u) != 0 ? -1.0f : 1.0f;
    }
    RenderUtil::BufferRecord* record = _vertex.record();
    // Filled at creation through the device: a box may be built off the drawing thread.
    RenderUtil::Vertex::initialize(record, sizeof vertices, vertices);
    record->value = 0;
    record->count = kVertexCount;
}

void BoxPrimitive::createIndices() {
    static constexpr std::uint16_t kIndices[kIndexCount] = {0, 1, 2, 2, 1, 3, 0, 2, 4, 4, 2, 6,
                                                            6, 7, 4, 4, 7, 5, 1, 5, 3, 3, 5, 7,
                                                            1, 0, 5, 5, 0, 4, 2, 3, 6, 6, 3, 7};
    RenderUtil::BufferRecord* record = _index.record();
    RenderUtil::Index::initialize(record, sizeof kIndices, kIndices);
    record->value = kIndexCount;
}

PrimitiveSet::PrimitiveSet(std::vector<std::shared_ptr<PrimitiveBase>> primitives, std::uint32_t capacity) {
    for (auto& primitive : primitives) {
        auto mesh = std::make_unique<Mesh>();
        mesh->primitive = std::move(primitive);
        // Instance data is a dynamic vertex buffer; none for an empty capacity or one whose size
        // does not fit a buffer.
        const std::uint64_t bytes = std::uint64_t{capacity} * kRecordSize;
        mesh->capacity = bytes <= 0xFFFFFFFFu ? capacity : 0;
        if (mesh->capacity != 0) {
            RenderUtil::Vertex::initialize(mesh->instance.record(), static_cast<std::uint32_t>(bytes));
        }
        meshes.push_back(std::move(mesh));
    }
}

PrimitiveSet::~PrimitiveSet() {
    for (auto& mesh : meshes) {
        safeRelease(mesh->instance.record()->buffer);
    }
}

bool PrimitiveSet::append(std::size_t mesh, const void* record, std::uint32_t size) {
    if (mesh >= meshes.size()) {
        return false;
    }
    Mesh& m = *meshes[mesh];
    if (m.cursor == nullptr || m.count >= m.capacity || size > kRecordSize) {
        return false;
    }
    std::memcpy(m.cursor, record, size);
    m.cursor += kRecordSize;
    ++m.count;
    return true;
}

} // namespace Xellib
