#include "Xellib/Source/Font/FontBinary.h"

#include <gtest/gtest.h>

#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Resource/Arena.h"
#include "Xellib/Source/System/HashName.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TestSupport::CompatibleFontBinaryWriter;
using TestSupport::FontBinaryWriter;
using Xellib::Font::IFontBinary;

class FontTables : public ::testing::Test {
protected:
    std::vector<std::max_align_t> memory =
        std::vector<std::max_align_t>((1 << 20) / sizeof(std::max_align_t));
    Xellib::Resource::Arena arena{memory.data(),
                                  static_cast<std::uint32_t>(memory.size() * sizeof(std::max_align_t))};
    std::vector<std::vector<std::uint8_t>> images;

    // Objects go back to the arena when the test ends.
    std::unique_ptr<IFontBinary, std::function<void(IFontBinary*)>> table(std::vector<std::uint8_t> image) {
        images.push_back(std::move(image));
        IFontBinary* made = IFontBinary::create(images.back().data(),
                                                static_cast<std::uint32_t>(images.back().size()), arena);
        return {made, [this](IFontBinary* object) { IFontBinary::destroy(object, arena); }};
    }
};

TEST(FontBinaryKeys, CharactersAreKeyedByTheHashOfTheirBytesInTextOrder) {
    EXPECT_EQ(Xellib::Font::hashPackedCode(0x41), 0x76DC4190u);
    EXPECT_EQ(Xellib::Font::hashPackedCode(0xE38182), 0x88CC9BA6u);
    EXPECT_EQ(Xellib::Font::hashPackedCode(0xE38182), Xellib::hashName("\xE3\x81\x82"));
}

TEST_F(FontTables, TheCurrentFormatReadsItsHeadRecordsAndPictures) {
    TestSupport::GlyphSpec wide;
    wide.code = 0xE38182;
    wide.offsetX = -3;
    wide.offsetY = 5;
    wide.advanceX = 30;
    wide.advanceY = 31;
    wide.left = 0.25f;
    wide.top = 0.5f;
    wide.right = 0.75f;
    wide.bottom = 1.0f;
    wide.page = 2;
    auto font = table(FontBinaryWriter()
                          .sizes(28, 36, 44)
                          .distanceField(true)
                          .glyphs("A", 12)
                          .glyph(wide)
                          .picture("icon", {{3, 0.1f, 0.2f, 0.3f, 0.4f}, {4}})
                          .build());
    ASSERT_NE(font, nullptr);
    EXPECT_NE(dynamic_cast<Xellib::Font::FontBinary*>(font.get()), nullptr);
    EXPECT_EQ(font->getGlyphCount(), 2);
    EXPECT_EQ(font->getBaseSize(), 28);
    EXPECT_EQ(font->getCellSize(), 36);
    EXPECT_EQ(font->getLineHeight(), 44);
    EXPECT_TRUE(font->isDistanceField());

    const Xellib::Font::GlyphMap glyphs = font->createGlyphMap();
    ASSERT_EQ(glyphs.count(0x76DC4190u), 1u);
    EXPECT_EQ(glyphs.at(0x76DC4190u).halfWidth, 1);
    const Xellib::Font::GlyphInfo& a = glyphs.at(0x88CC9BA6u);
    EXPECT_EQ(a.halfWidth, 0);
    EXPECT_EQ(a.page, 2);
    EXPECT_EQ(a.offsetX, -3.0f);
    EXPECT_EQ(a.offsetY, 5.0f);
    EXPECT_EQ(a.advanceX, 30.0f);
    EXPECT_EQ(a.advanceY, 31.0f);
    EXPECT_EQ(a.left, 0.25f);
    EXPECT_EQ(a.bottom, 1.0f);

    const Xellib::Font::PictureMap pictures = font->createPictureMap();
    ASSERT_EQ(pictures.count(Xellib::hashName("icon")), 1u);
    const auto& icon = pictures.at(Xellib::hashName("icon"));
    ASSERT_EQ(icon.size(), 2u);
    EXPECT_EQ(icon[0].texture, 3u);
    EXPECT_EQ(icon[0].right, 0.3f);
    std::uint32_t packSize = 0;
    const std::uint8_t* pack = font->getPictureTexture(&packSize);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(pack, pack + packSize), TestSupport::dataTextureImage(1));
}

TEST_F(FontTables, NoPictureEntriesMeansNoPicturesWhateverFollows) {
    auto font = table(FontBinaryWriter().glyphs("ab", 16).trailing({1, 2, 3, 4, 5, 6, 7, 8, 9}).build());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->createPictureMap().empty());
    EXPECT_EQ(font->getPictureTexture(), nullptr);
}

TEST_F(FontTables, TheOlderFormatSkipsItsEntriesAndDerivesItsMetrics) {
    TestSupport::CompatibleGlyphSpec glyph;
    glyph.code = 0x41;
    glyph.page = 5;
    glyph.a = 2;
    glyph.b = 4;
    glyph.c = 10;
    glyph.d = 20;
    glyph.left = 0.1f;
    glyph.right = 0.2f;
    glyph.top = 0.3f;
    glyph.bottom = 0.4f;
    TestSupport::CompatibleGlyphSpec narrow = glyph;
    narrow.code = 0xE38182;
    narrow.d = 1; // 1 + 2 + 1 is below 8
    CompatibleFontBinaryWriter writer;
    writer.sizes(32, 40).range({0x41, 0x41, 0, 1}).range({0, 0, 0, 0}).range({0, 0, 0, 0});
    const std::vector<std::uint8_t> image = writer.glyph(glyph).glyph(narrow).build();
    // n = 3: the records start at byte 64.
    EXPECT_EQ(image.size(), 64u + 2 * 56);
    EXPECT_EQ(image[64], 5);
    auto font = table(image);
    ASSERT_NE(font, nullptr);
    EXPECT_NE(dynamic_cast<Xellib::Font::CompatibleFontBinary*>(font.get()), nullptr);
    EXPECT_EQ(font->getBaseSize(), 32);
    EXPECT_EQ(font->getCellSize(), 32);
    EXPECT_EQ(font->getLineHeight(), 40);
    EXPECT_FALSE(font->isDistanceField());
    EXPECT_TRUE(font->createPictureMap().empty());
    EXPECT_EQ(font->getPictureTexture(), nullptr);

    const Xellib::Font::GlyphMap glyphs = font->createGlyphMap();
    const Xellib::Font::GlyphInfo& a = glyphs.at(Xellib::hashName("A"));
    EXPECT_EQ(a.page, 5);
    EXPECT_EQ(a.halfWidth, 1);
    EXPECT_FLOAT_EQ(a.offsetX, -6.5f); // 1.5 - 32 / (2 + 4 + 10) * 4
    EXPECT_FLOAT_EQ(a.advanceX, 23.0f);
    EXPECT_EQ(a.offsetY, 0.0f);
    EXPECT_EQ(a.advanceY, 32.0f);
    EXPECT_EQ(a.left, 0.1f);
    EXPECT_EQ(a.top, 0.3f);
    EXPECT_EQ(a.right, 0.2f);
    EXPECT_EQ(a.bottom, 0.4f);
    EXPECT_EQ(glyphs.at(Xellib::hashName("\xE3\x81\x82")).advanceX, 8.0f);
}

TEST_F(FontTables, TablesThatDoNotFitTheirImageMakeNothing) {
    const std::vector<std::uint8_t> good = FontBinaryWriter().glyphs("abc", 16).picture("p", {{0}}).build();
    std::vector<std::uint8_t> manyGlyphs = good;
    manyGlyphs[0] = 200;
    std::vector<std::uint8_t> noBlockHead = FontBinaryWriter().glyphs("abc", 16).build();
    noBlockHead.resize(noBlockHead.size() - 8);
    // Picture block of the good table starts after 3 records.
    const std::size_t block = 12 + 3 * 32;
    std::vector<std::uint8_t> manyPictures = good;
    manyPictures[block] = 9;
    std::vector<std::uint8_t> packOutside = good;
    packOutside[block + 6] = 0x7F;
    std::vector<std::uint8_t> emptyEntry = good;
    emptyEntry[block + 12] = 0;
    const std::vector<std::uint8_t> oldGood = CompatibleFontBinaryWriter().glyphs("ab", 16).build();
    std::vector<std::uint8_t> oldCut = oldGood;
    oldCut.pop_back();
    std::vector<std::uint8_t> oldNegative = oldGood;
    oldNegative[15] = 0x80;
    const struct {
        const char* name;
        std::vector<std::uint8_t> image;
    } cases[] = {
        {"head of eight bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"more glyphs than records", manyGlyphs},
        {"no picture block head", noBlockHead},
        {"more pictures than entries", manyPictures},
        {"picture pack outside", packOutside},
        {"picture entry without records", emptyEntry},
        {"older table cut short", oldCut},
        {"older table with a negative count", oldNegative},
        {"three bytes", {0, 0, 0}},
    };
    ASSERT_NE(table(good), nullptr);
    ASSERT_NE(table(oldGood), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = arena.liveBlockCount();
        EXPECT_EQ(table(c.image), nullptr);
        EXPECT_EQ(arena.liveBlockCount(), before);
    }
}

} // namespace
