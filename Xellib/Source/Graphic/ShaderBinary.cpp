#include "Xellib/Source/Graphic/ShaderBinary.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/SwapChain.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

namespace {
ID3D11DeviceContext* context() {
    SwapChain* chain = getCurrentSwapChain();
    return chain != nullptr ? chain->getContext() : nullptr;
}
} // namespace

ShaderBinary::~ShaderBinary() = default;

VsBinary::~VsBinary() {
    // A binary going away must not leave its lists published (peek: never recreate a registry being reset).
    Shader* registry = Singleton<Shader>::peek();
    for (int slot = 0; registry != nullptr && slot < 8; ++slot) {
        if (registry->currentIndexList(slot) == &_lists[static_cast<std::size_t>(slot)]) {
            registry->setCurrentIndexList(slot, nullptr);
        }
    }
    safeRelease(_shader);
}

void VsBinary::setKey(std::uint32_t code, std::uint32_t variant, ID3D11VertexShader* shader) {
    setKeyValue(code, variant);
    _shader = shader;
}

void VsBinary::bind() const {
    if (ID3D11DeviceContext* c = context()) {
        c->VSSetShader(_shader, nullptr, 0);
    }
    Shader* registry = Shader::getInstance();
    for (int slot = 0; slot < 8; ++slot) {
        registry->setCurrentIndexList(slot, &_lists[static_cast<std::size_t>(slot)]);
    }
}

void VsBinary::setBytecode(const void* bytecode, std::uint64_t size) {
    _bytecode = bytecode;
    _bytecodeSize = size;
}

void VsBinary::setConstantLayout(const ConstantLayout* layout) {
    _layout = layout;
    if (layout == nullptr) {
        return;
    }
    const ConstantEngine* constants = ConstantEngine::getInstance();
    for (std::size_t slot = 0; slot < layout->slots.size(); ++slot) {
        const ConstantLayout::Slot& s = layout->slots[slot];
        for (std::uint32_t i = 0; s.entries != nullptr && i < s.count; ++i) {
            _lists[slot].push_back(constants->indexOf(s.entries[i].nameHash, s.entries[i].type));
        }
    }
}

PsBinary::~PsBinary() {
    safeRelease(_shader);
}

void PsBinary::setKey(std::uint32_t code, std::uint32_t variant, ID3D11PixelShader* shader) {
    setKeyValue(code, variant);
    _shader = shader;
}

void PsBinary::bind() const {
    if (ID3D11DeviceContext* c = context()) {
        c->PSSetShader(_shader, nullptr, 0);
    }
}

CsBinary::~CsBinary() {
    safeRelease(_shader);
}

void CsBinary::setKey(std::uint32_t code, std::uint32_t, ID3D11ComputeShader* shader) {
    setKeyValue(code, 0); // compute shaders are keyed with variant 0
    _shader = shader;
}

void CsBinary::bind() const {
    if (ID3D11DeviceContext* c = context()) {
        c->CSSetShader(_shader, nullptr, 0);
    }
}

} // namespace Xellib
