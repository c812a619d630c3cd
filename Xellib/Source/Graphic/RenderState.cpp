#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"

#include <cstring>
#include <utility>
#include <vector>

namespace Xellib {

namespace {

struct BlendPreset {
    bool enable;
    D3D11_BLEND source;
    D3D11_BLEND destination;
    D3D11_BLEND_OP operation;
    std::uint8_t writeMask;
};

// By blendMode: "Normal", "Add", "Sub", "Reverse", "HalfAdd", "None", "NoneColor", "Add_NoneA",
// "Sub_NoneA", "Normal_NoneA", "Mul".
constexpr BlendPreset kBlendPresets[RenderState::kBlendPresetCount] = {
    {true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
     D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_OP_REV_SUBTRACT, D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_INV_DEST_COLOR, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
     D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
     D3D11_COLOR_WRITE_ENABLE_ALL},
    {false, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL},
    {false, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, 0},
    {true, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_ONE, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_ONE, D3D11_BLEND_OP_REV_SUBTRACT, D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_SRC_COLOR, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_OP_ADD,
     D3D11_COLOR_WRITE_ENABLE_ALL},
    {true, D3D11_BLEND_INV_SRC_COLOR, D3D11_BLEND_DEST_COLOR, D3D11_BLEND_OP_ADD,
     D3D11_COLOR_WRITE_ENABLE_ALL},
};

// Index tables. A word outside its table takes the default entry instead of reading past it.
template <class T, std::size_t N> T pick(const T (&table)[N], std::int32_t index, std::int32_t fallback) {
    return table[index >= 0 && static_cast<std::size_t>(index) < N ? index : fallback];
}

constexpr D3D11_COMPARISON_FUNC kComparison[] = {D3D11_COMPARISON_NEVER,         D3D11_COMPARISON_LESS,
                                                 D3D11_COMPARISON_EQUAL,         D3D11_COMPARISON_LESS_EQUAL,
                                                 D3D11_COMPARISON_GREATER,       D3D11_COMPARISON_NOT_EQUAL,
                                                 D3D11_COMPARISON_GREATER_EQUAL, D3D11_COMPARISON_ALWAYS};
constexpr D3D11_STENCIL_OP kStencilOp[] = {
    D3D11_STENCIL_OP_KEEP,     D3D11_STENCIL_OP_ZERO,   D3D11_STENCIL_OP_REPLACE, D3D11_STENCIL_OP_INCR_SAT,
    D3D11_STENCIL_OP_DECR_SAT, D3D11_STENCIL_OP_INVERT, D3D11_STENCIL_OP_INCR,    D3D11_STENCIL_OP_DECR};
constexpr D3D11_CULL_MODE kCull[] = {D3D11_CULL_NONE, D3D11_CULL_FRONT, D3D11_CULL_BACK};
constexpr D3D11_FILL_MODE kFill[] = {D3D11_FILL_SOLID, D3D11_FILL_WIREFRAME};
constexpr D3D11_TEXTURE_ADDRESS_MODE kAddress[] = {D3D11_TEXTURE_ADDRESS_WRAP, D3D11_TEXTURE_ADDRESS_MIRROR,
                                                   D3D11_TEXTURE_ADDRESS_CLAMP,
                                                   D3D11_TEXTURE_ADDRESS_MIRROR_ONCE};
constexpr UINT kAnisotropy[] = {1, 2, 4, 8, 16};
// [mipFilter][filter]
constexpr D3D11_FILTER kFilter[3][4] = {
    {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_FILTER_ANISOTROPIC,
     D3D11_FILTER_ANISOTROPIC},
    {D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D11_FILTER_ANISOTROPIC,
     D3D11_FILTER_ANISOTROPIC},
    {D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR, D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_FILTER_ANISOTROPIC,
     D3D11_FILTER_ANISOTROPIC},
};

ID3D11Device* device() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getDevice() : nullptr;
}

ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}

D3D11_BLEND_DESC blendDescription(const BlendPreset& p) {
    D3D11_BLEND_DESC d{};
    d.AlphaToCoverageEnable = FALSE;
    d.IndependentBlendEnable = FALSE;
    for (D3D11_RENDER_TARGET_BLEND_DESC& t : d.RenderTarget) {
        t = D3D11_RENDER_TARGET_BLEND_DESC{
            p.enable ? TRUE : FALSE,   p.source,    p.destination, p.operation, D3D11_BLEND_SRC_ALPHA,
            D3D11_BLEND_INV_SRC_ALPHA, p.operation, p.writeMask};
    }
    return d;
}

bool sameDepthStencil(const RenderState::Description& a, const RenderState::Description& b) {
    return a.depthEnable == b.depthEnable && a.depthWrite == b.depthWrite &&
           a.stencilEnable == b.stencilEnable && a.depthFunc == b.depthFunc &&
           a.stencilFunc == b.stencilFunc && a.depthSpare == b.depthSpare && a.stencilRef == b.stencilRef &&
           a.stencilFailOp == b.stencilFailOp && a.stencilPassOp == b.stencilPassOp &&
           a.stencilDepthFailOp == b.stencilDepthFailOp;
}

void copyDepthStencil(RenderState::Description& to, const RenderState::Description& from) {
    to.depthEnable = from.depthEnable;
    to.depthWrite = from.depthWrite;
    to.stencilEnable = from.stencilEnable;
    to.depthFunc = from.depthFunc;
    to.stencilFunc = from.stencilFunc;
    to.depthSpare = from.depthSpare;
    to.stencilRef = from.stencilRef;
    to.stencilFailOp = from.stencilFailOp;
    to.stencilPassOp = from.stencilPassOp;
    to.stencilDepthFailOp = from.stencilDepthFailOp;
}

bool sameRasterizer(const RenderState::Description& a, const RenderState::Description& b) {
    return a.cullMode == b.cullMode && a.frontFace == b.frontFace && a.depthBiasEnable == b.depthBiasEnable &&
           a.slopeScaledDepthBias == b.slopeScaledDepthBias && a.depthBias == b.depthBias &&
           a.fillMode == b.fillMode;
}

void copyRasterizer(RenderState::Description& to, const RenderState::Description& from) {
    to.cullMode = from.cullMode;
    to.frontFace = from.frontFace;
    to.depthBiasEnable = from.depthBiasEnable;
    to.slopeScaledDepthBias = from.slopeScaledDepthBias;
    to.depthBias = from.depthBias;
    to.fillMode = from.fillMode;
}

bool sameSampler(const RenderState::Sampler& a, const RenderState::Sampler& b) {
    return a.mipFilter == b.mipFilter && a.filter == b.filter && a.spare0 == b.spare0 &&
           a.addressU == b.addressU && a.addressV == b.addressV && a.addressW == b.addressW &&
           a.anisotropy == b.anisotropy && a.spare1 == b.spare1 && a.mipLodBias == b.mipLodBias;
}

// Truncation toward zero; a bias beyond int range saturates instead of being undefined.
INT depthBiasOf(float bias) {
    if (!(bias > -2147483648.0f)) {
        return bias != bias ? 0 : INT32_MIN;
    }
    if (bias >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<INT>(bias);
}

D3D11_SAMPLER_DESC defaultSamplerImage() {
    D3D11_SAMPLER_DESC d{};
    d.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    d.AddressU = d.AddressV = d.AddressW = static_cast<D3D11_TEXTURE_ADDRESS_MODE>(0);
    d.MipLODBias = 0.0f;
    d.MaxAnisotropy = 0;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.BorderColor[0] = d.BorderColor[1] = d.BorderColor[2] = 0.0f;
    d.BorderColor[3] = 1.0f;
    d.MinLOD = 0.0f;
    d.MaxLOD = D3D11_FLOAT32_MAX;
    return d;
}

// The state objects made so far by their descriptions, each held once: a model that switches between
// a few states every draw takes them from here instead of making them again. Descriptions are built
// from zero, so their bytes compare. Bounded: past the limit a state is made for its one use.
template <class Desc, class State> struct KeptStates {
    static constexpr std::size_t kLimit = 256;
    std::vector<std::pair<Desc, State*>> entries;

    State* find(const Desc& desc) const {
        for (const auto& [kept, state] : entries) {
            if (std::memcmp(&kept, &desc, sizeof desc) == 0) {
                return state;
            }
        }
        return nullptr;
    }
    // Keeps the caller's reference when there is room; false when the caller must release it.
    bool keep(const Desc& desc, State* state) {
        if (entries.size() >= kLimit) {
            return false;
        }
        entries.emplace_back(desc, state);
        return true;
    }
    void release() {
        for (auto& entry : entries) {
            safeRelease(entry.second);
        }
        entries.clear();
    }
};

// The kept state of desc, made on the device when new; null when the device refused it. The caller
// releases the state after use when *owned comes back true.
template <class Desc, class State, class Make>
State* keptState(KeptStates<Desc, State>& kept, const Desc& desc, bool* owned, Make make) {
    *owned = false;
    if (State* state = kept.find(desc)) {
        return state;
    }
    State* state = nullptr;
    if (make(&desc, &state) < 0 || state == nullptr) {
        return nullptr;
    }
    *owned = !kept.keep(desc, state);
    return state;
}

} // namespace

struct RenderState::Impl {
    // Per block, as the state blocks hold them; only the pending block's presets are set.
    std::array<ID3D11BlendState*, kBlendPresetCount> pendingPresets{};
    std::array<ID3D11BlendState*, kBlendPresetCount> appliedPresets{};
    std::array<D3D11_SAMPLER_DESC, kSamplerCount> pendingImages{};
    std::array<D3D11_SAMPLER_DESC, kSamplerCount> appliedImages{};
    bool initialized = false;
    // What the kept states were made on; another device drops them.
    ID3D11Device* keptDevice = nullptr;
    KeptStates<D3D11_DEPTH_STENCIL_DESC, ID3D11DepthStencilState> depthStencils;
    KeptStates<D3D11_RASTERIZER_DESC, ID3D11RasterizerState> rasterizers;
    KeptStates<D3D11_SAMPLER_DESC, ID3D11SamplerState> samplers;

    void releaseKept() {
        depthStencils.release();
        rasterizers.release();
        samplers.release();
        keptDevice = nullptr;
    }
    void keepFor(ID3D11Device* dev) {
        if (dev != keptDevice) {
            releaseKept();
            keptDevice = dev;
        }
    }

    void setBlend(const Description& d) {
        ID3D11DeviceContext* c = context();
        if (c == nullptr) {
            return;
        }
        const bool known = d.blendMode >= 0 && d.blendMode < kBlendPresetCount;
        const std::int32_t mode = d.blendEnable == 0 || !known ? kBlendNone : d.blendMode;
        const float factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        c->OMSetBlendState(pendingPresets[static_cast<std::size_t>(mode)], factor, 0xFFFFFFFFu);
    }

    // False only when a device exists and refused the state: nothing set, nothing to record.
    bool setDepthStencil(const Description& d) {
        ID3D11Device* dev = device();
        ID3D11DeviceContext* c = context();
        if (dev == nullptr || c == nullptr) {
            return true;
        }
        D3D11_DEPTH_STENCIL_DESC desc{};
        desc.DepthEnable = d.depthEnable != 0 ? TRUE : FALSE;
        desc.DepthWriteMask = d.depthWrite != 0 ? D3D11_DEPTH_WRITE_MASK_ALL : D3D11_DEPTH_WRITE_MASK_ZERO;
        desc.DepthFunc = pick(kComparison, d.depthFunc, 3);
        desc.StencilEnable = d.stencilEnable != 0 ? TRUE : FALSE;
        desc.StencilReadMask = 0xFF;
        desc.StencilWriteMask = 0xFF;
        desc.FrontFace = D3D11_DEPTH_STENCILOP_DESC{
            pick(kStencilOp, d.stencilFailOp, 2), pick(kStencilOp, d.stencilDepthFailOp, 2),
            pick(kStencilOp, d.stencilPassOp, 2), pick(kComparison, d.stencilFunc, 0)};
        desc.BackFace = desc.FrontFace;
        keepFor(dev);
        bool owned = false;
        ID3D11DepthStencilState* state = keptState(depthStencils, desc, &owned, [dev](auto* d, auto** out) {
            return checkD3D(dev->CreateDepthStencilState(d, out), "CreateDepthStencilState");
        });
        if (state == nullptr) {
            return false;
        }
        c->OMSetDepthStencilState(state, static_cast<UINT>(d.stencilRef));
        if (owned) {
            state->Release(); // the context keeps its own reference
        }
        return true;
    }

    bool setRasterizer(const Description& d) {
        ID3D11Device* dev = device();
        ID3D11DeviceContext* c = context();
        if (dev == nullptr || c == nullptr) {
            return true;
        }
        D3D11_RASTERIZER_DESC desc{};
        desc.FillMode = pick(kFill, d.fillMode, 0);
        desc.CullMode = pick(kCull, d.cullMode, 2);
        desc.FrontCounterClockwise = d.frontFace == 0 ? TRUE : FALSE;
        desc.DepthBias = d.depthBiasEnable != 0 ? depthBiasOf(d.depthBias) : 0;
        desc.SlopeScaledDepthBias = d.depthBiasEnable != 0 ? d.slopeScaledDepthBias : 0.0f;
        desc.DepthBiasClamp = 0.0f;
        desc.DepthClipEnable = TRUE;
        desc.ScissorEnable = FALSE;
        desc.MultisampleEnable = FALSE;
        desc.AntialiasedLineEnable = FALSE;
        keepFor(dev);
        bool owned = false;
        ID3D11RasterizerState* state = keptState(rasterizers, desc, &owned, [dev](auto* d, auto** out) {
            return checkD3D(dev->CreateRasterizerState(d, out), "CreateRasterizerState");
        });
        if (state == nullptr) {
            return false;
        }
        c->RSSetState(state);
        if (owned) {
            state->Release();
        }
        return true;
    }

    void setSampler(int slot, const Sampler& s) {
        ID3D11Device* dev = device();
        ID3D11DeviceContext* c = context();
        if (dev == nullptr || c == nullptr) {
            return;
        }
        D3D11_SAMPLER_DESC desc = pendingImages[static_cast<std::size_t>(slot)];
        const std::int32_t mip = s.mipFilter >= 0 && s.mipFilter < 3 ? s.mipFilter : 0;
        desc.Filter = pick(kFilter[mip], s.filter, 1);
        desc.AddressU = pick(kAddress, s.addressU, 0);
        desc.AddressV = pick(kAddress, s.addressV, 0);
        desc.AddressW = pick(kAddress, s.addressW, 0);
        desc.MipLODBias = s.mipLodBias;
        desc.MaxAnisotropy = pick(kAnisotropy, s.anisotropy, 0);
        keepFor(dev);
        bool owned = false;
        ID3D11SamplerState* sampler = keptState(samplers, desc, &owned, [dev](auto* d, auto** out) {
            return checkD3D(dev->CreateSamplerState(d, out), "CreateSamplerState");
        });
        if (sampler == nullptr) {
            return; // a failed sampler binds nothing; the slot keeps what it had
        }
        c->PSSetSamplers(static_cast<UINT>(slot), 1, &sampler);
        c->VSSetSamplers(static_cast<UINT>(slot), 1, &sampler);
        if (owned) {
            sampler->Release();
        }
    }
};

RenderState* RenderState::getInstance() {
    return &Singleton<RenderState>::instance();
}

RenderState::RenderState() : _impl(std::make_unique<Impl>()) {
    _impl->pendingImages.fill(defaultSamplerImage());
    _impl->appliedImages.fill(defaultSamplerImage());
}

RenderState::~RenderState() {
    releaseBlendStates();
}

bool RenderState::isInitialized() const {
    return _impl->initialized;
}

void RenderState::initialize() {
    Impl& m = *_impl;
    ID3D11Device* dev = device();
    for (auto* presets : {&m.pendingPresets, &m.appliedPresets}) {
        for (int i = 0; i < kBlendPresetCount; ++i) {
            ID3D11BlendState*& preset = (*presets)[static_cast<std::size_t>(i)];
            safeRelease(preset);
            if (dev != nullptr) {
                const D3D11_BLEND_DESC desc = blendDescription(kBlendPresets[i]);
                checkD3D(dev->CreateBlendState(&desc, &preset), "CreateBlendState");
            }
        }
    }
    _pending.samplers = Description{}.samplers;
    _applied.samplers = Description{}.samplers;
    m.pendingImages.fill(defaultSamplerImage());
    m.appliedImages.fill(defaultSamplerImage());
    m.initialized = true;
}

void RenderState::resetFrame() {
    _pending = Description{};
    for (int slot = 0; slot < kSamplerCount; ++slot) {
        applySampler(slot, true);
    }
    _impl->setBlend(_pending);
    // A refused state keeps the old applied words, so the next apply tries again.
    const bool depthSet = _impl->setDepthStencil(_pending);
    const bool rasterSet = _impl->setRasterizer(_pending);
    _applied.blendEnable = _pending.blendEnable;
    _applied.blendMode = _pending.blendMode;
    _applied.blendParam = _pending.blendParam;
    if (depthSet) {
        copyDepthStencil(_applied, _pending);
    }
    if (rasterSet) {
        copyRasterizer(_applied, _pending);
    }
}

void RenderState::apply() {
    if (_pending.blendEnable != _applied.blendEnable || _pending.blendMode != _applied.blendMode ||
        _pending.blendParam != _applied.blendParam) {
        _impl->setBlend(_pending);
        _applied.blendEnable = _pending.blendEnable;
        _applied.blendMode = _pending.blendMode;
        _applied.blendParam = _pending.blendParam;
    }
    if (!sameDepthStencil(_pending, _applied) && _impl->setDepthStencil(_pending)) {
        copyDepthStencil(_applied, _pending);
    }
    if (!sameRasterizer(_pending, _applied) && _impl->setRasterizer(_pending)) {
        copyRasterizer(_applied, _pending);
    }
}

void RenderState::applySampler(int slot, bool force) {
    if (slot < 0 || slot >= kSamplerCount) {
        return;
    }
    const Sampler& pending = _pending.samplers[static_cast<std::size_t>(slot)];
    Sampler& applied = _applied.samplers[static_cast<std::size_t>(slot)];
    if (!force && sameSampler(pending, applied)) {
        return;
    }
    _impl->setSampler(slot, pending);
    applied = pending;
}

void RenderState::releaseBlendStates() {
    for (auto* presets : {&_impl->pendingPresets, &_impl->appliedPresets}) {
        for (ID3D11BlendState*& preset : *presets) {
            safeRelease(preset);
        }
    }
    _impl->releaseKept();
    _impl->initialized = false;
}

} // namespace Xellib
