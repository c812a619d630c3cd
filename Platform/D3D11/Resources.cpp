// Buffers, state objects, shaders and input layouts of the Direct3D 11 stand-in.

#include <cstring>

#include "Platform/D3D11/Format.h"
#include "Platform/D3D11/StandIn.h"

using Platform::D3D11::Testing::Creation;

namespace {

std::uint32_t bits(float value) {
    std::uint32_t out = 0;
    std::memcpy(&out, &value, sizeof out);
    return out;
}

// Field by field, so padding never decides whether two descriptions are the same.
D3D11StateCache::Key keyOf(const D3D11_BLEND_DESC& d) {
    D3D11StateCache::Key k{static_cast<std::uint32_t>(d.AlphaToCoverageEnable != 0),
                           static_cast<std::uint32_t>(d.IndependentBlendEnable != 0)};
    // Without independent blending only the first target's settings count.
    const int targets = d.IndependentBlendEnable != 0 ? 8 : 1;
    for (int i = 0; i < targets; ++i) {
        const auto& t = d.RenderTarget[i];
        k.insert(k.end(), {static_cast<std::uint32_t>(t.BlendEnable != 0), t.SrcBlend, t.DestBlend, t.BlendOp,
                           t.SrcBlendAlpha, t.DestBlendAlpha, t.BlendOpAlpha, t.RenderTargetWriteMask});
    }
    return k;
}

D3D11StateCache::Key keyOf(const D3D11_DEPTH_STENCIL_DESC& d) {
    return {static_cast<std::uint32_t>(d.DepthEnable != 0),
            d.DepthWriteMask,
            d.DepthFunc,
            static_cast<std::uint32_t>(d.StencilEnable != 0),
            d.StencilReadMask,
            d.StencilWriteMask,
            d.FrontFace.StencilFailOp,
            d.FrontFace.StencilDepthFailOp,
            d.FrontFace.StencilPassOp,
            d.FrontFace.StencilFunc,
            d.BackFace.StencilFailOp,
            d.BackFace.StencilDepthFailOp,
            d.BackFace.StencilPassOp,
            d.BackFace.StencilFunc};
}

D3D11StateCache::Key keyOf(const D3D11_RASTERIZER_DESC& d) {
    return {d.FillMode,
            d.CullMode,
            static_cast<std::uint32_t>(d.FrontCounterClockwise != 0),
            static_cast<std::uint32_t>(d.DepthBias),
            bits(d.DepthBiasClamp),
            bits(d.SlopeScaledDepthBias),
            static_cast<std::uint32_t>(d.DepthClipEnable != 0),
            static_cast<std::uint32_t>(d.ScissorEnable != 0),
            static_cast<std::uint32_t>(d.MultisampleEnable != 0),
            static_cast<std::uint32_t>(d.AntialiasedLineEnable != 0)};
}

D3D11StateCache::Key keyOf(const D3D11_SAMPLER_DESC& d) {
    return {d.Filter,
            d.AddressU,
            d.AddressV,
            d.AddressW,
            bits(d.MipLODBias),
            d.MaxAnisotropy,
            d.ComparisonFunc,
            bits(d.BorderColor[0]),
            bits(d.BorderColor[1]),
            bits(d.BorderColor[2]),
            bits(d.BorderColor[3]),
            bits(d.MinLOD),
            bits(d.MaxLOD)};
}

bool validBlend(D3D11_BLEND b) {
    return b >= D3D11_BLEND_ZERO && b <= D3D11_BLEND_INV_DEST_COLOR;
}
bool validBlendOp(D3D11_BLEND_OP op) {
    return op >= D3D11_BLEND_OP_ADD && op <= D3D11_BLEND_OP_MAX;
}
bool validComparison(D3D11_COMPARISON_FUNC f) {
    return f >= D3D11_COMPARISON_NEVER && f <= D3D11_COMPARISON_ALWAYS;
}
bool validStencilOp(D3D11_STENCIL_OP op) {
    return op >= D3D11_STENCIL_OP_KEEP && op <= D3D11_STENCIL_OP_DECR;
}
bool validAddress(D3D11_TEXTURE_ADDRESS_MODE m) {
    return m >= D3D11_TEXTURE_ADDRESS_WRAP && m <= D3D11_TEXTURE_ADDRESS_MIRROR_ONCE;
}
bool validFaces(const D3D11_DEPTH_STENCILOP_DESC& f) {
    return validStencilOp(f.StencilFailOp) && validStencilOp(f.StencilDepthFailOp) &&
           validStencilOp(f.StencilPassOp) && validComparison(f.StencilFunc);
}

bool valid(const D3D11_BLEND_DESC& d) {
    for (const auto& t : d.RenderTarget) {
        if (t.BlendEnable != 0 && (!validBlend(t.SrcBlend) || !validBlend(t.DestBlend) ||
                                   !validBlendOp(t.BlendOp) || !validBlend(t.SrcBlendAlpha) ||
                                   !validBlend(t.DestBlendAlpha) || !validBlendOp(t.BlendOpAlpha))) {
            return false;
        }
        if (d.IndependentBlendEnable == 0) {
            break;
        }
    }
    return true;
}

bool valid(const D3D11_DEPTH_STENCIL_DESC& d) {
    return d.DepthWriteMask <= D3D11_DEPTH_WRITE_MASK_ALL && validComparison(d.DepthFunc) &&
           validFaces(d.FrontFace) && validFaces(d.BackFace);
}

bool valid(const D3D11_RASTERIZER_DESC& d) {
    return (d.FillMode == D3D11_FILL_SOLID || d.FillMode == D3D11_FILL_WIREFRAME) &&
           d.CullMode >= D3D11_CULL_NONE && d.CullMode <= D3D11_CULL_BACK;
}

bool valid(const D3D11_SAMPLER_DESC& d) {
    return validAddress(d.AddressU) && validAddress(d.AddressV) && validAddress(d.AddressW) &&
           d.MaxAnisotropy <= 16 && validComparison(d.ComparisonFunc) && d.MinLOD <= d.MaxLOD;
}

// Identical descriptions share one object. A cached object whose last reference is being dropped on
// another thread is replaced rather than revived.
template <class State, class Desc, class Make>
HRESULT sharedState(D3D11StateCache& cache, std::map<D3D11StateCache::Key, State*>& map, Creation call,
                    const Desc* desc, State** out, Make make) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (Platform::D3D11::creationFails(call)) {
        return E_OUTOFMEMORY;
    }
    if (desc == nullptr || !valid(*desc)) {
        return E_INVALIDARG;
    }
    if (out == nullptr) {
        return S_FALSE;
    }
    auto key = keyOf(*desc);
    std::lock_guard lock(cache.mutex);
    auto it = map.find(key);
    if (it != map.end() && it->second->tryAddRef()) {
        *out = it->second;
        return S_OK;
    }
    State* state = make();
    map[std::move(key)] = state;
    *out = state;
    return S_OK;
}

template <class State, class Desc>
void forget(D3D11StateCache& cache, std::map<D3D11StateCache::Key, State*>& map, const Desc& desc,
            State* self) {
    std::lock_guard lock(cache.mutex);
    const auto it = map.find(keyOf(desc));
    if (it != map.end() && it->second == self) {
        map.erase(it);
    }
}

} // namespace

// ---- buffers ----

ID3D11Buffer::ID3D11Buffer(ID3D11Device* device, const D3D11_BUFFER_DESC& desc)
    : ID3D11Resource(device, D3D11_RESOURCE_DIMENSION_BUFFER), _desc(desc),
      _bytes(std::make_shared<std::vector<std::uint8_t>>(desc.ByteWidth, 0)) {}

void ID3D11Buffer::GetDesc(D3D11_BUFFER_DESC* desc) {
    if (desc != nullptr) {
        *desc = _desc;
    }
}

bool ID3D11Buffer::implements(REFIID iid) const {
    return iid == IID_ID3D11Buffer || ID3D11Resource::implements(iid);
}

std::vector<std::uint8_t>& ID3D11Buffer::writable(Prior prior, Platform::D3D11::BytesPool* pool) {
    if (_bytes.use_count() == 1) {
        return *_bytes;
    }
    // A record holds the block: it keeps it and the write goes to another.
    auto next = pool != nullptr ? pool->take(_desc.ByteWidth)
                                : std::make_shared<std::vector<std::uint8_t>>(_desc.ByteWidth, 0);
    if (prior == Prior::Kept) {
        std::memcpy(next->data(), _bytes->data(), _desc.ByteWidth);
    }
    _bytes = std::move(next);
    return *_bytes;
}

HRESULT ID3D11Device::CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                   ID3D11Buffer** buffer) {
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    if (Platform::D3D11::creationFails(Creation::Buffer)) {
        return E_OUTOFMEMORY;
    }
    if (desc == nullptr || desc->ByteWidth == 0) {
        return E_INVALIDARG;
    }
    const bool constant = (desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) != 0;
    if (constant &&
        (desc->ByteWidth % 16 != 0 || desc->ByteWidth > D3D11_REQ_CONSTANT_BUFFER_ELEMENT_COUNT * 16 ||
         desc->BindFlags != D3D11_BIND_CONSTANT_BUFFER)) {
        return E_INVALIDARG;
    }
    switch (desc->Usage) {
    case D3D11_USAGE_DEFAULT:
        if (desc->CPUAccessFlags != 0) {
            return E_INVALIDARG;
        }
        break;
    case D3D11_USAGE_IMMUTABLE:
        if (desc->CPUAccessFlags != 0 || initialData == nullptr) {
            return E_INVALIDARG;
        }
        break;
    case D3D11_USAGE_DYNAMIC:
        if (desc->CPUAccessFlags != D3D11_CPU_ACCESS_WRITE) {
            return E_INVALIDARG;
        }
        break;
    case D3D11_USAGE_STAGING:
        if (desc->BindFlags != 0 || desc->CPUAccessFlags == 0) {
            return E_INVALIDARG;
        }
        break;
    default:
        return E_INVALIDARG;
    }
    if (initialData != nullptr && initialData->pSysMem == nullptr) {
        return E_INVALIDARG;
    }
    if (buffer == nullptr) {
        return S_FALSE;
    }
    auto* b = new ID3D11Buffer(this, *desc);
    if (initialData != nullptr) {
        std::memcpy(b->writable(ID3D11Buffer::Prior::Overwritten, nullptr).data(), initialData->pSysMem,
                    desc->ByteWidth);
    }
    *buffer = b;
    return S_OK;
}

// ---- state objects ----

#define XEL_STANDIN_STATE(Class, Iid, member)                                                                \
    Class::~Class() {                                                                                        \
        forget(*_cache, _cache->member, _desc, this);                                                        \
    }                                                                                                        \
    bool Class::implements(REFIID iid) const {                                                               \
        return iid == Iid || ID3D11DeviceChild::implements(iid);                                             \
    }

XEL_STANDIN_STATE(ID3D11BlendState, IID_ID3D11BlendState, blend)
XEL_STANDIN_STATE(ID3D11DepthStencilState, IID_ID3D11DepthStencilState, depthStencil)
XEL_STANDIN_STATE(ID3D11RasterizerState, IID_ID3D11RasterizerState, rasterizer)
XEL_STANDIN_STATE(ID3D11SamplerState, IID_ID3D11SamplerState, sampler)
#undef XEL_STANDIN_STATE

HRESULT ID3D11Device::CreateBlendState(const D3D11_BLEND_DESC* desc, ID3D11BlendState** state) {
    return sharedState(*_states, _states->blend, Creation::BlendState, desc, state,
                       [&] { return new ID3D11BlendState(this, *desc, _states); });
}

HRESULT ID3D11Device::CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* desc,
                                              ID3D11DepthStencilState** state) {
    return sharedState(*_states, _states->depthStencil, Creation::DepthStencilState, desc, state,
                       [&] { return new ID3D11DepthStencilState(this, *desc, _states); });
}

HRESULT ID3D11Device::CreateRasterizerState(const D3D11_RASTERIZER_DESC* desc,
                                            ID3D11RasterizerState** state) {
    return sharedState(*_states, _states->rasterizer, Creation::RasterizerState, desc, state,
                       [&] { return new ID3D11RasterizerState(this, *desc, _states); });
}

HRESULT ID3D11Device::CreateSamplerState(const D3D11_SAMPLER_DESC* desc, ID3D11SamplerState** state) {
    return sharedState(*_states, _states->sampler, Creation::SamplerState, desc, state,
                       [&] { return new ID3D11SamplerState(this, *desc, _states); });
}

// ---- shaders and input layouts ----

ID3D11ShaderStandIn::ID3D11ShaderStandIn(ID3D11Device* device, const void* bytecode, SIZE_T size)
    : ID3D11DeviceChild(device), _bytecode(static_cast<const std::uint8_t*>(bytecode),
                                           static_cast<const std::uint8_t*>(bytecode) + size) {}

bool ID3D11VertexShader::implements(REFIID iid) const {
    return iid == IID_ID3D11VertexShader || ID3D11DeviceChild::implements(iid);
}
bool ID3D11PixelShader::implements(REFIID iid) const {
    return iid == IID_ID3D11PixelShader || ID3D11DeviceChild::implements(iid);
}
bool ID3D11ComputeShader::implements(REFIID iid) const {
    return iid == IID_ID3D11ComputeShader || ID3D11DeviceChild::implements(iid);
}

namespace {

// Any bytes make a shader here; only missing byte code is refused.
template <class Shader>
HRESULT makeShader(ID3D11Device* device, Creation call, const void* bytecode, SIZE_T size, Shader** out,
                   Shader* (*make)(ID3D11Device*, const void*, SIZE_T)) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (Platform::D3D11::creationFails(call)) {
        return E_OUTOFMEMORY;
    }
    if (bytecode == nullptr || size == 0) {
        return E_INVALIDARG;
    }
    if (out == nullptr) {
        return S_FALSE;
    }
    *out = make(device, bytecode, size);
    return S_OK;
}

} // namespace

HRESULT ID3D11Device::CreateVertexShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage*,
                                         ID3D11VertexShader** shader) {
    return makeShader<ID3D11VertexShader>(
        this, Creation::VertexShader, bytecode, size, shader,
        [](ID3D11Device* d, const void* b, SIZE_T s) { return new ID3D11VertexShader(d, b, s); });
}

HRESULT ID3D11Device::CreatePixelShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage*,
                                        ID3D11PixelShader** shader) {
    return makeShader<ID3D11PixelShader>(
        this, Creation::PixelShader, bytecode, size, shader,
        [](ID3D11Device* d, const void* b, SIZE_T s) { return new ID3D11PixelShader(d, b, s); });
}

HRESULT ID3D11Device::CreateComputeShader(const void* bytecode, SIZE_T size, ID3D11ClassLinkage*,
                                          ID3D11ComputeShader** shader) {
    return makeShader<ID3D11ComputeShader>(
        this, Creation::ComputeShader, bytecode, size, shader,
        [](ID3D11Device* d, const void* b, SIZE_T s) { return new ID3D11ComputeShader(d, b, s); });
}

ID3D11InputLayout::ID3D11InputLayout(ID3D11Device* device, const D3D11_INPUT_ELEMENT_DESC* elements,
                                     UINT count)
    : ID3D11DeviceChild(device) {
    for (UINT i = 0; i < count; ++i) {
        Element e{elements[i].SemanticName, elements[i]};
        _elements.push_back(std::move(e));
        _elements.back().desc.SemanticName = nullptr; // the caller's text may go; the copy above stays
    }
}

bool ID3D11InputLayout::implements(REFIID iid) const {
    return iid == IID_ID3D11InputLayout || ID3D11DeviceChild::implements(iid);
}

HRESULT ID3D11Device::CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* elements, UINT count,
                                        const void* bytecode, SIZE_T size, ID3D11InputLayout** layout) {
    if (layout != nullptr) {
        *layout = nullptr;
    }
    if (Platform::D3D11::creationFails(Creation::InputLayout)) {
        return E_OUTOFMEMORY;
    }
    if (bytecode == nullptr || size == 0 || count > D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        (count > 0 && elements == nullptr)) {
        return E_INVALIDARG;
    }
    for (UINT i = 0; i < count; ++i) {
        if (elements[i].SemanticName == nullptr ||
            elements[i].InputSlot >= D3D11_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
            Platform::D3D11::bytesPerTexel(elements[i].Format) == 0) {
            return E_INVALIDARG;
        }
    }
    if (layout == nullptr) {
        return S_FALSE;
    }
    *layout = new ID3D11InputLayout(this, elements, count);
    return S_OK;
}
