#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/D3DResult.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

struct VertexElement {
    const char* semantic;
    UINT index;
    DXGI_FORMAT format;
    std::uint32_t size;
};

// By variant bit: 0-19 per vertex in input slot 0, 20-27 per instance in input slot 1.
constexpr VertexElement kElements[28] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},    {"BONEWEIGHT", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {"BONEINDICES", 0, DXGI_FORMAT_R8G8B8A8_UINT, 4},    {"BONEWEIGHT", 1, DXGI_FORMAT_R8G8B8A8_UNORM, 4},
    {"BONEINDICES", 1, DXGI_FORMAT_R8G8B8A8_UINT, 4},    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {"TANGENT", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},     {"BINORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 12},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},    {"COLOR", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"COLOR", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},    {"COLOR", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"COLOR", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},    {"COLOR", 5, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"COLOR", 6, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},    {"COLOR", 7, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 8},        {"TEXCOORD", 1, DXGI_FORMAT_R32G32_FLOAT, 8},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32_FLOAT, 8},        {"NORMAL", 0, DXGI_FORMAT_B8G8R8A8_UNORM, 4},
    {"INSTANCE", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 16}, {"INSTANCE", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"INSTANCE", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 16}, {"INSTANCE", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"INSTANCE", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 16}, {"INSTANCE", 5, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
    {"INSTANCE", 6, DXGI_FORMAT_R32G32B32A32_FLOAT, 16}, {"INSTANCE", 7, DXGI_FORMAT_R32G32B32A32_FLOAT, 16},
};

constexpr std::uint32_t kInstanceBit = 20;
constexpr std::uint32_t kPackedNormalBit = 19;

} // namespace

Dx11Semantics::Dx11Semantics(ID3D11InputLayout* layout, std::uint32_t variant, std::uint32_t streamMask,
                             std::uint32_t vertexStride, std::uint32_t instanceStride)
    : _layout(layout), _variant(variant), _streamMask(streamMask), _vertexStride(vertexStride),
      _instanceStride(instanceStride) {}

Dx11Semantics::~Dx11Semantics() {
    safeRelease(_layout);
}

void Dx11Semantics::bind() const {
    SwapChain* chain = getCurrentSwapChain();
    if (ID3D11DeviceContext* c = chain != nullptr ? chain->getContext() : nullptr) {
        c->IASetInputLayout(_layout);
    }
}

Dx11SemanticsManager* Dx11SemanticsManager::getInstance() {
    return &Singleton<Dx11SemanticsManager>::instance();
}

Dx11SemanticsManager::Dx11SemanticsManager() = default;
Dx11SemanticsManager::~Dx11SemanticsManager() = default;

const Dx11Semantics* Dx11SemanticsManager::find(std::uint32_t code, std::uint32_t variant,
                                                std::uint32_t streamMask) {
    // A cached object never changes and lives until release: the last answer needs no lock.
    const Dx11Semantics* last = _lastFound.load(std::memory_order_acquire);
    if (last != nullptr && last->getVariant() == variant && last->getStreamMask() == streamMask) {
        return last;
    }
    std::lock_guard lock(_mutex);
    for (const auto& s : _list) {
        if (s->getVariant() == variant && s->getStreamMask() == streamMask) {
            _lastFound.store(s.get(), std::memory_order_release);
            return s.get();
        }
    }
    const VsBinary* vs = Shader::getInstance()->findVertex(code, variant);
    if (vs == nullptr) {
        return nullptr;
    }
    D3D11_INPUT_ELEMENT_DESC elements[28];
    UINT count = 0;
    std::uint32_t vertexStride = 0;
    std::uint32_t instanceStride = 0;
    for (std::uint32_t c = 0; c < 28; ++c) {
        if ((streamMask & (1u << c)) == 0) {
            continue;
        }
        const bool instance = c >= kInstanceBit;
        if ((variant & (1u << c)) != 0) {
            // The packed normal stands in for the full one at the full one's place.
            const std::uint32_t entry =
                c == 5 && (streamMask & (1u << kPackedNormalBit)) != 0 ? kPackedNormalBit : c;
            const VertexElement& e = kElements[entry];
            elements[count++] = D3D11_INPUT_ELEMENT_DESC{e.semantic,
                                                         e.index,
                                                         e.format,
                                                         instance ? 1u : 0u,
                                                         instance ? instanceStride : vertexStride,
                                                         instance ? D3D11_INPUT_PER_INSTANCE_DATA
                                                                  : D3D11_INPUT_PER_VERTEX_DATA,
                                                         instance ? 1u : 0u};
        }
        (instance ? instanceStride : vertexStride) += kElements[c].size;
    }
    ID3D11InputLayout* layout = nullptr;
    SwapChain* chain = getCurrentSwapChain();
    if (ID3D11Device* d = chain != nullptr ? chain->getDevice() : nullptr) {
        checkD3D(d->CreateInputLayout(elements, count, vs->getBytecode(), vs->getBytecodeSize(), &layout),
                 "CreateInputLayout");
    }
    _list.push_back(
        std::make_unique<Dx11Semantics>(layout, variant, streamMask, vertexStride, instanceStride));
    _lastFound.store(_list.back().get(), std::memory_order_release);
    return _list.back().get();
}

void Dx11SemanticsManager::release() {
    std::lock_guard lock(_mutex);
    _lastFound.store(nullptr, std::memory_order_release);
    _list.clear();
}

} // namespace Xellib
