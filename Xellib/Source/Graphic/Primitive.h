#pragma once

#include "Xellib/Source/Graphic/RenderUtil.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Xellib {

class Texture;

// A drawable volume owning its vertex and index buffers.
// Threads: built and drawn on the drawing thread.
class PrimitiveBase {
public:
    PrimitiveBase() = default;
    PrimitiveBase(const PrimitiveBase&) = delete;
    PrimitiveBase& operator=(const PrimitiveBase&) = delete;
    // Releases both buffers.
    virtual ~PrimitiveBase();
    virtual void createVertices() = 0;
    virtual void createIndices() = 0;

    const RenderUtil::Vertex& vertex() const { return _vertex; }
    const RenderUtil::Index& index() const { return _index; }

protected:
    RenderUtil::Vertex _vertex;
    RenderUtil::Index _index;
};

// The unit box x in [-1, 1], y in [-1, 0], z in [-1, 1], hanging below its origin: 8 float3 vertices
// (96 bytes) and 36 16-bit indices.
class BoxPrimitive : public PrimitiveBase {
public:
    static constexpr std::uint32_t kVertexCount = 8;
    static constexpr std::uint32_t kIndexCount = 36;

    // Creates both buffers.
    BoxPrimitive();
    void createVertices() override;
    void createIndices() override;
};

// The volumes a deferred renderer draws, each with an instance buffer of capacity records of 128 bytes
// written once per frame, and the three textures bound while drawing.
struct PrimitiveSet {
    static constexpr std::uint32_t kRecordSize = 128;

    struct Mesh {
        std::shared_ptr<PrimitiveBase> primitive;
        RenderUtil::Instance instance;
        std::uint8_t* cursor = nullptr; // while mapped
        std::uint32_t count = 0;        // records written this frame
        std::uint32_t capacity = 0;     // records the buffer holds
    };

    // One mesh per primitive, each with an instance buffer of capacity records.
    PrimitiveSet(std::vector<std::shared_ptr<PrimitiveBase>> primitives, std::uint32_t capacity);
    ~PrimitiveSet();
    PrimitiveSet(const PrimitiveSet&) = delete;
    PrimitiveSet& operator=(const PrimitiveSet&) = delete;

    // Appends one record to a mapped mesh; false (nothing written) when unmapped or full.
    bool append(std::size_t mesh, const void* record, std::uint32_t size);

    std::vector<std::unique_ptr<Mesh>> meshes;
    const Texture* textures[3] = {nullptr, nullptr, nullptr};
    std::uint32_t flags = 0;
    // Blend mode of the volumes (the light kind).
    std::int32_t blendMode = 0;
};

} // namespace Xellib
