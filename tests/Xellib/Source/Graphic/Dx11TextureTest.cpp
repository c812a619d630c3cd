/*
 * Checks how DDS images, Qtex blocks and requests for empty textures become D3D11 resources and
 * views. Small builders describe a header as a spec, the test support turns the spec into bytes,
 * and the loader's result is read back from the created objects' descriptions and stored bytes.
 * The fixture keeps records and image copies alive until the test ends, then releases the records
 * while the device still exists. Rejected images are expected to leave null objects in the record,
 * so those tests look at pointers and not at exceptions.
 */
#include "Xellib/Source/Graphic/Dx11Texture.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Platform/D3D11/D3D11.h"
#include "Platform/D3D11/Testing.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "tests/support/GraphicsDevice.h"

namespace {

using TestSupport::ddsFourCc;
using TestSupport::ddsImage;
using TestSupport::DdsSpec;

// Flag 0x4 tells a DDS reader to go by the FourCC and not by the channel masks. The element is a
// 4x4 block when blockSide is 4 and a single texel when it is 1: DXT1 takes 8 bytes per block,
// code 113 takes 8 bytes per texel.
DdsSpec fourCcSpec(std::uint32_t code, std::uint32_t elementBytes, std::uint32_t blockSide) {
    DdsSpec s;
    s.flags = 0x4;
    s.fourCc = code;
    s.elementBytes = elementBytes;
    s.blockSide = blockSide;
    return s;
}

// In the DDS pixel format 0x40 means colour masks, 0x41 colour masks plus alpha, and 0x2 alpha
// alone. The element size follows from the bit count, so 24 bits give 3 bytes a texel.
DdsSpec maskSpec(std::uint32_t flags, std::uint32_t bitCount, std::uint32_t r, std::uint32_t g,
                 std::uint32_t b, std::uint32_t a) {
    DdsSpec s;
    s.flags = flags;
    s.bitCount = bitCount;
    s.masks[0] = r;
    s.masks[1] = g;
    s.masks[2] = b;
    s.masks[3] = a;
    s.elementBytes = bitCount / 8;
    return s;
}

// The element size stays at 4 bytes whatever format is passed. Formats with four-byte texels
// therefore get matching data, while format 16, with eight-byte texels, gets half of what it
// needs; the corrupt-image test relies on that.
DdsSpec dx10Spec(std::uint32_t format, std::uint32_t arraySize) {
    DdsSpec s = fourCcSpec(ddsFourCc("DX10"), 4, 1);
    s.dx10Format = format;
    s.dx10ArraySize = arraySize;
    return s;
}

// Both containers are deques because growth at the end leaves references to existing elements
// valid. A test can hold the record of one load while it makes another; with a vector, the earlier
// reference could dangle.
struct Dx11Texture : ::testing::Test {
    // Loads into a fresh record; the record's objects are released at the end of the test.
    Xellib::TextureRecord& load(const std::vector<std::uint8_t>& image) {
        records.emplace_back();
        images.push_back(image); // exact size: a read past the end is seen by the sanitizer
        Xellib::loadDdsTexture(records.back(), images.back().data(), images.back().size());
        return records.back();
    }
    // The body runs before the members are destroyed, so the textures and views are released while
    // the device is still there.
    ~Dx11Texture() override {
        for (auto& r : records) {
            Xellib::releaseTexture(r);
        }
    }

    // Declared first, so it is built before the records and outlives them.
    TestSupport::GraphicsDevice gpu;
    std::deque<Xellib::TextureRecord> records;
    std::deque<std::vector<std::uint8_t>> images;
};

// The expected numbers are DXGI_FORMAT values, with 0 for an image that has no supported format.
// Both 24-bit and 32-bit BGR give 87, a four-byte format, which is why the loader has to widen
// 24-bit data. Missing alpha is accepted for BGR order but not for RGB order, and 5:6:5 is
// refused.
TEST(DdsFormat, ChoiceByFourCcAndChannelMasks) {
    struct Case {
        const char* what;
        DdsSpec spec;
        std::uint32_t format;
    } const cases[] = {
        {"DXT5", fourCcSpec(ddsFourCc("DXT5"), 16, 4), 77},
        {"DXT1", fourCcSpec(ddsFourCc("DXT1"), 8, 4), 71},
        {"DXT3", fourCcSpec(ddsFourCc("DXT3"), 16, 4), 74},
        {"113", fourCcSpec(113, 8, 1), 10},
        {"116", fourCcSpec(116, 16, 1), 2},
        {"unknown FourCC", fourCcSpec(ddsFourCc("ATI2"), 16, 4), 0},
        {"DX10 R8G8B8A8", dx10Spec(28, 1), 28},
        {"DX10 format 0", dx10Spec(0, 1), 0},
        {"BGR 24", maskSpec(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0), 87},
        {"BGR 32 no alpha", maskSpec(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0), 87},
        {"BGRA", maskSpec(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), 87},
        {"RGBA", maskSpec(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), 28},
        {"A alone", maskSpec(0x2, 8, 0, 0, 0, 0xFF), 65},
        {"5:6:5", maskSpec(0x40, 16, 0xF800, 0x7E0, 0x1F, 0), 0},
        {"RGB without alpha", maskSpec(0x40, 32, 0xFF, 0xFF00, 0xFF0000, 0), 0},
    };
    for (const Case& c : cases) {
        const auto image = ddsImage(c.spec);
        // The label is printed on failure, since the loop would otherwise not tell which row was
        // wrong.
        EXPECT_EQ(Xellib::chooseDdsFormat(image.data(), image.size()), c.format) << c.what;
    }
}

TEST_F(Dx11Texture, UnsupportedFormatsFailWithEFailAndCreateNothing) {
    const auto image = ddsImage(maskSpec(0x40, 16, 0xF800, 0x7E0, 0x1F, 0));
    // A non-null start value makes the later null check meaningful: it passes only if the failing
    // call writes the output pointer. The value is never dereferenced.
    ID3D11Texture2D* texture = reinterpret_cast<ID3D11Texture2D*>(0x1);
    // 0x80004005 is E_FAIL; the cast is needed because the result is a signed 32-bit value and the
    // literal is unsigned.
    EXPECT_EQ(Xellib::CreateTextureFromMemory(gpu.device(), image.data(), image.size(), &texture),
              static_cast<std::int32_t>(0x80004005u));
    EXPECT_EQ(texture, nullptr);
    // The same image through the record path: the failure shows as null objects, while the width
    // has still been filled in.
    const Xellib::TextureRecord& r = load(image);
    EXPECT_EQ(r.resource, nullptr);
    EXPECT_EQ(r.view, nullptr);
    EXPECT_EQ(r.width, 4u) << "the size still comes from the header";
}

// D3D11 has no 24-bit texel format, so each three-byte texel is copied and followed by 0xFF as
// alpha. Here the 6 bytes of a 2x1 image become 8.
TEST_F(Dx11Texture, TwentyFourBitImagesExpandToOpaqueFourByteTexels) {
    DdsSpec spec = maskSpec(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    spec.width = 2;
    spec.height = 1;
    spec.data = {1, 2, 3, 4, 5, 6};
    const Xellib::TextureRecord& r = load(ddsImage(spec));
    ASSERT_NE(r.resource, nullptr);
    EXPECT_EQ(r.resource->desc().Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(r.resource->subresources()[0].bytes(),
              (std::vector<std::uint8_t>{1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));

    // 32-bit BGR is taken as it is.
    DdsSpec plain = maskSpec(0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    plain.width = 1;
    plain.height = 1;
    // The header declares no alpha mask, yet the fourth byte must come through as 6 and not be
    // replaced by 0xFF; filling in alpha belongs to the 24-bit path.
    plain.data = {9, 8, 7, 6};
    const Xellib::TextureRecord& p = load(ddsImage(plain));
    ASSERT_NE(p.resource, nullptr);
    EXPECT_EQ(p.resource->subresources()[0].bytes(), (std::vector<std::uint8_t>{9, 8, 7, 6}));
}

TEST_F(Dx11Texture, LevelsFacesAndViewsFollowTheHeader) {
    // Mip count 0 is one level.
    DdsSpec one;
    one.mips = 0;
    const Xellib::TextureRecord& single = load(ddsImage(one));
    ASSERT_NE(single.resource, nullptr);
    EXPECT_EQ(single.resource->desc().MipLevels, 1u);
    EXPECT_EQ(single.view->desc().ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(single.viewCount, 1u);

    // Block-compressed levels, each from its own data.
    DdsSpec dxt = fourCcSpec(ddsFourCc("DXT1"), 8, 4);
    // 8x8 with 8-byte blocks gives 2x2 blocks, or 32 bytes, for level 0. Levels 1 to 3 are 4x4,
    // 2x2 and 1x1 texels, and each still takes one whole block of 8 bytes.
    dxt.width = 8;
    dxt.height = 8;
    dxt.mips = 4;
    const auto image = ddsImage(dxt);
    const Xellib::TextureRecord& bc = load(image);
    ASSERT_NE(bc.resource, nullptr);
    const auto& levels = bc.resource->subresources();
    ASSERT_EQ(levels.size(), 4u);
    // The pitch counts rows of blocks: two blocks of 8 bytes, not eight texels.
    EXPECT_EQ(levels[0].rowPitch, 16u);
    // Pixel data starts at 128, after the 4-byte magic and the 124-byte header. Level 0 covers 128
    // to 160, level 1 covers 160 to 168, and level 3 is the last 8 bytes.
    EXPECT_EQ(levels[0].bytes(), std::vector<std::uint8_t>(image.begin() + 128, image.begin() + 128 + 32));
    EXPECT_EQ(levels[1].bytes(), std::vector<std::uint8_t>(image.begin() + 160, image.begin() + 168));
    EXPECT_EQ(levels[3].bytes(), std::vector<std::uint8_t>(image.end() - 8, image.end()));

    struct Case {
        const char* what;
        DdsSpec spec;
        UINT arraySize;
        bool cubeFlag;
        D3D11_SRV_DIMENSION view;
    };
    DdsSpec cube;
    // 0xFE00 is the cube map bit 0x200 together with the six face bits 0x400 to 0x8000.
    cube.caps2 = 0xFE00;
    // The DX10 array size counts cubes here, not faces: a size of 1 with the cube caps must give 6
    // slices.
    DdsSpec dx10Cube = dx10Spec(28, 1);
    dx10Cube.caps2 = 0xFE00;
    const Case cases[] = {
        {"cube", cube, 6, true, D3D11_SRV_DIMENSION_TEXTURECUBE},
        {"DX10 array of 1", dx10Spec(28, 1), 1, false, D3D11_SRV_DIMENSION_TEXTURE2D},
        {"DX10 array of 3", dx10Spec(28, 3), 3, false, D3D11_SRV_DIMENSION_TEXTURE2DARRAY},
        {"DX10 with cube caps", dx10Cube, 6, true, D3D11_SRV_DIMENSION_TEXTURECUBE},
    };
    for (const Case& c : cases) {
        const Xellib::TextureRecord& r = load(ddsImage(c.spec));
        // A fatal check, because the following lines dereference the pointer.
        ASSERT_NE(r.resource, nullptr) << c.what;
        EXPECT_EQ(r.resource->desc().ArraySize, c.arraySize) << c.what;
        EXPECT_EQ((r.resource->desc().MiscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE) != 0, c.cubeFlag)
            << c.what;
        ASSERT_NE(r.view, nullptr) << c.what;
        EXPECT_EQ(r.view->desc().ViewDimension, c.view) << c.what;
    }
}

// A depth above 1 sends the image down a separate path: the texture is stored in secondResource,
// secondResourceFlag becomes 1 and resource stays null. Code that looks at resource alone would
// take a loaded volume for a failed load.
TEST_F(Dx11Texture, VolumeImagesBecomeThreeDimensionalTextures) {
    DdsSpec volume;
    volume.depth = 4;
    volume.mips = 2;
    const auto image = ddsImage(volume);
    const Xellib::TextureRecord& r = load(image);
    EXPECT_EQ(r.secondResourceFlag, 1);
    EXPECT_EQ(r.resource, nullptr);
    ASSERT_NE(r.secondResource, nullptr);
    EXPECT_EQ(r.secondResource->desc().Depth, 4u);
    const auto& levels = r.secondResource->levels();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].bytes.size(), 4u * 4 * 4 * 4);
    // Depth halves along with width and height, so level 1 is 2x2 texels of 4 bytes in 2 slices,
    // the last 32 bytes of the image.
    EXPECT_EQ(levels[1].bytes, std::vector<std::uint8_t>(image.end() - 2 * 2 * 4 * 2, image.end()));
    ASSERT_NE(r.view, nullptr);
    EXPECT_EQ(r.view->desc().ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);
    EXPECT_EQ(r.view->desc().Format, DXGI_FORMAT_R8G8B8A8_UNORM) << "taken from the texture";
    EXPECT_EQ(r.depth, 4u);

    DdsSpec flat;
    // A depth of 1 still counts as an ordinary 2D texture.
    flat.depth = 1;
    const Xellib::TextureRecord& f = load(ddsImage(flat));
    EXPECT_EQ(f.secondResourceFlag, 0);
    EXPECT_NE(f.resource, nullptr);
}

// Each header here promises more data than the image holds, or sizes that cannot be used. The
// expected result is the same throughout: no texture, no volume and no view, so a load either
// completes or leaves nothing half built.
TEST_F(Dx11Texture, TruncatedAndCorruptImagesCreateNothing) {
    DdsSpec mipped;
    mipped.mips = 3;
    DdsSpec huge;
    // 2^30 x 2^30 texels of 4 bytes make 2^62 bytes, which fits in 64 bits but overflows any
    // 32-bit size. The image itself carries 64 bytes of data.
    huge.width = 0x40000000;
    huge.height = 0x40000000;
    huge.data = std::vector<std::uint8_t>(64, 1);
    DdsSpec manyMips;
    manyMips.mips = 0xFFFFFFFF;
    manyMips.data = std::vector<std::uint8_t>(256, 1);
    DdsSpec manySlices = dx10Spec(28, 0xFFFFFFFF);
    manySlices.data = std::vector<std::uint8_t>(256, 1);
    DdsSpec deepVolume;
    deepVolume.depth = 0x10000;
    deepVolume.data = std::vector<std::uint8_t>(256, 1);
    DdsSpec flat;
    flat.width = 0;
    DdsSpec cut24 = maskSpec(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    DdsSpec pastTheChain; // a 4x4 image has three levels; the 33rd would be read at 4x4 again
    pastTheChain.mips = 33;
    // The masks select a format with four-byte texels, but 8 bits a texel give only one byte each:
    // a 4x4 image holds 16 bytes where the format needs 64.
    DdsSpec narrowRgba = maskSpec(0x41, 8, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    DdsSpec wrappedVolume; // 2^31 x 2^31 texels of 4 bytes: a level of 2^64 bytes, 0 in 64 bits
    wrappedVolume.width = 0x80000000;
    wrappedVolume.height = 0x80000000;
    wrappedVolume.depth = 2;
    wrappedVolume.data = std::vector<std::uint8_t>(64, 1);
    DdsSpec wrappedFlat = wrappedVolume;
    // Depth 0 takes the 2D path with the same width and height, so the wrap to 0 is tried there as
    // well as for volumes.
    wrappedFlat.depth = 0;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> image;
    };
    std::vector<Case> cases = {
        {"header cut short",
         [] {
             auto i = ddsImage({});
             // One byte less than the magic and header, which together take 128.
             i.resize(127);
             return i;
         }()},
        {"DX10 header cut short",
         [] {
             auto i = ddsImage(dx10Spec(28, 1));
             // The DX10 extension takes 20 bytes after the first 128, so a complete one ends at
             // 148.
             i.resize(140);
             return i;
         }()},
        {"last level one byte short",
         [&] {
             auto i = ddsImage(mipped);
             // The missing byte belongs to the smallest level. Levels 0 and 1 are whole, yet no
             // texture may be created from them.
             i.pop_back();
             return i;
         }()},
        {"24-bit data one byte short",
         [&] {
             auto i = ddsImage(cut24);
             i.pop_back();
             return i;
         }()},
        {"huge size", ddsImage(huge)},
        {"endless mip chain", ddsImage(manyMips)},
        {"endless array", ddsImage(manySlices)},
        {"deep volume", ddsImage(deepVolume)},
        {"no width", ddsImage(flat)},
        {"more levels than the size allows", ddsImage(pastTheChain)},
        {"RGBA stored at 8 bits a texel", ddsImage(narrowRgba)},
        {"eight-byte texels sized at four", ddsImage(dx10Spec(16, 1))},
        {"volume level size wrapping to 0", ddsImage(wrappedVolume)},
        {"level size wrapping to 0", ddsImage(wrappedFlat)},
    };
    for (const Case& c : cases) {
        const Xellib::TextureRecord& r = load(c.image);
        EXPECT_EQ(r.resource, nullptr) << c.what;
        EXPECT_EQ(r.secondResource, nullptr) << c.what;
        EXPECT_EQ(r.view, nullptr) << c.what;
    }
}

// A Qtex block has a 32-byte header, and its smaller levels keep level 0's row pitch instead of
// packing their rows. With a pitch of 16, a 4x4 image stores 64 bytes, then 2 rows or 32 bytes,
// then 1 row or 16 bytes: 112 in total.
TEST_F(Dx11Texture, QtexBlocksShareLevelZerosRowPitch) {
    TestSupport::QtexBlockSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.pitch = 16;
    spec.levelZero = 64;
    spec.mips = 3;
    spec.slices = 1;
    const auto block = TestSupport::qtexImageBlock(spec);
    Xellib::TextureRecord r;
    Xellib::loadImageTexture(r, block.data(), block.size());
    ASSERT_NE(r.resource, nullptr);
    const auto& levels = r.resource->subresources();
    ASSERT_EQ(levels.size(), 3u);
    // Level 1 (2x2) starts 64 bytes in, its second row one full pitch later.
    EXPECT_EQ(levels[1].bytes()[0], block[32 + 64]);
    // The uploaded level is packed tightly, so its second row starts at byte 8 (two texels of 4
    // bytes), while in the block that row lies 16 bytes after the first.
    EXPECT_EQ(levels[1].bytes()[8], block[32 + 64 + 16]);
    EXPECT_EQ(levels[2].bytes()[0], block[32 + 64 + 32]);
    EXPECT_EQ(r.view->desc().ViewDimension, D3D11_SRV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(r.width, 4u);
    // This record is local, so the fixture will not release it. It has to be emptied here before
    // it is loaded again as a cube.
    Xellib::releaseTexture(r);

    TestSupport::QtexBlockSpec cube = spec;
    cube.flags = 1;
    cube.slices = 6;
    const auto cubeBlock = TestSupport::qtexImageBlock(cube);
    Xellib::loadImageTexture(r, cubeBlock.data(), cubeBlock.size());
    ASSERT_NE(r.resource, nullptr);
    EXPECT_EQ(r.resource->desc().ArraySize, 6u);
    EXPECT_EQ(r.view->desc().ViewDimension, D3D11_SRV_DIMENSION_TEXTURECUBE);
    // Face 1 starts after face 0's three levels: 64 + 32 + 16 bytes.
    EXPECT_EQ(r.resource->subresources()[3].bytes()[0], cubeBlock[32 + 112]);
    Xellib::releaseTexture(r);

    struct Case {
        const char* what;
        TestSupport::QtexBlockSpec spec;
        // Bytes to drop from the end, except that 20 is read as the length to keep.
        std::size_t cut;
    };
    TestSupport::QtexBlockSpec fewFaces = cube;
    fewFaces.slices = 2;
    TestSupport::QtexBlockSpec widePitch = spec;
    widePitch.pitch = 0x7FFFFFFF;
    TestSupport::QtexBlockSpec bigLevel = spec;
    bigLevel.levelZero = 0xFFFFFFF0;
    bigLevel.data = std::vector<std::uint8_t>(64, 1);
    TestSupport::QtexBlockSpec pastTheChain = spec; // 4x4 has three levels
    pastTheChain.mips = 33;
    pastTheChain.data = std::vector<std::uint8_t>(160, 1);
    const Case cases[] = {
        {"header cut short", spec, 20},
        {"more levels than the size allows", pastTheChain, 0},
        {"last level's texel cut short", spec, 13}, // 1x1 at offset 96 of 112 bytes
        {"cube with two faces", fewFaces, 0},
        {"pitch past the block", widePitch, 0},
        {"level size past the block", bigLevel, 0},
    };
    for (const Case& c : cases) {
        auto image = TestSupport::qtexImageBlock(c.spec);
        image.resize(c.cut == 20 ? 20 : image.size() - c.cut);
        Xellib::TextureRecord bad;
        Xellib::loadImageTexture(bad, image.data(), image.size());
        EXPECT_EQ(bad.resource, nullptr) << c.what;
        EXPECT_EQ(bad.view, nullptr) << c.what;
        Xellib::releaseTexture(bad);
    }
}

// Empty textures that are both written and sampled get a typeless resource, and the view then
// names the format to read. A depth texture is thus sampled as R24_UNORM_X8, while the dynamic
// texture, which the CPU writes, keeps a typed format.
TEST_F(Dx11Texture, EmptyTexturesUseTheTypelessFormAndAViewOfTheFormat) {
    Xellib::TextureRecord colour;
    Xellib::createRenderTexture(colour, 64, 32, 41);
    ASSERT_NE(colour.resource, nullptr);
    EXPECT_EQ(colour.resource->desc().Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(colour.resource->desc().BindFlags, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE);
    EXPECT_EQ(colour.view->desc().Format, DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(colour.width, 64u);
    EXPECT_EQ(colour.height, 32u);

    Xellib::TextureRecord depth;
    Xellib::createDepthTexture(depth, 16, 16);
    ASSERT_NE(depth.resource, nullptr);
    EXPECT_EQ(depth.resource->desc().Format, DXGI_FORMAT_R24G8_TYPELESS);
    EXPECT_EQ(depth.view->desc().Format, DXGI_FORMAT_R24_UNORM_X8_TYPELESS);

    Xellib::TextureRecord dynamic;
    Xellib::createDynamicTexture(dynamic, 8, 8);
    ASSERT_NE(dynamic.resource, nullptr);
    EXPECT_EQ(dynamic.resource->desc().Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(dynamic.resource->desc().CPUAccessFlags, D3D11_CPU_ACCESS_WRITE);
    EXPECT_EQ(dynamic.resource->desc().Format, DXGI_FORMAT_B8G8R8A8_UNORM);

    // A borrowed resource is only forgotten.
    dynamic.borrowed = 1;
    ID3D11Texture2D* kept = dynamic.resource;
    // The test takes its own reference, making two. If releaseTexture wrongly dropped the borrowed
    // one, the first Release below would return 0 instead of 1.
    kept->AddRef();
    Xellib::releaseTexture(dynamic);
    EXPECT_EQ(dynamic.resource, nullptr);
    EXPECT_EQ(dynamic.view, nullptr);
    EXPECT_EQ(kept->Release(), 1u) << "the borrowed reference was not dropped";
    kept->Release();
    // Pointers are listed so that the records themselves are released, not copies of them.
    for (auto* r : {&colour, &depth}) {
        Xellib::releaseTexture(*r);
    }
}

} // namespace
