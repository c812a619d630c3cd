#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class ID3D11InputLayout;

namespace Xellib {

template <class T> class Singleton;

// One input layout for a (variant, stream mask) pair with the strides vertex buffers are bound with.
class Dx11Semantics {
public:
    Dx11Semantics(ID3D11InputLayout* layout, std::uint32_t variant, std::uint32_t streamMask,
                  std::uint32_t vertexStride, std::uint32_t instanceStride);
    Dx11Semantics(const Dx11Semantics&) = delete;
    Dx11Semantics& operator=(const Dx11Semantics&) = delete;
    virtual ~Dx11Semantics();
    virtual const char* getClassName() const { return "Dx11Semantics"; }

    // Sets the input layout on the immediate context. Drawing thread.
    void bind() const;

    ID3D11InputLayout* getLayout() const { return _layout; }
    std::uint32_t getVariant() const { return _variant; }
    std::uint32_t getStreamMask() const { return _streamMask; }
    std::uint32_t getVertexStride() const { return _vertexStride; }
    std::uint32_t getInstanceStride() const { return _instanceStride; }

private:
    ID3D11InputLayout* _layout; // null when Direct3D refused it; binds nothing then
    std::uint32_t _variant;
    std::uint32_t _streamMask;
    std::uint32_t _vertexStride;
    std::uint32_t _instanceStride;
};

// The input-layout cache: built on demand from a vertex shader's byte code.
// Threads: the drawing thread and the resource loader's create callbacks (through shader creation).
class Dx11SemanticsManager {
public:
    static Dx11SemanticsManager* getInstance();

    Dx11SemanticsManager(const Dx11SemanticsManager&) = delete;
    Dx11SemanticsManager& operator=(const Dx11SemanticsManager&) = delete;
    virtual ~Dx11SemanticsManager();
    virtual const char* getClassName() const { return "Dx11SemanticsManager"; }

    // The cached layout for (variant, stream mask) whatever the code; otherwise one made from the vertex
    // shader bind would choose for (code, variant); null when there is none.
    const Dx11Semantics* find(std::uint32_t code, std::uint32_t variant, std::uint32_t streamMask);
    // Shutdown: releases every layout.
    void release();

private:
    friend class Singleton<Dx11SemanticsManager>;
    Dx11SemanticsManager();

    std::mutex _mutex;
    std::vector<std::unique_ptr<Dx11Semantics>> _list;
    // The last answer, read without the lock: a batcher asks for one pair draw after draw.
    std::atomic<const Dx11Semantics*> _lastFound{nullptr};
};

} // namespace Xellib
