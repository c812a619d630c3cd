// Pipeline binding, buffer writes and the call and draw records of the stand-in's immediate context.

#include <algorithm>
#include <cstring>

#include "Platform/D3D11/D3D11.h"

namespace {

// The context holds one reference to what it binds; binding what is bound already changes nothing.
template <class T> void rebind(T*& slot, T* object) {
    if (slot == object) {
        return;
    }
    // The new object is referenced before the old one is released, so that destroying the old one
    // cannot take the new one with it.
    if (object != nullptr) {
        object->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = object;
}

// Binds the whole range or none of it. A null objects array unbinds every slot in the range.
template <class T, std::size_t N>
bool bindRange(std::array<T*, N>& slots, UINT start, UINT count, T* const* objects) {
    // Comparing with N - start avoids the sum start + count, which could wrap around. With N = 14,
    // start 12 and count 4, only 2 slots remain and the call is refused.
    if (start > N || count > N - start) {
        return false; // the debug layer refuses it and nothing changes
    }
    for (UINT i = 0; i < count; ++i) {
        rebind(slots[start + i], objects != nullptr ? objects[i] : nullptr);
    }
    return true;
}

// Goes through rebind so that each reference is dropped exactly once and the slot is left null.
template <class T, std::size_t N> void releaseAll(std::array<T*, N>& slots) {
    for (T*& slot : slots) {
        rebind(slot, static_cast<T*>(nullptr));
    }
}

// Stores bare addresses without taking references, so the entries serve for comparison and do not
// keep an object alive. A null array still adds count null entries, which keeps the list as long
// as the logged count.
template <class T> void addIdentities(std::vector<const void*>& out, T* const* objects, UINT count) {
    for (UINT i = 0; i < count; ++i) {
        out.push_back(objects != nullptr ? objects[i] : nullptr);
    }
}

// A slot range's call: the objects, then the first slot and the count.
template <class T> void logRange(D3D11Call* call, UINT startSlot, UINT count, T* const* objects) {
    // A null call means recording is off, so callers can pass the result of logged() straight in.
    if (call != nullptr) {
        addIdentities(call->objects, objects, count);
        call->values.assign({startSlot, count});
    }
}

// The cast is made only after GetType has confirmed the dimension. Null and other kinds of
// resource both give null, which lets callers treat them with one test.
ID3D11Buffer* asBuffer(ID3D11Resource* resource) {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    if (resource == nullptr) {
        return nullptr;
    }
    resource->GetType(&dimension);
    return dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? static_cast<ID3D11Buffer*>(resource) : nullptr;
}

// Counterpart of asBuffer for 2D textures, with the same null result for anything else.
ID3D11Texture2D* asTexture(ID3D11Resource* resource) {
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    if (resource == nullptr) {
        return nullptr;
    }
    resource->GetType(&dimension);
    return dimension == D3D11_RESOURCE_DIMENSION_TEXTURE2D ? static_cast<ID3D11Texture2D*>(resource)
                                                           : nullptr;
}

// A dynamic texture's subresource handed out for writing; its old contents are gone.
HRESULT mapTexture(ID3D11Texture2D* texture, UINT subresource, D3D11_MAP type,
                   D3D11_MAPPED_SUBRESOURCE* mapped) {
    const D3D11_TEXTURE2D_DESC& d = texture->desc();
    // Only a discarding write to a dynamic, CPU-writable texture is accepted, and subresource must
    // index an existing entry.
    if (mapped == nullptr || subresource >= texture->subresources().size() ||
        d.Usage != D3D11_USAGE_DYNAMIC || (d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE) == 0 ||
        type != D3D11_MAP_WRITE_DISCARD) {
        return E_INVALIDARG;
    }
    ID3D11Texture2D::Subresource& s = texture->subresources()[subresource];
    std::vector<std::uint8_t>& bytes = s.bytes();
    // The pointer leads straight into the subresource's storage, so writes land there at once. No
    // mapped flag is set for textures, and Unmap has nothing to undo for them.
    mapped->pData = bytes.data();
    mapped->RowPitch = s.rowPitch;
    mapped->DepthPitch = static_cast<UINT>(bytes.size());
    return S_OK;
}

} // namespace

// Opens a new entry in the call log, or returns null when recording is off. The caller then fills
// in the lists that suit its call.
D3D11Call* ID3D11DeviceContext::logged(D3D11Call::Kind kind) {
    if (!_recording) {
        return nullptr;
    }
    D3D11Call& call = _calls.push();
    call.kind = kind;
    // The entry may carry the lists of an earlier call. Clearing them keeps their storage for
    // reuse.
    call.objects.clear();
    call.values.clear();
    return &call;
}

// For calls with a fixed set of arguments. Setters test _recording before coming here, which
// spares them building the lists when nothing is recorded.
void ID3D11DeviceContext::log(D3D11Call::Kind kind, std::initializer_list<const void*> objects,
                              std::initializer_list<std::uint32_t> values) {
    if (D3D11Call* call = logged(kind)) {
        call->objects.assign(objects);
        call->values.assign(values);
    }
}

// Gives a draw record the contents of vertex slot 0. A copy starts at byte 0 of the buffer, not at
// the binding's offset, so the offset and stride saved with the record still apply to it.
D3D11DrawRecord::Contents ID3D11DeviceContext::verticesRead(const ID3D11Buffer& vertices,
                                                            D3D11DrawRecord::Kind kind, UINT count,
                                                            UINT start, INT baseVertex) {
    // A static block is shared: nothing rewrites it each frame. A dynamic one is mapped again for the next
    // draw; sharing it would make that map copy the whole block, so the record copies what this draw read.
    if (vertices.desc().Usage != D3D11_USAGE_DYNAMIC) {
        return vertices.snapshot();
    }
    const bool indexed =
        kind == D3D11DrawRecord::Kind::DrawIndexed || kind == D3D11DrawRecord::Kind::DrawIndexedInstanced;
    std::uint64_t last = std::uint64_t{start} + count; // one past the last vertex read
    if (indexed) {
        const ID3D11Buffer* indices = _pipeline.indexBuffer;
        // Without indices the highest vertex cannot be worked out, so the whole block is shared
        // instead.
        if (indices == nullptr) {
            return vertices.snapshot();
        }
        // IASetIndexBuffer lets a non-null buffer in only with a 16-bit or 32-bit format, so
        // whatever is not R32_UINT is 2 bytes wide here.
        const std::size_t width = _pipeline.indexFormat == DXGI_FORMAT_R32_UINT ? 4 : 2;
        const std::vector<std::uint8_t>& bytes = indices->bytes();
        std::uint64_t highest = 0;
        // The sum is made in 64 bits, because start + count could wrap in 32.
        for (std::uint64_t i = start; i < std::uint64_t{start} + count; ++i) {
            const std::uint64_t at = _pipeline.indexOffset + i * width;
            // Indices past the end of the buffer end the scan, and the highest one found so far
            // stands.
            if (at + width > bytes.size()) {
                break;
            }
            std::uint32_t index = 0;
            std::memcpy(&index, bytes.data() + at, width);
            highest = std::max<std::uint64_t>(highest, index);
        }
        // baseVertex may be negative, hence the signed sum. A highest index of 7 with baseVertex
        // -3 gives 5, one past vertex 4; a sum of 0 or less means no vertex is counted.
        const std::int64_t end = static_cast<std::int64_t>(highest) + 1 + baseVertex;
        last = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    const std::vector<std::uint8_t>& bytes = vertices.bytes();
    const D3D11VertexBufferBinding& binding = _pipeline.vertexBuffers[0];
    // With offset 64, stride 32, start 4 and count 6 in a plain draw, last is 10 and read is 64 +
    // 320 = 384 bytes. The result is then cut to the buffer's size, so a draw that reaches past
    // the end copies just what exists.
    const std::uint64_t read = std::uint64_t{binding.offset} + last * binding.stride;
    const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(read, bytes.size()));
    Platform::D3D11::BytesPool::Block copy = _bytesPool.take(end);
    std::copy_n(bytes.begin(), end, copy->begin());
    return copy;
}

// Logs the draw as a call, then saves the pipeline and the buffer contents it would read, so that
// later binds and writes do not change what the record shows.
void ID3D11DeviceContext::record(D3D11DrawRecord::Kind kind, UINT count, UINT instances, UINT start,
                                 INT baseVertex, UINT startInstance) {
    // Indexed by the draw kind's numeric value, so the entries must stand in the order of
    // D3D11DrawRecord::Kind. A new kind needs its entry here.
    static constexpr D3D11Call::Kind kCallOf[] = {D3D11Call::Kind::Draw, D3D11Call::Kind::DrawIndexed,
                                                  D3D11Call::Kind::DrawIndexedInstanced,
                                                  D3D11Call::Kind::DrawInstanced};
    if (!_recording) {
        return;
    }
    // baseVertex is logged as its 32-bit pattern: -1 appears as 0xFFFFFFFF.
    log(kCallOf[static_cast<int>(kind)], {},
        {count, instances, start, static_cast<std::uint32_t>(baseVertex), startInstance});
    // The slot may still hold the oldest record (the ring is full): its blocks go back first.
    D3D11DrawRecord& r = _draws.push();
    releaseContents(r);
    r.kind = kind;
    r.count = count;
    r.instanceCount = instances;
    r.start = start;
    r.baseVertex = baseVertex;
    r.startInstance = startInstance;
    r.topology = _topology;
    r.renderTargets.assign(_renderTargets.begin(), _renderTargets.end());
    r.depthStencil = _depthStencil;
    // Copies the bindings with no AddRef here; the buffer contents are held separately through the
    // blocks taken below.
    r.state = _pipeline;
    // Slots with no buffer bound are skipped and keep what releaseContents left in them, another
    // reason it has to run first.
    for (UINT i = 0; i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++i) {
        if (_pipeline.vs.constantBuffers[i] != nullptr) {
            r.vsConstants[i] = _pipeline.vs.constantBuffers[i]->snapshot();
        }
        if (_pipeline.ps.constantBuffers[i] != nullptr) {
            r.psConstants[i] = _pipeline.ps.constantBuffers[i]->snapshot();
        }
    }
    // Contents are saved for vertex slot 0 alone. The other slots appear in the record just as
    // bindings.
    if (const ID3D11Buffer* vertices = _pipeline.vertexBuffers[0].buffer) {
        r.vertices0 = verticesRead(*vertices, kind, count, start, baseVertex);
    }
}

// Covers every constant slot, bound or not, so giveBack has to accept blocks that hold nothing. A
// new kind of saved contents must be returned here too, as both record and clearRecords rely on
// it.
void ID3D11DeviceContext::releaseContents(D3D11DrawRecord& r) {
    for (UINT i = 0; i < D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT; ++i) {
        _bytesPool.giveBack(r.vsConstants[i]);
        _bytesPool.giveBack(r.psConstants[i]);
    }
    _bytesPool.giveBack(r.vertices0);
}

void ID3D11DeviceContext::clearRecords() {
    // The records let their blocks go, so that a buffer's next write finds its block free and the pool
    // has the copies' blocks for the next frame.
    for (D3D11DrawRecord& r : _draws) {
        releaseContents(r);
    }
    // Clearing comes after the loop, which could no longer reach the records' blocks once the ring
    // is empty.
    _draws.clear();
    _calls.clear();
}

// Drops the context's references to its pipeline objects without logging a call. Render targets
// and the depth-stencil view are kept outside _pipeline and are not touched.
void ID3D11DeviceContext::unbindPipeline() {
    D3D11PipelineState& p = _pipeline;
    rebind(p.inputLayout, static_cast<ID3D11InputLayout*>(nullptr));
    for (auto& v : p.vertexBuffers) {
        rebind(v.buffer, static_cast<ID3D11Buffer*>(nullptr));
    }
    rebind(p.indexBuffer, static_cast<ID3D11Buffer*>(nullptr));
    rebind(p.vertexShader, static_cast<ID3D11VertexShader*>(nullptr));
    rebind(p.pixelShader, static_cast<ID3D11PixelShader*>(nullptr));
    rebind(p.computeShader, static_cast<ID3D11ComputeShader*>(nullptr));
    for (D3D11StageBindings* stage : {&p.vs, &p.ps}) {
        releaseAll(stage->constantBuffers);
        releaseAll(stage->resources);
        releaseAll(stage->samplers);
    }
    rebind(p.blendState, static_cast<ID3D11BlendState*>(nullptr));
    rebind(p.depthStencilState, static_cast<ID3D11DepthStencilState*>(nullptr));
    rebind(p.rasterizerState, static_cast<ID3D11RasterizerState*>(nullptr));
    // Resets the plain values as well, such as strides, index format and blend factor. It must
    // come last: overwriting the pointers before the rebinds would lose them with their references
    // still held.
    p = D3D11PipelineState{};
}

// Like the other setters, logs the call before acting on it, so binding the same object again
// still appears in the log although rebind does nothing.
void ID3D11DeviceContext::IASetInputLayout(ID3D11InputLayout* layout) {
    if (_recording) {
        log(D3D11Call::Kind::IASetInputLayout, {layout}, {});
    }
    rebind(_pipeline.inputLayout, layout);
}

void ID3D11DeviceContext::IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers,
                                             const UINT* strides, const UINT* offsets) {
    if (D3D11Call* call = logged(D3D11Call::Kind::IASetVertexBuffers)) {
        addIdentities(call->objects, buffers, count);
        call->values.assign({startSlot, count});
        // Strides and offsets alternate after the range. Start slot 1 with two buffers, strides 32
        // and 16 and offsets 0 and 64, logs 1, 2, 32, 0, 16, 64.
        for (UINT i = 0; i < count; ++i) {
            call->values.push_back(strides != nullptr ? strides[i] : 0);
            call->values.push_back(offsets != nullptr ? offsets[i] : 0);
        }
    }
    // A range beyond the API's limit refuses the whole call. A range within it but past the slots
    // kept here is cut short in the loop, and its lower slots are still bound.
    if (startSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT - startSlot) {
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        const UINT slot = startSlot + i;
        if (slot >= _pipeline.vertexBuffers.size()) {
            break; // slots the program never uses are not kept
        }
        D3D11VertexBufferBinding& b = _pipeline.vertexBuffers[slot];
        rebind(b.buffer, buffers != nullptr ? buffers[i] : nullptr);
        b.stride = strides != nullptr ? strides[i] : 0;
        b.offset = offsets != nullptr ? offsets[i] : 0;
    }
}

void ID3D11DeviceContext::IASetIndexBuffer(ID3D11Buffer* buffer, DXGI_FORMAT format, UINT offset) {
    if (_recording) {
        log(D3D11Call::Kind::IASetIndexBuffer, {buffer}, {format, offset});
    }
    // A refused format leaves the earlier binding in place. Unbinding with a null buffer is
    // accepted with any format.
    if (buffer != nullptr && format != DXGI_FORMAT_R16_UINT && format != DXGI_FORMAT_R32_UINT) {
        return;
    }
    rebind(_pipeline.indexBuffer, buffer);
    _pipeline.indexFormat = format;
    _pipeline.indexOffset = offset;
}

void ID3D11DeviceContext::VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const*, UINT) {
    if (_recording) {
        log(D3D11Call::Kind::VSSetShader, {shader}, {});
    }
    rebind(_pipeline.vertexShader, shader);
}

void ID3D11DeviceContext::PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const*, UINT) {
    if (_recording) {
        log(D3D11Call::Kind::PSSetShader, {shader}, {});
    }
    rebind(_pipeline.pixelShader, shader);
}

void ID3D11DeviceContext::CSSetShader(ID3D11ComputeShader* shader, ID3D11ClassInstance* const*, UINT) {
    if (_recording) {
        log(D3D11Call::Kind::CSSetShader, {shader}, {});
    }
    rebind(_pipeline.computeShader, shader);
}

// The log receives the range as passed, even when bindRange then refuses it and the bindings stay
// as they were.
void ID3D11DeviceContext::VSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) {
    logRange(logged(D3D11Call::Kind::VSSetConstantBuffers), startSlot, count, buffers);
    bindRange(_pipeline.vs.constantBuffers, startSlot, count, buffers);
}

void ID3D11DeviceContext::PSSetConstantBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers) {
    logRange(logged(D3D11Call::Kind::PSSetConstantBuffers), startSlot, count, buffers);
    bindRange(_pipeline.ps.constantBuffers, startSlot, count, buffers);
}

// The limit is the number of view slots kept per stage. Unlike vertex buffers, a range that runs
// past it binds nothing at all.
void ID3D11DeviceContext::VSSetShaderResources(UINT startSlot, UINT count,
                                               ID3D11ShaderResourceView* const* views) {
    logRange(logged(D3D11Call::Kind::VSSetShaderResources), startSlot, count, views);
    bindRange(_pipeline.vs.resources, startSlot, count, views);
}

void ID3D11DeviceContext::PSSetShaderResources(UINT startSlot, UINT count,
                                               ID3D11ShaderResourceView* const* views) {
    logRange(logged(D3D11Call::Kind::PSSetShaderResources), startSlot, count, views);
    bindRange(_pipeline.ps.resources, startSlot, count, views);
}

namespace {

// Each non-null view handed out carries a reference that the caller must release. Slots past the
// kept ones read as null, so the output is filled for the full count.
void getRange(const std::array<ID3D11ShaderResourceView*, D3D11_STANDIN_SHADER_RESOURCE_SLOT_COUNT>& bound,
              UINT startSlot, UINT count, ID3D11ShaderResourceView** views) {
    if (views == nullptr) {
        return;
    }
    for (UINT i = 0; i < count; ++i) {
        const UINT slot = startSlot + i;
        views[i] = slot < bound.size() ? bound[slot] : nullptr;
        if (views[i] != nullptr) {
            views[i]->AddRef();
        }
    }
}

} // namespace

void ID3D11DeviceContext::VSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views) {
    getRange(_pipeline.vs.resources, startSlot, count, views);
}

void ID3D11DeviceContext::PSGetShaderResources(UINT startSlot, UINT count, ID3D11ShaderResourceView** views) {
    getRange(_pipeline.ps.resources, startSlot, count, views);
}

void ID3D11DeviceContext::VSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers) {
    logRange(logged(D3D11Call::Kind::VSSetSamplers), startSlot, count, samplers);
    bindRange(_pipeline.vs.samplers, startSlot, count, samplers);
}

void ID3D11DeviceContext::PSSetSamplers(UINT startSlot, UINT count, ID3D11SamplerState* const* samplers) {
    logRange(logged(D3D11Call::Kind::PSSetSamplers), startSlot, count, samplers);
    bindRange(_pipeline.ps.samplers, startSlot, count, samplers);
}

// The log holds the state and the sample mask but not the blend factor, which reaches a draw
// record through the saved pipeline.
void ID3D11DeviceContext::OMSetBlendState(ID3D11BlendState* state, const float blendFactor[4],
                                          UINT sampleMask) {
    if (_recording) {
        log(D3D11Call::Kind::OMSetBlendState, {state}, {sampleMask});
    }
    rebind(_pipeline.blendState, state);
    // A null factor means (1, 1, 1, 1).
    for (int i = 0; i < 4; ++i) {
        _pipeline.blendFactor[static_cast<std::size_t>(i)] = blendFactor != nullptr ? blendFactor[i] : 1.0f;
    }
    _pipeline.sampleMask = sampleMask;
}

// The stencil reference is taken even when state is null or already bound.
void ID3D11DeviceContext::OMSetDepthStencilState(ID3D11DepthStencilState* state, UINT stencilRef) {
    if (_recording) {
        log(D3D11Call::Kind::OMSetDepthStencilState, {state}, {stencilRef});
    }
    rebind(_pipeline.depthStencilState, state);
    _pipeline.stencilRef = stencilRef;
}

void ID3D11DeviceContext::RSSetState(ID3D11RasterizerState* state) {
    if (_recording) {
        log(D3D11Call::Kind::RSSetState, {state}, {});
    }
    rebind(_pipeline.rasterizerState, state);
}

HRESULT ID3D11DeviceContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP type, UINT,
                                 D3D11_MAPPED_SUBRESOURCE* mapped) {
    if (_recording) {
        log(D3D11Call::Kind::Map, {resource}, {subresource, type});
    }
    // Cleared before the checks, so after a failed call the caller finds a null pData and not a
    // stale pointer.
    if (mapped != nullptr) {
        *mapped = D3D11_MAPPED_SUBRESOURCE{};
    }
    if (ID3D11Texture2D* texture = asTexture(resource)) {
        return mapTexture(texture, subresource, type, mapped);
    }
    ID3D11Buffer* buffer = asBuffer(resource);
    // A buffer that is already mapped is refused until Unmap clears its flag.
    if (buffer == nullptr || mapped == nullptr || subresource != 0 || buffer->_mapped) {
        return E_INVALIDARG;
    }
    const D3D11_BUFFER_DESC& d = buffer->desc();
    const bool dynamicWrite =
        d.Usage == D3D11_USAGE_DYNAMIC && (d.CPUAccessFlags & D3D11_CPU_ACCESS_WRITE) != 0;
    if (!dynamicWrite || (type != D3D11_MAP_WRITE_DISCARD && type != D3D11_MAP_WRITE_NO_OVERWRITE)) {
        return E_INVALIDARG;
    }
    // Discard tells the buffer that its old bytes need not survive, while no-overwrite has to keep
    // them, because the caller will write just some of them.
    std::vector<std::uint8_t>& bytes = buffer->writable(
        type == D3D11_MAP_WRITE_DISCARD ? ID3D11Buffer::Prior::Undefined : ID3D11Buffer::Prior::Kept,
        &_bytesPool);
    buffer->_mapped = true;
    mapped->pData = bytes.data();
    mapped->RowPitch = d.ByteWidth;
    mapped->DepthPitch = d.ByteWidth;
    return S_OK;
}

// Copies nothing, since the mapped pointer led to the buffer's own storage. It just allows the
// next Map.
void ID3D11DeviceContext::Unmap(ID3D11Resource* resource, UINT subresource) {
    if (_recording) {
        log(D3D11Call::Kind::Unmap, {resource}, {subresource});
    }
    if (ID3D11Buffer* buffer = asBuffer(resource)) {
        buffer->_mapped = false;
    }
}

void ID3D11DeviceContext::UpdateSubresource(ID3D11Resource* resource, UINT subresource, const D3D11_BOX* box,
                                            const void* data, UINT rowPitch, UINT depthPitch) {
    if (_recording) {
        log(D3D11Call::Kind::UpdateSubresource, {resource}, {subresource, rowPitch, depthPitch});
    }
    ID3D11Buffer* buffer = asBuffer(resource);
    // Bytes are written to default-usage buffers only; any other resource returns here, with the
    // call already logged.
    if (buffer == nullptr || data == nullptr || subresource != 0 ||
        buffer->desc().Usage != D3D11_USAGE_DEFAULT) {
        return;
    }
    const UINT width = buffer->desc().ByteWidth;
    UINT begin = 0;
    UINT end = width;
    if (box != nullptr) {
        // Constant buffers are updated whole; a box outside the buffer writes nothing.
        if ((buffer->desc().BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0 || box->left >= box->right ||
            box->right > width) {
            return;
        }
        begin = box->left;
        end = box->right;
    }
    // A write that covers the full width lets the buffer drop its old bytes. With a width of 256
    // and a box from 64 to 128, 64 bytes are written at offset 64 and the rest must be kept. The
    // source is read from its start, not from the box's left edge.
    const auto prior = end - begin == width ? ID3D11Buffer::Prior::Overwritten : ID3D11Buffer::Prior::Kept;
    std::memcpy(buffer->writable(prior, &_bytesPool).data() + begin, data, end - begin);
}
