#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Xellib/Source/System/Singleton.h"

#include "Xellib/Source/Graphic/ConstantBuffer.h"

namespace Xellib {

// Named shader constants, kept by name hash until the next commit. Main thread only.
// Least form: keeps the constants and their dirty marks; commit uploads nothing to the buffers yet.
class ConstantEngine {
public:
    static constexpr int kBufferCount = 8;

    enum Kind : std::int32_t {
        kMatrix = 0,
        kMatrixArray = 1,
        kFloat4 = 2,
        kFloat4Array = 3,
        kFloat = 4,
        kFloatArray = 5,
    };

    struct Constant {
        std::int32_t kind = 0;
        std::vector<float> values;
        bool dirty = true;
    };

    static ConstantEngine* getInstance();
    ConstantEngine(const ConstantEngine&) = delete;
    ConstantEngine& operator=(const ConstantEngine&) = delete;

    virtual ~ConstantEngine();
    virtual const char* getClassName() const { return "ConstantEngine"; }

    ConstantBuffer& buffer(int slot) { return _buffers.at(static_cast<std::size_t>(slot)); }

    // Stores a constant for the next commit; marks it dirty only when its value changed.
    void set(std::int32_t kind, std::uint32_t nameHash, const void* data, std::uint32_t count);
    // Start of each draw pass: every constant dirty.
    void markAllDirty();
    void commit();
    void release();

    const Constant* find(std::uint32_t nameHash) const;

    // Least form: keeps the block; the material lists arrive with the material format.
    // Installs a new material block and answers the previous one, which the caller frees with MemFree.
    void* swapMaterialBlock(void* block);

private:
    friend class Xellib::Singleton<ConstantEngine>;
    ConstantEngine() = default;

    std::array<ConstantBuffer, kBufferCount> _buffers;
    std::unordered_map<std::uint32_t, Constant> _constants;
    void* _materialBlock = nullptr;
};

} // namespace Xellib
