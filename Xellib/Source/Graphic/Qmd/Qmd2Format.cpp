/*
 * Validates a qmd2 image and works out where its sections lie and how much memory the loaded model
 * needs. parseSections fills a Sections record from the header's counts and offsets, then runs the
 * parse helpers, which check indices that records hold into other tables; a failed check throws
 * CorruptImage. The order of those helpers matters, since some produce counts or pointers that
 * later ones use. vertexStride and fileVertexSize describe the expanded and packed forms of a
 * vertex, decodeVertices converts packed to expanded, and blockSize and stagingSize add up a
 * parsed record's byte totals.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Format.h"

#include <cstring>
#include <string>

#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/System/LittleEndian.h"

namespace Xellib::Qmd2 {

namespace {

constexpr std::uint32_t kMaxParams = 32;

// Does not return, so code after a failed check can rely on the condition it tested. The Sections
// being filled may be left half done when this throws.
[[noreturn]] void refuse(const std::string& why) {
    throw Resource::CorruptImage("qmd2: " + why);
}

// Rounds up to a multiple of 16: 0 stays 0, 16 stays 16 and 17 becomes 32.
std::uint64_t round16(std::uint64_t n) {
    return (n + 15) & ~std::uint64_t{15};
}

// Reads the image with its size so each section can be placed and checked.
class Reader {
public:
    // Performs no checks of its own; parseSections first makes sure the image is non-null and
    // holds a full header, which the fixed-offset reads below depend on.
    Reader(const std::uint8_t* image, std::uint64_t size) : _image(image), _size(size) {}

    // Counts are stored signed. Refusing negatives here lets callers cast them to 64-bit unsigned
    // without getting a huge value.
    std::int32_t count(std::uint64_t at, const char* what) const {
        const std::int32_t n = loadI32(_image + at);
        if (n < 0) {
            refuse(std::string("negative ") + what + " count");
        }
        return n;
    }

    // The section at the offset stored at `at`, holding `records` records of `width` bytes; null when
    // the offset is 0, which only an empty section may have.
    const std::uint8_t* section(std::uint64_t at, std::uint64_t records, std::uint64_t width,
                                const char* what) const {
        const std::int32_t offset = loadI32(_image + at);
        if (offset == 0) {
            if (records != 0) {
                refuse(std::string(what) + " counted but absent");
            }
            return nullptr;
        }
        // The sign is tested before the cast, and the product is formed in 64 bits, so a 31-bit
        // count times a small record width cannot wrap round and pass the check.
        if (offset < 0 || !fitsInImage(static_cast<std::uint64_t>(offset), records * width, _size)) {
            refuse(std::string(what) + " outside the image");
        }
        return _image + offset;
    }

    // For data whose length is not known here: only the start is checked, and an offset equal to
    // the image size is accepted. A non-null result therefore does not promise that any bytes
    // follow.
    const std::uint8_t* pointer(std::uint64_t at, const char* what) const {
        const std::int32_t offset = loadI32(_image + at);
        if (offset == 0) {
            return nullptr;
        }
        if (offset < 0 || static_cast<std::uint64_t>(offset) > _size) {
            refuse(std::string(what) + " outside the image");
        }
        return _image + offset;
    }

    std::uint64_t size() const { return _size; }
    const std::uint8_t* image() const { return _image; }

private:
    const std::uint8_t* _image;
    std::uint64_t _size;
};

// Texture-coordinate and colour sets count in order up to the first absent one.
int leadingSets(std::uint16_t flags, std::uint16_t first) {
    int n = 0;
    while (n < 3 && (flags & (first << n)) != 0) {
        ++n;
    }
    return n;
}

// A texture coordinate takes 8 bytes as two floats or 4 as two 16-bit integers. The float flag
// counts only from kRestRotationVersion on; in older images it is ignored.
std::uint32_t texCoordBytes(std::uint16_t flags, std::uint16_t version) {
    return (flags & kFloatTexCoord) != 0 && version >= kRestRotationVersion ? 8u : 4u;
}

void checkChannel(const std::uint8_t* channel, std::int32_t keyCount, const char* what) {
    const std::uint32_t n = loadU32(channel);
    // A count of 0 marks a constant whose second word is float bits, so it must not be tested as
    // an index. The sum is 64-bit so that a first key near 2^32 cannot wrap; with 10 keys, first 8
    // and count 3 give 11 and are refused.
    if (n != 0 && std::uint64_t{loadU32(channel + 4)} + n > static_cast<std::uint64_t>(keyCount)) {
        refuse(std::string(what) + " keys outside the key array");
    }
}

// Accepts the half-open range first to first + n within total. Callers pass n = 1 to check a
// single index: index 3 in a table of 3 gives 4 > 3 and is refused. An empty range may start right
// at the end.
void checkRange(std::int64_t first, std::int64_t n, std::int64_t total, const char* what) {
    if (first < 0 || n < 0 || first + n > total) {
        refuse(std::string(what) + " outside their table");
    }
}

void parseNodes(Sections& s) {
    // The length of the attachment list is the sum of the nodes' own counts. It must be known
    // before parseSections can place that list, and the per-node ranges are then checked against
    // it.
    std::uint64_t attachments = 0;
    for (std::int32_t i = 0; i < s.nodeCount; ++i) {
        attachments += loadU16(s.nodes + std::size_t(i) * kNodeRecord + 24);
    }
    if (attachments > 0x7FFFFFFF) {
        refuse("attachment count too large");
    }
    s.attachmentCount = static_cast<std::int32_t>(attachments);
    for (std::int32_t i = 0; i < s.nodeCount; ++i) {
        const std::uint8_t* node = s.nodes + std::size_t(i) * kNodeRecord;
        checkRange(loadI32(node + 28), loadU16(node + 24), s.attachmentCount, "node attachments");
        const std::uint8_t kind = node[27];
        const std::int32_t index = loadI32(node + 40);
        // The animation code indexes the transform or animation table with this value directly, so
        // the two kinds that use it are checked here. For other kinds the index is not looked at.
        if (kind == 1) {
            checkRange(index, 1, s.transformCount, "node transform");
        } else if (kind == 2) {
            checkRange(index, 1, s.animationCount, "node animation");
        }
    }
}

void parseAttachments(const Sections& s) {
    for (std::int32_t i = 0; i < s.attachmentCount; ++i) {
        // An entry packs its kind in the top 4 bits and an index in the low 12: 0x3005 is kind 3,
        // mesh 5. Kinds without a case here pass with their index unchecked.
        const std::uint16_t entry = loadU16(s.attachments + std::size_t(i) * 2);
        const std::int32_t index = entry & 0xFFF;
        switch (entry >> 12) {
        case 2:
        case 5:
        case 6:
            checkRange(index, 1, s.materialCount, "material attachment");
            break;
        case 3:
            checkRange(index, 1, s.meshCount, "mesh attachment");
            break;
        case 4:
            // Palette indices are checked only if the model has a palette table, so parseExtension
            // has to run before this.
            if (s.palettes != nullptr) {
                checkRange(index, 1, s.paletteCount, "palette attachment");
            }
            break;
        default:
            break;
        }
    }
}

void parseMaterials(const Sections& s) {
    for (std::int32_t i = 0; i < s.materialCount; ++i) {
        const std::uint8_t* m = s.materials + std::size_t(i) * kMaterialRecord;
        checkRange(loadU16(m + 8), loadU16(m + 10), s.textureRefCount, "material textures");
        // CQmd2MatAnime::channel adds a parameter number to this first channel without a further
        // check, so the whole range must lie inside the channel table.
        checkRange(loadU16(m + 12), loadU16(m + 14), s.channelCount, "material parameters");
    }
    for (std::int32_t i = 0; i < s.channelCount; ++i) {
        checkChannel(s.channels + std::size_t(i) * kChannelRecord, s.keyCount, "material channel");
    }
    for (std::int32_t i = 0; i < s.animationCount; ++i) {
        // A node animation has ten channels: nine for translation, rotation and scale, and the
        // last for visibility.
        for (std::uint32_t c = 0; c < 10; ++c) {
            checkChannel(s.animations + std::size_t(i) * kAnimationRecord + c * kChannelRecord, s.keyCount,
                         "node channel");
        }
    }
}

void parseMeshes(Sections& s, const Reader& r) {
    const std::uint64_t triangleBytes = 3ull * s.indexWidth();
    // Two measures are kept: triangles sums the mesh counts, while extent is the highest triangle
    // any mesh reaches. Two meshes that both use triangles 0 to 99 give 200 and 100.
    std::uint64_t triangles = 0;
    std::uint64_t extent = 0;
    for (std::int32_t i = 0; i < s.meshCount; ++i) {
        const std::int32_t n = loadI32(s.meshes + std::size_t(i) * kMeshRecord);
        const std::int32_t first = loadI32(s.meshes + std::size_t(i) * kMeshRecord + 4);
        if (n < 0 || first < 0) {
            refuse("negative mesh triangles");
        }
        triangles += static_cast<std::uint64_t>(n);
        if (n != 0 && std::uint64_t(first) + std::uint64_t(n) > extent) {
            extent = std::uint64_t(first) + std::uint64_t(n);
        }
    }
    if (triangles > 0x7FFFFFFF) {
        refuse("triangle count too large");
    }
    s.triangleCount = static_cast<std::int32_t>(triangles);
    // The file section only has to cover the extent, but the byte total uses the sum, so a range
    // shared by two meshes is counted once for each.
    s.triangles = r.section(76, extent, triangleBytes, "triangle indices");
    s.indexBytes = triangles * triangleBytes;
}

void parseJoints(Sections& s) {
    // Inverse bind matrices are optional as a whole, but if there are any, there must be at least
    // one per joint.
    if (s.inverseBindCount != 0 && s.inverseBindCount < s.jointCount) {
        refuse("fewer inverse bind matrices than joints");
    }
    for (std::int32_t i = 0; i < s.jointCount; ++i) {
        const std::int32_t parent = loadI32(s.joints + std::size_t(i) * kJointRecord + 16);
        // Parents come before their children, so a single forward pass over the joints finds each
        // parent already handled, and cycles are impossible. A negative parent passes the test.
        if (parent >= i) {
            refuse("joint parent does not precede its child");
        }
    }
    for (std::int32_t i = 0; s.restRotationIndices != nullptr && i < s.jointCount; ++i) {
        // Only the upper bound is tested; negative entries are accepted.
        if (loadI16(s.restRotationIndices + std::size_t(i) * 2) >= s.jointCount) {
            refuse("rest rotation index outside the joints");
        }
    }
}

void parseExtension(Sections& s, const Reader& r) {
    // Without the flag the counts and pointers keep the zeros that parseSections gave them, so
    // later checks see empty tables.
    if ((s.flags & kExtension) == 0) {
        return;
    }
    if (!fitsInImage(kHeaderSize, kExtensionSize, r.size())) {
        refuse("extension block cut short");
    }
    // The block directly follows the header. Its table offsets come first and the counts after
    // them, and the counts are read first because section needs them.
    const std::uint64_t e = kHeaderSize;
    s.paletteCount = r.count(e + 16, "palette attachment");
    s.aux4Count = r.count(e + 20, "4-byte table");
    s.inverseBindCount = r.count(e + 24, "inverse bind matrix");
    s.jointCount = r.count(e + 28, "joint");
    s.palettes = r.section(e + 0, std::uint64_t(s.paletteCount), kPaletteRecord, "palette attachments");
    s.aux4 = r.section(e + 4, std::uint64_t(s.aux4Count), 4, "4-byte table");
    s.inverseBinds =
        r.section(e + 8, std::uint64_t(s.inverseBindCount), kMatrixRecord, "inverse bind matrices");
    s.joints = r.section(e + 12, std::uint64_t(s.jointCount), kJointRecord, "joints");
    // Older versions do not have these two offsets read at all. From this version on, a model with
    // joints must supply both tables, since section refuses a missing table with a non-zero count.
    if (s.version >= kRestRotationVersion) {
        s.restRotationIndices = r.section(e + 32, std::uint64_t(s.jointCount), 2, "rest rotation indices");
        s.restRotations =
            r.section(e + 36, std::uint64_t(s.jointCount), kRestRotationRecord, "rest rotations");
        s.restRotationBytes = std::uint64_t(s.jointCount) * kRestRotationRecord;
        s.restRotationIndexBytes = std::uint64_t(s.jointCount) * 2;
    }
}

void parseStreams(Sections& s, const Reader& r) {
    if ((s.flags & kInterleaved) == 0) {
        // The offset table for separate streams comes after the header, or after the extension
        // block when there is one.
        const std::uint64_t table = (s.flags & kExtension) != 0 ? kHeaderSize + kExtensionSize : kHeaderSize;
        // Only other readers use the separate streams; an image too short for the table has none.
        if (!fitsInImage(table, 11 * 4, r.size())) {
            return;
        }
        for (int i = 0; i <= kStreamIndices0; ++i) {
            s.streams[i] = r.pointer(table + std::uint64_t(i) * 4, "attribute stream");
        }
        return;
    }
    // In an interleaved image each present stream points at the same vertex base, so a non-null
    // entry tells that the attribute exists, not where it lies within the vertex. s.vertices must
    // be set before this runs.
    const auto point = [&](Stream stream, std::uint16_t flag) {
        if ((s.flags & flag) != 0) {
            s.streams[stream] = s.vertices;
        }
    };
    point(kStreamNormal, kNormal);
    point(kStreamTangent, kTangent);
    // One flag can bring two streams: tangents come with binormals, and blend weights with their
    // indices.
    point(kStreamBinormal, kTangent);
    point(kStreamTexCoord0, kTexCoord0);
    point(kStreamTexCoord1, kTexCoord1);
    point(kStreamTexCoord2, kTexCoord2);
    point(kStreamColor0, kColor0);
    point(kStreamColor1, kColor1);
    point(kStreamColor2, kColor2);
    point(kStreamWeights0, kBlend0);
    point(kStreamIndices0, kBlend0);
    point(kStreamWeights1, kBlend1);
    point(kStreamIndices1, kBlend1);
}

} // namespace

// Size of one vertex as decodeVertices writes it, with normals, tangents and colours widened to
// floats. Position, normal and one texture set take 12 + 12 + 8 = 32 bytes. Each flagged set
// counts, even after a gap.
std::uint32_t vertexStride(std::uint16_t flags) {
    std::uint32_t stride = 0;
    const auto add = [&](std::uint16_t flag, std::uint32_t bytes) {
        if ((flags & flag) != 0) {
            stride += bytes;
        }
    };
    add(kPosition, 12);
    add(kBlend0, 8);
    add(kBlend1, 8);
    add(kNormal, 12);
    add(kTangent, 24);
    add(kColor0, 16);
    add(kColor1, 16);
    add(kColor2, 16);
    add(kTexCoord0, 8);
    add(kTexCoord1, 8);
    add(kTexCoord2, 8);
    return stride;
}

// Size of one vertex as stored, which must match what decodeVertices consumes. Position, normal
// and one integer texture set take 12 + 4 + 4 = 20 bytes. Unlike vertexStride, it stops counting
// colour or texture sets at the first absent one.
std::uint32_t fileVertexSize(std::uint16_t flags, std::uint16_t version) {
    std::uint32_t size = 0;
    size += (flags & kPosition) != 0 ? 12 : 0;
    size += (flags & kBlend0) != 0 ? 8 : 0;
    size += (flags & kBlend1) != 0 ? 8 : 0;
    size += (flags & kNormal) != 0 ? 4 : 0;
    size += (flags & kTangent) != 0 ? 8 : 0;
    size += 4u * static_cast<std::uint32_t>(leadingSets(flags, kColor0));
    size += texCoordBytes(flags, version) * static_cast<std::uint32_t>(leadingSets(flags, kTexCoord0));
    return size;
}

std::uint32_t attributeMask(std::uint16_t flags, std::int32_t jointCount) {
    // The two base values differ only in the bits 0xC0, which the tangent flag adds. The rest of
    // the base is set whatever the flags say.
    std::uint32_t mask = (flags & kTangent) != 0 ? 0x101E1u : 0x10121u;
    mask |= (flags & kColor1) != 0 ? 0x200u : 0u;
    mask |= (flags & kColor2) != 0 ? 0x400u : 0u;
    mask |= (flags & kTexCoord1) != 0 ? 0x20000u : 0u;
    mask |= (flags & kTexCoord2) != 0 ? 0x40000u : 0u;
    // The blend bits depend on the model having joints, so a mesh with blend data but no joints
    // gets none of them.
    if (jointCount != 0) {
        mask |= 0x6u;
        mask |= (flags & kBlend1) != 0 ? 0x18u : 0u;
    }
    return mask;
}

// Needs count * fileVertexSize readable bytes at in and count * vertexStride writable bytes at
// out. Attributes are taken in a fixed order that is the same on both sides, so a change here has
// to be matched in both size functions.
void decodeVertices(std::uint8_t* out, const std::uint8_t* in, std::int32_t count, std::uint16_t flags,
                    std::uint16_t version) {
    const std::uint32_t stride = vertexStride(flags);
    const int colours = leadingSets(flags, kColor0);
    const int texCoords = leadingSets(flags, kTexCoord0);
    const bool floatTexCoords = texCoordBytes(flags, version) == 8;
    // Maps bytes 0 to 255 onto -1 to 1, so 0 gives -1 and 255 gives 1. Each vector takes four
    // bytes in the file; the fourth is skipped.
    const auto unitVector = [&](float* dst) {
        for (int k = 0; k < 3; ++k) {
            dst[k] = static_cast<float>(in[k]) / 255.0f * 2.0f - 1.0f;
        }
        in += 4;
    };
    for (std::int32_t v = 0; v < count; ++v) {
        std::uint8_t* const vertex = out + std::size_t(v) * stride;
        std::uint8_t* o = vertex;
        // memcpy lets both pointers sit at any alignment, as packed vertices may leave them.
        const auto copy = [&](std::uint32_t bytes) {
            std::memcpy(o, in, bytes);
            o += bytes;
            in += bytes;
        };
        const auto put = [&](const float* values, int n) {
            std::memcpy(o, values, sizeof(float) * std::size_t(n));
            o += sizeof(float) * std::size_t(n);
        };
        if ((flags & kPosition) != 0) {
            copy(12);
        }
        if ((flags & kBlend0) != 0) {
            copy(8);
        }
        if ((flags & kBlend1) != 0) {
            copy(8);
        }
        float f[4];
        if ((flags & kNormal) != 0) {
            unitVector(f);
            put(f, 3);
        }
        if ((flags & kTangent) != 0) {
            unitVector(f);
            put(f, 3);
            unitVector(f);
            put(f, 3);
        }
        for (int c = 0; c < colours; ++c) {
            for (int k = 0; k < 4; ++k) {
                f[k] = static_cast<float>(in[k]) / 255.0f;
            }
            in += 4;
            put(f, 4);
        }
        for (int t = 0; t < texCoords; ++t) {
            if (floatTexCoords) {
                copy(8);
            } else {
                // The factor is 1/1024, so a stored 512 becomes 0.5.
                f[0] = static_cast<float>(loadI16(in)) * 0.0009765625f;
                f[1] = static_cast<float>(loadI16(in + 2)) * 0.0009765625f;
                in += 4;
                put(f, 2);
            }
        }
        // A gap in the colour or texture sets leaves stride bytes the decoder never writes.
        std::memset(o, 0, stride - static_cast<std::uint32_t>(o - vertex));
    }
}

void parseSections(Sections& s, const std::uint8_t* image, std::uint64_t size) {
    // Clearing first means a record used for an earlier image keeps nothing from it, even when
    // this one is refused.
    s = Sections{};
    if (image == nullptr || size < kHeaderSize) {
        refuse("header cut short");
    }
    const Reader r(image, size);
    s.flags = loadU16(image + 6);
    s.paletteMode = loadU16(image + 8);
    s.version = loadU16(image + 10);

    s.nodeCount = r.count(104, "node");
    s.transformCount = r.count(108, "node transform");
    s.animationCount = r.count(112, "node animation");
    s.materialCount = r.count(120, "material");
    s.channelCount = r.count(124, "material channel");
    const std::int32_t rawBytes = r.count(128, "raw block byte");
    s.keyCount = r.count(132, "key");
    s.meshCount = r.count(136, "mesh");
    s.aux12Count = r.count(144, "12-byte table");
    s.aux20Count = r.count(148, "20-byte table");
    s.textureRefCount = r.count(152, "texture reference");
    s.vertexCount = r.count(156, "vertex");

    s.nodes = r.section(40, std::uint64_t(s.nodeCount), kNodeRecord, "nodes");
    s.transforms = r.section(44, std::uint64_t(s.transformCount), kTransformRecord, "node transforms");
    s.animations = r.section(48, std::uint64_t(s.animationCount), kAnimationRecord, "node animation");
    s.materials = r.section(56, std::uint64_t(s.materialCount), kMaterialRecord, "materials");
    s.channels = r.section(60, std::uint64_t(s.channelCount), kChannelRecord, "material channels");
    s.rawBlock = r.section(64, std::uint64_t(rawBytes), 1, "raw block");
    s.keys = r.section(68, std::uint64_t(s.keyCount), kKeyRecord, "keys");
    s.meshes = r.section(72, std::uint64_t(s.meshCount), kMeshRecord, "meshes");
    s.aux12 = r.section(80, std::uint64_t(s.aux12Count), 12, "12-byte table");
    s.aux20 = r.section(84, std::uint64_t(s.aux20Count), 20, "20-byte table");
    s.textureRefs = r.section(88, std::uint64_t(s.textureRefCount), kTextureRefRecord, "texture references");
    // The packed size depends on flags and version, so both have to be read before the vertex
    // section can be placed.
    const std::uint32_t vertexSize = fileVertexSize(s.flags, s.version);
    // A vertex of no file bytes would let any count through to the allocation and the decoder.
    if (s.vertexCount != 0 && vertexSize == 0) {
        refuse("vertices without attributes");
    }
    s.vertices = r.section(92, std::uint64_t(s.vertexCount), vertexSize, "vertices");

    // The sequence from here on carries data: parseNodes supplies the attachment count for the
    // next line, and parseExtension supplies the palettes that parseAttachments checks and the
    // joints that parseJoints checks.
    parseNodes(s);
    s.attachments = r.section(52, std::uint64_t(s.attachmentCount), 2, "attachment list");
    parseExtension(s, r);
    parseStreams(s, r);
    parseMeshes(s, r);
    parseAttachments(s);
    parseMaterials(s);
    parseJoints(s);

    // These totals describe the loaded layout, not the file. Vertices use the expanded stride, and
    // meshes and attachments use their own entry sizes in place of the file's record widths.
    s.stride = vertexStride(s.flags);
    s.vertexBytes = std::uint64_t(s.vertexCount) * s.stride;
    s.meshBytes = std::uint64_t(s.meshCount) * kMeshEntry;
    s.attachmentBytes = std::uint64_t(s.attachmentCount) * kAttachmentEntry;
    s.nodeBytes = std::uint64_t(s.nodeCount) * kNodeRecord;
    s.transformBytes = std::uint64_t(s.transformCount) * kTransformRecord;
    s.animationBytes = std::uint64_t(s.animationCount) * kAnimationRecord;
    s.materialBytes = std::uint64_t(s.materialCount) * kMaterialRecord;
    s.rawBytes = std::uint64_t(rawBytes);
    s.channelBytes = std::uint64_t(s.channelCount) * kChannelRecord;
    s.keyBytes = std::uint64_t(s.keyCount) * kKeyRecord;
    s.textureRefBytes = std::uint64_t(s.textureRefCount) * kTextureRefRecord;
    s.aux12Bytes = std::uint64_t(s.aux12Count) * 12;
    s.aux20Bytes = std::uint64_t(s.aux20Count) * 20;
    s.paletteBytes = std::uint64_t(s.paletteCount) * kPaletteRecord;
    s.jointBytes = std::uint64_t(s.jointCount) * kJointRecord;
    s.inverseBindBytes = std::uint64_t(s.inverseBindCount) * kMatrixRecord;
    s.aux4Bytes = std::uint64_t(s.aux4Count) * 4;
}

std::uint64_t blockSize(const Sections& s) {
    std::uint64_t size = kHeaderSlot;
    // Each table is rounded up separately, so consecutive tables keep 16-byte spacing. Vertices
    // and indices are left out because stagingSize counts them; a new table has to be added to
    // this list.
    for (const std::uint64_t bytes :
         {s.meshBytes, s.attachmentBytes, s.nodeBytes, s.transformBytes, s.animationBytes, s.materialBytes,
          s.rawBytes, s.channelBytes, s.keyBytes, s.textureRefBytes, s.aux12Bytes, s.aux20Bytes,
          s.paletteBytes, s.jointBytes, s.inverseBindBytes, s.aux4Bytes, s.restRotationIndexBytes}) {
        size += round16(bytes);
    }
    // Space is reserved for a full matrix per joint here, not for the file's smaller-scope record
    // total in restRotationBytes.
    if (s.hasRestRotations()) {
        size += round16(std::uint64_t(s.jointCount) * kMatrixRecord);
    }
    return size;
}

std::uint64_t stagingSize(const Sections& s) {
    // Indices and vertices are each padded to 16 bytes and the total to 256: 100 and 320 bytes
    // give 112 + 320 = 432, then 512.
    const std::uint64_t bytes = round16(s.indexBytes) + round16(s.vertexBytes);
    return (bytes + 255) & ~std::uint64_t{255};
}

} // namespace Xellib::Qmd2
