#include "Runtime/Private/Effect/FxRender.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/D3D11/D3D11.h"
#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/RenderUtil.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Singleton.h"

namespace Fx {

namespace {

// The mask bit of each of the twelve streams in order.
constexpr std::uint32_t kStreamBit[BatchRecord::kStreamCount] = {1u << 0,  1u << 5,  1u << 8,  1u << 9,
                                                                 1u << 10, 1u << 11, 1u << 12, 1u << 13,
                                                                 1u << 14, 1u << 15, 1u << 16, 1u << 17};

// By stream-mask bit: the stream it stands for and its element size (0 for bits without a stream).
constexpr std::uint32_t kMaskBits = 0x3FF21u;
constexpr int kStreamOfBit[18] = {0, -1, -1, -1, -1, 1, -1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint32_t kSizeOfBit[18] = {12, 0, 0, 0, 0, 12, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8};

// One stream's elements into their place in count interleaved vertices, the element size fixed.
template <std::uint32_t kSize>
void interleave(std::uint8_t* out, const std::uint8_t* from, std::uint32_t count, std::uint32_t stride) {
    for (std::uint32_t v = 0; v < count; ++v, out += stride, from += kSize) {
        std::memcpy(out, from, kSize);
    }
}

ID3D11DeviceContext* context() {
    Xellib::SwapChain* chain = Xellib::getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

} // namespace

std::uint32_t streamMask(const BatchRecord& batch) {
    std::uint32_t mask = 0;
    for (int i = 0; i < BatchRecord::kStreamCount; ++i) {
        if (batch.streams[static_cast<std::size_t>(i)] != nullptr) {
            mask |= kStreamBit[i];
        }
    }
    return mask;
}

std::uint32_t vertexStride(std::uint32_t mask) {
    std::uint32_t stride = 0;
    for (std::uint32_t bits = mask & kMaskBits; bits != 0; bits &= bits - 1) {
        stride += kSizeOfBit[std::countr_zero(bits)];
    }
    return stride;
}

struct fxRenderDx11::Buffers {
    Xellib::RenderUtil::Vertex vertex[2];
    Xellib::RenderUtil::Index index;
};

fxRenderDx11* fxRenderDx11::getInstance() {
    return &Xellib::Singleton<fxRenderDx11>::instance();
}

fxRenderDx11::fxRenderDx11() = default;

fxRenderDx11::~fxRenderDx11() {
    release();
}

void fxRenderDx11::initialize(std::int32_t vertexCapacity) {
    release();
    _buffers = std::make_unique<Buffers>();
    _capacity = static_cast<std::uint32_t>(std::max(vertexCapacity, 0));
    _byteCapacity = _capacity * kMaxStride;
    const std::uint32_t indexCount = _capacity / 4 * 6;
    _quadVertices = indexCount / 6 * 4;
    for (auto& vertex : _buffers->vertex) {
        Xellib::RenderUtil::Vertex::initialize(vertex.record(), _byteCapacity);
    }
    Xellib::RenderUtil::BufferRecord* index = _buffers->index.record();
    Xellib::RenderUtil::Index::initialize(index, indexCount * 2);
    // The manager may be created on the Update thread: the quad indices are written on the drawing thread.
    _indicesWritten = false;
    _bufferIndex = 0;
    _cursor = _pendingStart = _pending = 0;
    _code = _variant = 0;
    _topology = -1;
    _frame = {};
    _max = {};
}

void fxRenderDx11::writeQuadIndices() {
    _indicesWritten = true;
    Xellib::RenderUtil::BufferRecord* index = _buffers->index.record();
    const std::uint32_t indexCount = _capacity / 4 * 6;
    ID3D11DeviceContext* c = context();
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (c != nullptr && index->buffer != nullptr &&
        Xellib::checkD3D(c->Map(index->buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped), "Map") >= 0) {
        static constexpr std::uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
        auto* out = static_cast<std::uint8_t*>(mapped.pData);
        for (std::uint32_t i = 0; i < indexCount; ++i) {
            const auto value = static_cast<std::uint16_t>(kQuad[i % 6] + i / 6 * 4);
            std::memcpy(out + std::size_t{i} * 2, &value, 2);
        }
        c->Unmap(index->buffer, 0);
    }
}

void fxRenderDx11::release() {
    if (!_buffers) {
        return;
    }
    for (auto& vertex : _buffers->vertex) {
        if (ID3D11Buffer* buffer = vertex.record()->buffer) {
            buffer->Release();
        }
    }
    if (ID3D11Buffer* buffer = _buffers->index.record()->buffer) {
        buffer->Release();
    }
    _buffers.reset();
}

void fxRenderDx11::setCurrent(std::uint32_t code, std::uint32_t variant) {
    _code = code;
    _variant = variant;
}

void fxRenderDx11::bindShader(const fxShaderAccessor& accessor, std::uint32_t variant) {
    Xellib::Shader::getInstance()->bind(accessor.getCode(), variant);
    setCurrent(accessor.getCode(), variant);
    fxShaderDx11::getInstance()->markAllDirty();
}

void fxRenderDx11::applyRenderState() {
    Xellib::RenderState::getInstance()->apply();
}

void fxRenderDx11::bindTextureStages() {
    fxShaderAccessor::getInstance()->bindTextureStages();
}

void fxRenderDx11::commitParameters() {
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->markAllDirty();
    params->commit();
}

void fxRenderDx11::setTextureStage(const Xellib::Texture* texture, std::int32_t number, std::int32_t stage) {
    fxShaderAccessor::getInstance()->setTextureStage(texture, number, stage);
}

void fxRenderDx11::clearTextureStages() {
    fxShaderAccessor::getInstance()->clearTextureStages();
}

void fxRenderDx11::flush() {
    if (_pending == 0) {
        return;
    }
    // The pending vertices go with the parameters committed when they were appended; a parameter set
    // since then belongs to the next batch, which its draw commits.
    if (_buffers) {
        Xellib::RenderUtil::Vertex& vertex = _buffers->vertex[_bufferIndex];
        vertex.record()->value = _pendingStart;
        Xellib::RenderUtil::DrawDesc desc;
        desc.code = _code;
        desc.variant = _variant;
        desc.vertex = &vertex;
        desc.instanceCount = 1;
        switch (_topology) {
        case kStrip:
        case kList:
            desc.topology = _topology == kStrip ? D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP
                                                : D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
            desc.vertexCount = _pending;
            Xellib::RenderUtil::draw(desc);
            break;
        case kQuads:
            desc.topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
            desc.index = &_buffers->index;
            _buffers->index.record()->value = _pending / 4 * 6;
            Xellib::RenderUtil::drawIndexed(desc);
            break;
        default:
            break;
        }
    }
    _pendingStart = _cursor;
    _frame.verticesDrawn += _pending;
    _pending = 0;
}

void fxRenderDx11::append(std::int32_t topology, const BatchRecord& batch) {
    appendStreams(topology, batch, streamMask(batch));
}

void fxRenderDx11::appendStreams(std::int32_t topology, const BatchRecord& batch, std::uint32_t mask) {
    if (batch.count <= 0) {
        return;
    }
    const std::uint32_t stride = vertexStride(mask);
    const std::uint64_t size = std::uint64_t{static_cast<std::uint32_t>(batch.count)} * stride;
    if (_cursor + size > _byteCapacity) {
        flush();
        countDropped(size);
        return;
    }
    const auto count = static_cast<std::uint32_t>(batch.count);
    if (topology == kQuads && _pending + count > _quadVertices) {
        flush();
    }
    if (!_indicesWritten && _buffers) {
        writeQuadIndices();
    }
    ID3D11DeviceContext* c = context();
    ID3D11Buffer* buffer = _buffers ? _buffers->vertex[_bufferIndex].record()->buffer : nullptr;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    if (c != nullptr && buffer != nullptr &&
        Xellib::checkD3D(c->Map(buffer, 0, D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped), "Map") >= 0) {
        // Only the streams the mask names, each into its place in every vertex.
        auto* out = static_cast<std::uint8_t*>(mapped.pData) + _cursor;
        for (std::uint32_t bits = mask & kMaskBits; bits != 0; bits &= bits - 1) {
            const int bit = std::countr_zero(bits);
            const auto* from =
                static_cast<const std::uint8_t*>(batch.streams[static_cast<std::size_t>(kStreamOfBit[bit])]);
            switch (kSizeOfBit[bit]) {
            case 8:
                interleave<8>(out, from, count, stride);
                break;
            case 12:
                interleave<12>(out, from, count, stride);
                break;
            default:
                interleave<16>(out, from, count, stride);
                break;
            }
            out += kSizeOfBit[bit];
        }
        c->Unmap(buffer, 0);
    }
    _cursor += static_cast<std::uint32_t>(size);
    _pending += count;
    if (topology == kStrip) {
        flush();
    }
}

void fxRenderDx11::countDropped(std::uint64_t bytes) {
    _frame.batchesDropped += 1;
    _frame.bytesDropped += static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

void fxRenderDx11::draw(const fxShaderAccessor& accessor, std::int32_t topology, const BatchRecord& batch) {
    const std::uint32_t variant = streamMask(batch);
    const std::uint32_t code = accessor.getCode();
    fxShaderDx11* params = fxShaderDx11::getInstance();
    if (code != _code || variant != _variant) {
        flush();
        bindShader(accessor, variant);
        bindTextureStages();
    } else if (params->isDirty() || topology != _topology) {
        flush();
    }
    applyRenderState();
    params->commit();
    _topology = topology;
    appendStreams(topology, batch, variant);
}

void fxRenderDx11::draw(const fxShaderAccessor& accessor, std::int32_t topology, const void* position,
                        const void* normal, const void* float4First, const void* float4Second,
                        const void* float2First, const void* float2Second, std::int32_t count) {
    BatchRecord batch;
    batch.streams[0] = position;
    batch.streams[1] = normal;
    batch.streams[2] = float4First;
    batch.streams[3] = float4Second;
    batch.streams[10] = float2First;
    batch.streams[11] = float2Second;
    batch.count = count;
    draw(accessor, topology, batch);
}

void fxRenderDx11::endFrame() {
    _max.cursor = std::max(_max.cursor, _cursor);
    _max.verticesDrawn = std::max(_max.verticesDrawn, _frame.verticesDrawn);
    _max.bytesDropped = std::max(_max.bytesDropped, _frame.bytesDropped);
    _max.batchesDropped = std::max(_max.batchesDropped, _frame.batchesDropped);
    _bufferIndex ^= 1;
    _cursor = _pendingStart = 0;
    _frame = {};
}

fxRenderDx11::Statistics fxRenderDx11::current() const {
    Statistics s = _frame;
    s.byteCapacity = _byteCapacity;
    s.cursor = _cursor;
    s.verticesNeeded = (s.bytesDropped + kMaxStride - 1) / kMaxStride + _capacity;
    return s;
}

fxRenderDx11::Statistics fxRenderDx11::maximum() const {
    Statistics s = _max;
    s.byteCapacity = _byteCapacity;
    s.verticesNeeded = (s.bytesDropped + kMaxStride - 1) / kMaxStride + _capacity;
    return s;
}

void bindShaderDirect(const fxShaderAccessor& accessor, std::uint32_t variant) {
    fxRenderDx11* render = fxRenderDx11::getInstance();
    render->applyRenderState();
    render->bindShader(accessor, variant);
    render->bindTextureStages();
    render->flush();
}

void drawStrip(const fxShaderAccessor& accessor, const void* positions, const void* colours, const void* uvs,
               std::int32_t count) {
    fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kStrip, positions, nullptr, colours, nullptr,
                                      uvs, nullptr, count);
}

void applyDrawRecordBlend(const DrawRecord& record) {
    struct Preset {
        std::int32_t withFlag;
        std::int32_t withoutFlag;
    };
    static constexpr Preset kPresets[5] = {{0, 9}, {1, 7}, {2, 8}, {3, 3}, {10, 10}};
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    if (record.blend < 5) {
        pending.blendEnable = 1;
        const Preset& p = kPresets[record.blend];
        pending.blendMode = record.blendVariant != 0 ? p.withFlag : p.withoutFlag;
    } else if (record.blend == 5) {
        pending.blendEnable = 0;
    }
}

void applyDrawRecordAddressing(const DrawRecord& record) {
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    for (int stage = 0; stage < 2; ++stage) {
        const int selector = (record.addressing >> (stage * 4)) & 0x0F;
        const std::int32_t mode = selector == 1 || selector == 2 ? 2 : selector == 3 ? 1 : 0;
        Xellib::RenderState::Sampler& sampler = pending.samplers[static_cast<std::size_t>(stage)];
        sampler.addressU = sampler.addressV = sampler.addressW = mode;
    }
}

} // namespace Fx
