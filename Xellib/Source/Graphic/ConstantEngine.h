#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Xellib/Source/Graphic/ConstantBuffer.h"

namespace Xellib {

template <class T> class Singleton;

// The registry of named shader constants: 132 built-ins with fixed names, types and defaults, and
// constants that materials register at run time (reflected constants, indices from 132 on). `set` keeps a
// value and a changed flag; `commit` packs the constants the bound vertex shader lists for each of the
// eight slots into the slot buffer's shadow and uploads it only when something changed.
// Threads: the drawing thread for everything, except registerReflected, setReflectedStorage and indexOf,
// which the resource loader's create callbacks also call (materials); those share one lock with the
// reflected side of set and commit.
class ConstantEngine {
public:
    static constexpr int kBufferCount = 8;
    static constexpr int kBuiltinCount = 132;
    // Last-committed entries kept per slot.
    static constexpr int kListLength = 32;
    // Slot 0 holds the largest built-in layout (the sky turf object's 704 bytes); a pack larger than its
    // slot is refused.
    static constexpr std::uint32_t kBufferSizes[kBufferCount] = {704, 32768, 384, 1024, 512, 384, 256, 16384};

    enum Type : std::int32_t {
        kMatrix = 0,
        kMatrixArray = 1,
        kFloat4 = 2,
        kFloat4Array = 3,
        kFloat = 4,
        kFloatArray = 5,
    };

    static ConstantEngine* getInstance();

    ConstantEngine(const ConstantEngine&) = delete;
    ConstantEngine& operator=(const ConstantEngine&) = delete;
    virtual ~ConstantEngine();
    virtual const char* getClassName() const { return "ConstantEngine"; }

    // Stores count values of the constant with this name hash and type; unknown names do nothing.
    void set(std::int32_t type, std::uint32_t nameHash, const void* values, std::uint32_t count);
    void setFloat4Constant(std::uint32_t nameHash, const float* values) { set(kFloat4, nameHash, values, 1); }
    void setFloatConstant(std::uint32_t nameHash, const float* values) { set(kFloat, nameHash, values, 1); }
    // The built-in row with this hash and type, else the reflected constant with this hash, else -1.
    std::int32_t indexOf(std::uint32_t nameHash, std::int32_t type) const;
    // Packs and uploads the slot lists the bound vertex shader published (Shader::currentIndexList).
    void commit();
    // Frame start: every constant needs an upload, every slot is forgotten, so each slot in use uploads
    // again. A reflected constant's first set after it still counts.
    void markAllDirty();

    // Adds a material constant of elementSize x count bytes, carved from the reflected storage. False
    // without storage or when the name is a built-in or already registered.
    bool registerReflected(const char* name, std::uint64_t elementSize, std::uint64_t count);
    // Installs a new reflected storage block and returns the previous one (the caller frees it). Existing
    // reflected values move into the new block; a null block forgets every reflected constant.
    void* setReflectedStorage(void* block, std::uint64_t size);
    // The block size the registered reflected constants need to move into a new block.
    std::uint64_t reflectedStorageNeeded() const;

    ConstantBuffer& buffer(int slot) { return _buffers.at(static_cast<std::size_t>(slot)); }
    // Shutdown: releases the eight buffers and their shadows.
    void release();

    // Inspection (debug views and tests). Null / 0 for an unknown index or a constant without storage.
    const void* valueOf(std::int32_t index) const;
    std::uint32_t sizeOf(std::int32_t index) const;
    bool isChanged(std::int32_t index) const;
    std::int32_t lastCommitted(int slot, int position) const;
    std::int32_t reflectedCount() const;

private:
    friend class Singleton<ConstantEngine>;
    ConstantEngine();

    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::array<ConstantBuffer, kBufferCount> _buffers;
};

} // namespace Xellib
