#include "Xellib/Source/Graphic/Shader.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/Dx11SemanticsManager.h"
#include "Xellib/Source/Graphic/ShaderBinary.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {

ID3D11Device* device() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getDevice() : nullptr;
}

std::uint64_t keyOf(std::uint32_t code, std::uint32_t variant) {
    return (std::uint64_t{code} << 32) | variant;
}

template <class Binary>
std::int32_t indexOfKey(const std::vector<std::unique_ptr<Binary>>& list, std::uint64_t key) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->getKey() == key) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The first binary with the exact key, or with variant 0 and the same code, in registration order.
template <class Binary>
const Binary* choose(const std::vector<std::unique_ptr<Binary>>& list, std::uint32_t code,
                     std::uint32_t variant) {
    const std::uint64_t key = keyOf(code, variant);
    for (const auto& b : list) {
        if (b->getKey() == key || (b->getVariant() == 0 && b->getCode() == code)) {
            return b.get();
        }
    }
    return nullptr;
}

} // namespace

Shader* Shader::getInstance() {
    return &Singleton<Shader>::instance();
}

Shader::Shader() = default;

Shader::~Shader() {
    release();
}

void Shader::initialize() {
    _initialized = true;
}

void Shader::release() {
    std::lock_guard lock(_mutex);
    _currentIndexLists.fill(nullptr);
    _vertex.clear();
    _pixel.clear();
    _compute.clear();
    _initialized = false;
}

std::int32_t Shader::createVertexShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                        std::uint64_t size, const ConstantLayout* layout) {
    std::int32_t index = -1;
    {
        std::lock_guard lock(_mutex);
        index = indexOfKey(_vertex, keyOf(code, variant));
        if (index >= 0) {
            return index;
        }
        ID3D11Device* d = device();
        ID3D11VertexShader* shader = nullptr;
        if (d == nullptr || d->CreateVertexShader(bytecode, size, nullptr, &shader) < 0 ||
            shader == nullptr) {
            return -1;
        }
        auto binary = std::make_unique<VsBinary>();
        binary->setKey(code, variant, shader);
        binary->setBytecode(bytecode, size);
        binary->setConstantLayout(layout);
        _vertex.push_back(std::move(binary));
        index = static_cast<std::int32_t>(_vertex.size() - 1);
    }
    Dx11SemanticsManager::getInstance()->find(code, variant, variant);
    return index;
}

std::int32_t Shader::createPixelShader(std::uint32_t code, std::uint32_t variant, const void* bytecode,
                                       std::uint64_t size) {
    std::lock_guard lock(_mutex);
    const std::int32_t index = indexOfKey(_pixel, keyOf(code, variant));
    if (index >= 0) {
        return index;
    }
    ID3D11Device* d = device();
    ID3D11PixelShader* shader = nullptr;
    if (d == nullptr || d->CreatePixelShader(bytecode, size, nullptr, &shader) < 0 || shader == nullptr) {
        return -1;
    }
    auto binary = std::make_unique<PsBinary>();
    binary->setKey(code, variant, shader);
    _pixel.push_back(std::move(binary));
    return static_cast<std::int32_t>(_pixel.size() - 1);
}

std::int32_t Shader::createComputeShader(std::uint32_t code, const void* bytecode, std::uint64_t size) {
    std::lock_guard lock(_mutex);
    const std::int32_t index = indexOfKey(_compute, keyOf(code, 0));
    if (index >= 0) {
        return index;
    }
    ID3D11Device* d = device();
    ID3D11ComputeShader* shader = nullptr;
    if (d == nullptr || d->CreateComputeShader(bytecode, size, nullptr, &shader) < 0 || shader == nullptr) {
        return -1;
    }
    auto binary = std::make_unique<CsBinary>();
    binary->setKey(code, 0, shader);
    _compute.push_back(std::move(binary));
    return static_cast<std::int32_t>(_compute.size() - 1);
}

void Shader::bind(std::uint32_t code, std::uint32_t variant) {
    std::lock_guard lock(_mutex);
    if (const VsBinary* vs = choose(_vertex, code, variant)) {
        vs->bind();
    }
    if (const PsBinary* ps = choose(_pixel, code, variant)) {
        ps->bind();
    }
}

const VsBinary* Shader::findVertex(std::uint32_t code, std::uint32_t variant) const {
    std::lock_guard lock(_mutex);
    return choose(_vertex, code, variant);
}

std::int32_t Shader::vertexCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::int32_t>(_vertex.size());
}

std::int32_t Shader::pixelCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<std::int32_t>(_pixel.size());
}

void Shader::clearCurrentIndexLists() {
    _currentIndexLists.fill(nullptr);
}

void Shader::setCurrentIndexList(int slot, const ConstantIndexList* list) {
    if (slot >= 0 && slot < kSlotCount) {
        _currentIndexLists[static_cast<std::size_t>(slot)] = list;
    }
}

} // namespace Xellib
