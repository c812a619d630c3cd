#include "Xellib/Source/Graphic/ConstantEngine.h"

#include <cstring>

namespace Xellib {

namespace {

std::uint32_t floatsPerElement(std::int32_t kind) {
    switch (kind) {
    case ConstantEngine::kMatrix:
    case ConstantEngine::kMatrixArray:
        return 16;
    case ConstantEngine::kFloat4:
    case ConstantEngine::kFloat4Array:
        return 4;
    default:
        return 1;
    }
}

} // namespace

ConstantEngine* ConstantEngine::getInstance() {
    return &Xellib::Singleton<ConstantEngine>::instance();
}

ConstantEngine::~ConstantEngine() = default;

void ConstantEngine::set(std::int32_t kind, std::uint32_t nameHash, const void* data, std::uint32_t count) {
    if (data == nullptr) {
        return;
    }
    std::vector<float> values(static_cast<std::size_t>(floatsPerElement(kind)) * count);
    std::memcpy(values.data(), data, values.size() * sizeof(float));
    Constant& c = _constants[nameHash];
    if (c.kind != kind || c.values != values) {
        c.kind = kind;
        c.values = std::move(values);
        c.dirty = true;
    }
}

void ConstantEngine::markAllDirty() {
    for (auto& [hash, constant] : _constants) {
        constant.dirty = true;
    }
}

void ConstantEngine::commit() {
    for (auto& [hash, constant] : _constants) {
        constant.dirty = false;
    }
}

void ConstantEngine::release() {
    for (ConstantBuffer& b : _buffers) {
        b.release();
    }
}

const ConstantEngine::Constant* ConstantEngine::find(std::uint32_t nameHash) const {
    const auto it = _constants.find(nameHash);
    return it != _constants.end() ? &it->second : nullptr;
}

void* ConstantEngine::swapMaterialBlock(void* block) {
    void* previous = _materialBlock;
    _materialBlock = block;
    return previous;
}

} // namespace Xellib
