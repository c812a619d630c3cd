#pragma once

#include <cstdint>

namespace Xellib {

// The qmd2 model image: a 160-byte header with section offsets and counts, an optional 40-byte
// extension block, then the sections. All values little-endian; offsets count from the header's start.
namespace Qmd2 {

constexpr std::uint32_t kHeaderSize = 160;
constexpr std::uint32_t kExtensionSize = 40;
constexpr std::uint32_t kKeptHeaderBytes = 40;
constexpr std::uint32_t kHeaderSlot = 48;

constexpr std::uint32_t kNodeRecord = 44;
constexpr std::uint32_t kTransformRecord = 36;
constexpr std::uint32_t kAnimationRecord = 80;
constexpr std::uint32_t kMaterialRecord = 20;
constexpr std::uint32_t kChannelRecord = 8;
constexpr std::uint32_t kKeyRecord = 8;
constexpr std::uint32_t kMeshRecord = 8;
constexpr std::uint32_t kTextureRefRecord = 12;
constexpr std::uint32_t kPaletteRecord = 8;
constexpr std::uint32_t kJointRecord = 24;
constexpr std::uint32_t kMatrixRecord = 64;
constexpr std::uint32_t kRestRotationRecord = 12;
// In-memory forms the model keeps in its block.
constexpr std::uint32_t kMeshEntry = 16;
constexpr std::uint32_t kAttachmentEntry = 32;

// Flags word (header offset 6).
enum Flag : std::uint16_t {
    kInterleaved = 0x0001,
    kPosition = 0x0002,
    kNormal = 0x0004,
    kTangent = 0x0008,
    kTexCoord0 = 0x0010,
    kTexCoord1 = 0x0020,
    kTexCoord2 = 0x0040,
    kColor0 = 0x0080,
    kColor1 = 0x0100,
    kColor2 = 0x0200,
    kBlend0 = 0x0400,
    kIndex32 = 0x0800,
    kFloatTexCoord = 0x1000,
    kExtension = 0x2000,
    kBlend1 = 0x8000,
};

constexpr std::uint16_t kSparseKeyVersion = 513;
constexpr std::uint16_t kRestRotationVersion = 514;

// Attribute streams of the directory, in stream-table order (then the second blend set).
enum Stream {
    kStreamNormal,
    kStreamTangent,
    kStreamBinormal,
    kStreamTexCoord0,
    kStreamTexCoord1,
    kStreamTexCoord2,
    kStreamColor0,
    kStreamColor1,
    kStreamColor2,
    kStreamWeights0,
    kStreamIndices0,
    kStreamWeights1,
    kStreamIndices1,
    kStreamCount,
};

// The parsed view of a header: where each section lies and what it weighs. Every pointer lies inside
// the image with its whole section; absent sections are null with count 0.
struct Sections {
    std::uint16_t flags = 0;
    std::uint16_t paletteMode = 0;
    std::uint16_t version = 0;

    const std::uint8_t* nodes = nullptr;
    const std::uint8_t* transforms = nullptr;
    const std::uint8_t* animations = nullptr;
    const std::uint8_t* attachments = nullptr;
    const std::uint8_t* materials = nullptr;
    const std::uint8_t* channels = nullptr;
    const std::uint8_t* rawBlock = nullptr;
    const std::uint8_t* keys = nullptr;
    const std::uint8_t* meshes = nullptr;
    const std::uint8_t* triangles = nullptr;
    const std::uint8_t* aux12 = nullptr;
    const std::uint8_t* aux20 = nullptr;
    const std::uint8_t* textureRefs = nullptr;
    const std::uint8_t* vertices = nullptr;
    const std::uint8_t* palettes = nullptr;
    const std::uint8_t* aux4 = nullptr;
    const std::uint8_t* inverseBinds = nullptr;
    const std::uint8_t* joints = nullptr;
    const std::uint8_t* restRotationIndices = nullptr;
    const std::uint8_t* restRotations = nullptr;
    const std::uint8_t* streams[kStreamCount] = {};

    std::int32_t nodeCount = 0;
    std::int32_t transformCount = 0;
    std::int32_t animationCount = 0;
    std::int32_t attachmentCount = 0;
    std::int32_t materialCount = 0;
    std::int32_t channelCount = 0;
    std::int32_t keyCount = 0;
    std::int32_t meshCount = 0;
    std::int32_t triangleCount = 0;
    std::int32_t aux12Count = 0;
    std::int32_t aux20Count = 0;
    std::int32_t textureRefCount = 0;
    std::int32_t vertexCount = 0;
    std::int32_t paletteCount = 0;
    std::int32_t aux4Count = 0;
    std::int32_t inverseBindCount = 0;
    std::int32_t jointCount = 0;

    // Byte sizes (the mesh and attachment tables in their in-memory forms).
    std::uint64_t indexBytes = 0;
    std::uint64_t vertexBytes = 0;
    std::uint64_t meshBytes = 0;
    std::uint64_t attachmentBytes = 0;
    std::uint64_t nodeBytes = 0;
    std::uint64_t transformBytes = 0;
    std::uint64_t animationBytes = 0;
    std::uint64_t materialBytes = 0;
    std::uint64_t rawBytes = 0;
    std::uint64_t channelBytes = 0;
    std::uint64_t keyBytes = 0;
    std::uint64_t textureRefBytes = 0;
    std::uint64_t aux12Bytes = 0;
    std::uint64_t aux20Bytes = 0;
    std::uint64_t paletteBytes = 0;
    std::uint64_t jointBytes = 0;
    std::uint64_t inverseBindBytes = 0;
    std::uint64_t aux4Bytes = 0;
    std::uint64_t restRotationBytes = 0;
    std::uint64_t restRotationIndexBytes = 0;
    std::uint32_t stride = 0;

    bool hasRestRotations() const { return (flags & kExtension) != 0 && version >= kRestRotationVersion; }
    bool sparseKeys() const { return version >= kSparseKeyVersion; }
    std::uint32_t indexWidth() const { return (flags & kIndex32) != 0 ? 4u : 2u; }
};

// Fills the directory and checks the whole image against it: every section, every record index a
// node, attachment, material, channel, mesh or joint names, in 64-bit arithmetic. Throws
// Resource::CorruptImage before anything outside the image is read.
void parseSections(Sections& out, const std::uint8_t* image, std::uint64_t size);
// Bytes of the one block a built model occupies (header slot plus each kept section rounded to 16).
std::uint64_t blockSize(const Sections& s);
// The GPU staging block: indices then decoded vertices, each rounded to 16, the sum rounded to 256.
std::uint64_t stagingSize(const Sections& s);
// GPU vertex stride of a flags word.
std::uint32_t vertexStride(std::uint16_t flags);
// The variant word shaders and input layouts are found with.
std::uint32_t attributeMask(std::uint16_t flags, std::int32_t jointCount);
// Decodes count file vertices into GPU vertices (stride vertexStride(flags) each).
void decodeVertices(std::uint8_t* out, const std::uint8_t* in, std::int32_t count, std::uint16_t flags,
                    std::uint16_t version);
// File bytes of one vertex.
std::uint32_t fileVertexSize(std::uint16_t flags, std::uint16_t version);

} // namespace Qmd2

} // namespace Xellib
