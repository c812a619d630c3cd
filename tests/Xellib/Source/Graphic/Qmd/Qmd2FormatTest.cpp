/*
 * Builds small model images in memory, parses them into sections and compares sizes, pointers and
 * decoded vertices with numbers worked out by hand. The flag word decides how many bytes a vertex
 * takes in the file and once decoded, the attribute mask and the index width; the version switches
 * on float texture coordinates and rest rotations. The last test damages a sound image one rule at
 * a time and expects both the parser and the model to throw.
 */
#include "Xellib/Source/Graphic/Qmd/Qmd2Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SampleGame/Writers/Qmd2Writer.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Resource/CorruptImage.h"
#include "Xellib/Source/Resource/ModelLoadData.h"
#include "Xellib/Source/System/LittleEndian.h"

namespace {

namespace Q = Xellib::Qmd2;
using TestSupport::Qmd2Writer;

// The image copied into a block of exactly its size, so a read past it is caught.
Q::Sections parse(const std::vector<std::uint8_t>& image) {
    // Sections such as the vertices and streams point into the image, so the vector must stay
    // alive and unresized while the result is used.
    Q::Sections s;
    Q::parseSections(s, image.data(), image.size());
    return s;
}

// One vertex of every kind the flags ask for, two meshes, two nodes with materials.
Qmd2Writer triangleModel(std::uint16_t flags) {
    // Attaches material 0 (kind 2) before mesh 0 (kind 3). The writer is returned unbuilt, so a
    // test can still add meshes, joints or nodes.
    Qmd2Writer w;
    w.flags(flags);
    Qmd2Writer::Vertex v;
    v.position = {1.0f, 2.0f, 3.0f};
    v.normal = {1.0f, -1.0f, 0.0f};
    v.colours[0] = {1.0f, 0.0f, 0.2f, 1.0f};
    v.uvs[0] = {0.5f, -0.25f};
    for (int i = 0; i < 3; ++i) {
        w.vertex(v);
    }
    w.material(Qmd2Writer::code("QMD0"));
    w.mesh({0, 1, 2});
    w.node(0, 0, {Qmd2Writer::attach(2, 0), Qmd2Writer::attach(3, 0)});
    return w;
}

// Zero counts, offsets and version are accepted, not refused. The model still needs 48 bytes of
// working memory but no device memory, and the size query must agree with the section functions.
TEST(Qmd2Format, AllZeroHeaderIsAnEmptyModel) {
    const std::vector<std::uint8_t> header(Q::kHeaderSize, 0);
    const Q::Sections s = parse(header);
    EXPECT_EQ(Q::blockSize(s), 48u);
    EXPECT_EQ(Q::stagingSize(s), 0u);
    EXPECT_EQ(s.meshCount, 0);
    EXPECT_EQ(s.vertexCount, 0);
    EXPECT_EQ(s.nodes, nullptr);

    CModelLoadData load;
    load.Query(header.data(), static_cast<std::uint32_t>(header.size()));
    EXPECT_EQ(load.workSize, 48u);
    EXPECT_EQ(load.deviceSize, 0u);
}

// 0x049E asks for position 12, blend set 8, normal 12, tangent and binormal 24, colour 16 and
// texture coordinates 8 bytes: 80 together.
TEST(Qmd2Format, StrideAndAttributeMaskFollowTheFlags) {
    EXPECT_EQ(Q::vertexStride(0x049E), 80u);
    struct Case {
        std::uint16_t flags;
        std::int32_t joints;
        std::uint32_t mask;
    };
    // Mask bit 0 is the position, bits 1 to 4 the two blend sets, bit 5 the normal, bits 6 and 7
    // tangent and binormal; colours start at bit 8 and texture sets at bit 16. So 0x0496 with
    // joints gives 1 + 2 + 4 + 0x20 + 0x100 + 0x10000 = 0x10127, and without joints the blend bits
    // drop out.
    const Case cases[] = {
        {0x0496, 2, 0x10127}, // no tangent
        {0x049E, 2, 0x101E7}, // tangent
        {0x849E, 2, 0x101FF}, // second blend set
        {0x849E, 0, 0x101E1}, // no joints: no bone bits
        {0x03F6, 0, 0x70721}, // colour sets 1, 2 and texture sets 1, 2
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Q::attributeMask(c.flags, c.joints), c.mask) << std::hex << c.flags;
    }
}

TEST(Qmd2Format, VerticesDecodeIntoTheGpuLayout) {
    // position, blend 0, normal, tangent/binormal, colour 0, texture coordinates 0
    const std::uint16_t flags = 0x049F;
    Qmd2Writer w;
    w.flags(flags);
    Qmd2Writer::Vertex v;
    v.position = {1.0f, 2.0f, 3.0f};
    v.weights = {200, 55, 0, 0};
    v.indices = {1, 0, 0, 0};
    v.normal = {1.0f, -1.0f, 0.0f};
    v.colours[0] = {1.0f, 0.0f, 0.2f, 1.0f};
    v.uvs[0] = {0.5f, -0.25f};
    w.vertex(v);
    const auto image = w.build();
    const Q::Sections s = parse(image);
    ASSERT_EQ(s.stride, 80u);
    std::vector<std::uint8_t> out(s.stride);
    Q::decodeVertices(out.data(), s.vertices, 1, s.flags, s.version);
    // Twenty floats cover the 80 bytes, so f[i] starts at byte 4 * i. f[3] and f[4] hold blend
    // bytes, which are read from out instead.
    float f[20];
    std::memcpy(f, out.data(), sizeof f);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[2], 3.0f);
    EXPECT_EQ(out[12], 200);
    EXPECT_EQ(out[16], 1);
    // normal at 20: byte 255 -> 1, byte 0 -> -1, byte 128 -> 128 / 255 * 2 - 1
    EXPECT_EQ(f[5], 1.0f);
    EXPECT_EQ(f[6], -1.0f);
    EXPECT_FLOAT_EQ(f[7], 128.0f / 255.0f * 2.0f - 1.0f);
    // colour at 56, texture coordinates at 72
    EXPECT_EQ(f[14], 1.0f);
    EXPECT_EQ(f[15], 0.0f);
    EXPECT_FLOAT_EQ(f[16], 51.0f / 255.0f);
    EXPECT_EQ(f[18], 0.5f);
    EXPECT_EQ(f[19], -0.25f);
}

// The decoder stops at the gap and fills 12 + 16 + 8 = 36 bytes, while the stride is 52 because it
// also counts colour set 2. Output must therefore be sized by the stride.
TEST(Qmd2Format, ColourAndTextureSetsStopAtTheFirstGap) {
    // Colour sets 0 and 2 without 1: one colour decoded, two counted in the stride.
    const std::uint16_t flags = 0x0001 | 0x0002 | 0x0080 | 0x0200 | 0x0010;
    EXPECT_EQ(Q::vertexStride(flags), 12u + 32u + 8u);
    EXPECT_EQ(Q::fileVertexSize(flags, 514), 12u + 4u + 4u);
    Qmd2Writer w;
    w.flags(flags);
    Qmd2Writer::Vertex v;
    v.uvs[0] = {0.25f, 0.75f};
    w.vertex(v);
    const auto image = w.build();
    const Q::Sections s = parse(image);
    // The 0xCD fill gives the last check its meaning: a decoder that left bytes 36 to 51 alone
    // would leave 0xCD there, not 0.
    std::vector<std::uint8_t> out(s.stride, 0xCD);
    Q::decodeVertices(out.data(), s.vertices, 1, s.flags, s.version);
    float uv[2];
    std::memcpy(uv, out.data() + 28, 8);
    EXPECT_EQ(uv[0], 0.25f) << "texture coordinates follow the one decoded colour";
    EXPECT_EQ(out.back(), 0) << "the unwritten tail is cleared";
}

// Version 513 ignores flag 0x1000 and keeps the coordinates in 4 bytes, 12 + 4 = 16; version 514
// stores them in 8, 12 + 8 = 20. Ignoring the version would step through an old file with the
// wrong vertex size.
TEST(Qmd2Format, FloatTextureCoordinatesOnlyFromVersion514) {
    const std::uint16_t flags = 0x0001 | 0x0002 | 0x0010 | 0x1000;
    EXPECT_EQ(Q::fileVertexSize(flags, 513), 16u);
    EXPECT_EQ(Q::fileVertexSize(flags, 514), 20u);
    for (std::uint16_t version : {513, 514}) {
        Qmd2Writer w;
        w.flags(flags).version(version);
        Qmd2Writer::Vertex v;
        v.uvs[0] = {0.125f, 3.5f};
        w.vertex(v);
        const auto image = w.build();
        const Q::Sections s = parse(image);
        std::vector<std::uint8_t> out(s.stride);
        Q::decodeVertices(out.data(), s.vertices, 1, s.flags, s.version);
        float uv[2];
        std::memcpy(uv, out.data() + 12, 8);
        EXPECT_EQ(uv[0], 0.125f) << version;
        EXPECT_EQ(uv[1], 3.5f) << version;
    }
}

TEST(Qmd2Format, RestRotationsAndTheirMatrixSpaceStartAtVersion514) {
    const auto build = [](std::uint16_t version) {
        Qmd2Writer w;
        w.version(version);
        w.joint("root", {0, 0, 0}, -1);
        w.joint("arm", {1, 0, 0}, 0, Qmd2Writer::identity(), 0);
        w.restRotation({0.5f, 0.0f, 0.0f});
        return w.build();
    };
    const auto old = build(513);
    const auto current = build(514);
    const Q::Sections a = parse(old);
    const Q::Sections b = parse(current);
    // The older version treats the section as absent, although the writer was given the same
    // rotation for both images.
    EXPECT_EQ(a.restRotations, nullptr);
    EXPECT_EQ(a.restRotationIndexBytes, 0u);
    EXPECT_NE(b.restRotations, nullptr);
    EXPECT_EQ(b.restRotationBytes, 24u);
    // index table (4 bytes -> 16) and one matrix per joint (128)
    EXPECT_EQ(Q::blockSize(b) - Q::blockSize(a), 16u + 128u);
}

TEST(Qmd2Format, StreamTableFollowsTheExtensionBlock) {
    for (bool extension : {false, true}) {
        Qmd2Writer w;
        w.flags(0x0002); // not interleaved: the stream table is present
        if (extension) {
            w.extension();
        }
        auto image = w.build();
        // The extension block takes 40 bytes from byte 160. Using the wrong start would read its
        // fields as stream offsets.
        const std::size_t table = extension ? 200 : 160;
        // Sets the low byte of the little-endian offset. This has to come before parsing, which
        // turns offsets into pointers.
        image[table] = 0x40; // normal stream at offset 64
        const Q::Sections s = parse(image);
        EXPECT_EQ(s.streams[Q::kStreamNormal], image.data() + 0x40) << extension;
    }
    // Interleaved: the streams point at the vertex data by the flags.
    const auto image = triangleModel(0x0097).build();
    const Q::Sections s = parse(image);
    // A stream that the flags include points at the start of the vertex data, not at its attribute
    // within the vertex; one they leave out is null.
    EXPECT_EQ(s.streams[Q::kStreamNormal], s.vertices);
    EXPECT_EQ(s.streams[Q::kStreamTangent], nullptr);
    EXPECT_EQ(s.streams[Q::kStreamColor0], s.vertices);
}

TEST(Qmd2Format, IndexWidthAndSizesOfTheSizeQuery) {
    for (bool wide : {false, true}) {
        Qmd2Writer w = triangleModel(static_cast<std::uint16_t>(0x0097 | (wide ? 0x0800 : 0)));
        w.mesh({0, 1, 2, 2, 1, 0});
        const auto image = w.build();
        const Q::Sections s = parse(image);
        EXPECT_EQ(s.indexBytes, wide ? 36u : 18u);
        EXPECT_EQ(s.triangleCount, 3);
        EXPECT_EQ(s.meshBytes, 32u);
        EXPECT_EQ(s.attachmentBytes, 64u);
        CModelLoadData load;
        // Vertices take 3 * 48 = 144 bytes. Indices round up from 18 to 32, or from 36 to 48,
        // giving 176 or 192, and both sums round up to 256.
        load.Query(image.data(), static_cast<std::uint32_t>(image.size()));
        // stride 12 + 12 + 16 + 8 = 48, three vertices; indices rounded to 16 first
        EXPECT_EQ(load.deviceSize, 256u);
        EXPECT_EQ(load.workSize, Xellib::CQmd2::computeImageSize(image.data(), image.size()));
        EXPECT_EQ(load.workAlignment, 16u);
        EXPECT_EQ(load.deviceAlignment, 256u);
    }
}

// Every flag that adds a part to a vertex.
constexpr std::uint16_t kAttributeFlags = 0x87FE;

// Images a reader must refuse without reading outside them.
TEST(Qmd2Format, RefusesTruncatedAndCorruptImages) {
    Qmd2Writer full = triangleModel(0x0097);
    full.joint("root", {0, 0, 0}, -1);
    full.joint("arm", {1, 0, 0}, 0, Qmd2Writer::identity(), 0);
    full.restRotation({0.1f, 0.2f, 0.3f});
    // A channel takes 8 bytes and its second word is its first key. The patch at 9 * 8 + 4 thus
    // makes the keyed last channel start at key 1, and its two keys run one past the array.
    const std::array<Qmd2Writer::Channel, 10> channels{
        Qmd2Writer::constant(0), Qmd2Writer::constant(0),
        Qmd2Writer::constant(0), Qmd2Writer::constant(0),
        Qmd2Writer::constant(0), Qmd2Writer::constant(0),
        Qmd2Writer::constant(1), Qmd2Writer::constant(1),
        Qmd2Writer::constant(1), full.keyed({{0, 1.0f}, {10, 0.0f}})};
    full.animation(channels);
    full.node(2, 0, {});
    const auto good = full.build();
    // The offsets are taken after build, and the untouched image must parse first, or the refusals
    // below would prove nothing.
    const Qmd2Writer::Offsets at = full.offsets();
    ASSERT_NO_THROW(parse(good));

    // Every cut of the image fails: its last section runs to the end.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<std::uint8_t> image(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(parse(image), Xellib::Resource::CorruptImage) << "cut at " << cut;
    }

    const auto patch32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    const auto patch16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
        std::memcpy(b.data() + at, &v, 2);
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> corrupt;
    };
    // Counts and offsets must not be negative or leave the image, indices must name an existing
    // record, and a parent must come before its child. A node record is 44 bytes, so nodes + 44 +
    // 40 is the second node's animation index; 3 is refused as there is one animation.
    const Case cases[] = {
        {"negative node count", [&](auto& b) { patch32(b, Qmd2Writer::kNodeCount, 0xFFFFFFFFu); }},
        {"huge vertex count", [&](auto& b) { patch32(b, Qmd2Writer::kVertexCount, 0x7FFFFFFFu); }},
        {"material offset past the end", [&](auto& b) { patch32(b, Qmd2Writer::kMaterialsAt, 0x7FFFFFF0u); }},
        {"negative mesh offset", [&](auto& b) { patch32(b, Qmd2Writer::kMeshesAt, 0x80000000u); }},
        {"counted section without offset", [&](auto& b) { patch32(b, Qmd2Writer::kKeysAt, 0); }},
        {"mesh triangles past the index data", [&](auto& b) { patch32(b, at.meshes + 4, 1000); }},
        {"negative mesh triangles", [&](auto& b) { patch32(b, at.meshes, 0xFFFFFFFFu); }},
        {"attachment names a missing material",
         [&](auto& b) { patch16(b, at.attachments, Qmd2Writer::attach(2, 7)); }},
        {"attachment names a missing mesh",
         [&](auto& b) { patch16(b, at.attachments + 2, Qmd2Writer::attach(3, 4095)); }},
        {"node attachments past the list", [&](auto& b) { patch32(b, at.nodes + 28, 5); }},
        {"node names a missing animation", [&](auto& b) { patch32(b, at.nodes + 44 + 40, 3); }},
        {"node transform without records", [&](auto& b) { b[at.nodes + 27] = 1; }},
        {"channel keys past the key array", [&](auto& b) { patch32(b, at.animations + 9 * 8 + 4, 1); }},
        {"joint parent after its child", [&](auto& b) { patch32(b, at.joints + 16, 1); }},
        {"rest rotation index past the joints",
         [&](auto& b) { patch16(b, Xellib::loadU32(b.data() + 160 + 32) + 2, 9); }},
        {"fewer inverse binds than joints", [&](auto& b) { patch32(b, 160 + 24, 1); }},
        {"material textures past the references", [&](auto& b) { patch16(b, at.materials + 10, 3); }},
        {"material parameters past the channels", [&](auto& b) { patch16(b, at.materials + 14, 1); }},
        // Colour set 1 without set 0: sixteen bytes a vertex in memory, none in the file.
        {"vertices without bytes",
         [&](auto& b) {
             patch16(b, 6,
                     static_cast<std::uint16_t>((Xellib::loadU16(b.data() + 6) & ~kAttributeFlags) | 0x0100));
             // At 16 bytes each these vertices need over a gigabyte in memory but 0 bytes in the
             // file, so comparing vertex data with the image size cannot catch the count.
             patch32(b, Qmd2Writer::kVertexCount, 0x4444444u);
         }},
        {"vertices without attributes",
         [&](auto& b) {
             patch16(b, 6, static_cast<std::uint16_t>(Xellib::loadU16(b.data() + 6) & ~kAttributeFlags));
         }},
    };
    for (const Case& c : cases) {
        auto image = good;
        c.corrupt(image);
        EXPECT_THROW(parse(image), Xellib::Resource::CorruptImage) << c.name;
        Xellib::CQmd2 model;
        // Corrupt data leaves construct as an exception, unlike failed buffer creation, which it
        // reports by returning 0.
        EXPECT_THROW(model.construct(image.data(), image.size(), nullptr, nullptr),
                     Xellib::Resource::CorruptImage)
            << c.name;
    }
}

} // namespace
