#pragma once

#include <cstdint>

class ID3D11Buffer;

namespace Xellib::RenderUtil {

// The Direct3D buffer of a vertex, index or instance object with the owner's numbers.
struct BufferRecord {
    ID3D11Buffer* buffer = nullptr;
    // Vertex and instance objects: the byte offset the buffer is bound with. Index objects: the number of
    // 16-bit indices to draw. Set by the owner.
    std::uint32_t value = 0;
    // Vertices, for owners that draw non-indexed.
    std::uint32_t count = 0;
};

// Destroying an object frees its record but not the Direct3D buffer: the owner releases that first.
class Vertex {
public:
    Vertex();
    Vertex(const Vertex&) = delete;
    Vertex& operator=(const Vertex&) = delete;
    virtual ~Vertex();
    virtual const char* getClassName() const { return "Vertex"; }

    BufferRecord* record() const { return _record; }
    // A dynamic, CPU-writable vertex buffer of size bytes (also used for per-instance data), holding
    // contents (size bytes) when given. A failed creation leaves the buffer null. Any thread: only the
    // device is used.
    static void initialize(BufferRecord* record, std::uint32_t size, const void* contents = nullptr);

private:
    BufferRecord* _record;
};

class Index {
public:
    Index();
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;
    virtual ~Index();
    virtual const char* getClassName() const { return "Index"; }

    BufferRecord* record() const { return _record; }
    // The same as Vertex::initialize with index-buffer binding.
    static void initialize(BufferRecord* record, std::uint32_t size, const void* contents = nullptr);
    // Writes the 16-bit values 0 .. count-1 (never past the buffer); false when the buffer cannot be mapped.
    static bool fillSequential(BufferRecord* record, std::uint32_t count);

private:
    BufferRecord* _record;
};

// Writes size bytes over the whole buffer through a write-discard mapping (never past the buffer);
// false when there is no buffer or it cannot be mapped. Drawing thread only.
bool writeDiscard(const BufferRecord* record, const void* bytes, std::uint32_t size);

class Instance {
public:
    Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance();
    virtual const char* getClassName() const { return "Instance"; }

    BufferRecord* record() const { return _record; }

private:
    BufferRecord* _record;
};

// One draw, indexed or not, optionally instanced.
struct DrawDesc {
    std::uint32_t code = 0;        // ShaderCode of the pair whose input layout is bound
    std::uint32_t vertexCount = 0; // non-indexed draws
    std::uint32_t variant = 0;     // input layout looked up with it as variant and stream mask
    std::uint32_t topology = 0;    // Direct3D numbering 0-5
    std::uint8_t bindOnly = 0;     // bind everything, draw nothing, return false
    const Vertex* vertex = nullptr;
    const Index* index = nullptr;
    const Instance* instance = nullptr;
    std::uint32_t instanceCount = 0;
};

// Bind the layout and buffers and draw; the caller has bound the shaders and committed the constants.
// Drawing thread only. False when bindOnly is set or when there is nothing to draw with.
bool draw(const DrawDesc& desc);
bool drawIndexed(const DrawDesc& desc);

} // namespace Xellib::RenderUtil
