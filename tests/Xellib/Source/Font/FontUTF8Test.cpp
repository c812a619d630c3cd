#include "Xellib/Source/Font/FontUTF8_3D.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "SampleGame/Writers/TextureImageWriter.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "tests/support/BatchDraws.h"
#include "tests/support/GraphicsDevice.h"

#include <string>
#include <vector>

namespace {

using Xellib::FontBackward::CFontUTF8;
namespace Record = Xellib::FontBackward::Record;

// Size 16, line height factor 1: every glyph 16 wide and 16 high.
class OlderRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::registerBatcherShaders();
        ASSERT_TRUE(font.setGlyphTable(table.data(), static_cast<std::uint32_t>(table.size())));
        ASSERT_TRUE(font.loadTexture(pages.data(), static_cast<std::uint32_t>(pages.size())));
        Xellib::setDefaultTextDrawParams(record);
        std::fill(record.unsetValues, record.unsetValues + 4, 0.0f);
    }
    std::vector<TestSupport::BatchDraw> draws() {
        auto drawn = TestSupport::batchDraws(gpu.context());
        gpu.context()->clearRecords();
        return drawn;
    }

    TestSupport::GraphicsDevice gpu;
    std::vector<std::uint8_t> table =
        TestSupport::CompatibleFontBinaryWriter().sizes(16, 20).glyphs("abcdefg*", 16).build();
    std::vector<std::uint8_t> pages = TestSupport::dataTextureImage(2);
    Xellib::FontBackward::CFontUTF8_3D font;
    Xellib::FontDrawParam record{};
};

TEST(CFontBase, AsciiSitsOnPageFortyInSixteenByEightCells) {
    Xellib::FontBackward::CFontBase font;
    const Xellib::FontBackward::FontGlyph a = font.getGlyphSjis(0x4100);
    EXPECT_EQ(a.page, 40);
    EXPECT_FLOAT_EQ(a.left, 1.0f / 16.0f); // 'A' is cell 33: column 1, row 2
    EXPECT_FLOAT_EQ(a.top, 2.0f / 8.0f);
    EXPECT_FLOAT_EQ(a.right - a.left, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(a.bottom - a.top, 1.0f / 8.0f);
    EXPECT_EQ(font.getGlyphSjis(0x2000).flags, 2u);
    const Xellib::FontBackward::FontGlyph kanji = font.getGlyphSjis(0x8740 + 0x123);
    EXPECT_EQ(kanji.page, 5);
    EXPECT_EQ(kanji.flags, 16u);
    EXPECT_FLOAT_EQ(kanji.top, 2.0f / 16.0f);
    EXPECT_FLOAT_EQ(kanji.left, 3.0f / 16.0f);
    EXPECT_EQ(font.countLines("a\nb\n\xE3\x81\x82", true, true), 3);
}

TEST_F(OlderRenderer, ThreeHundredQuadsOfOnePageDrawAsTwoHundredFiftySixAndFortyFour) {
    font.print(std::string(300, 'a').c_str(), record);
    const auto drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].count, 256u * 6);
    EXPECT_EQ(drawn[1].count, 44u * 6);
    EXPECT_EQ(drawn[0].stride, 36u);
    font.print("", record);
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(font.queuedCount(), 0u);
}

TEST_F(OlderRenderer, AGlyphThatWouldCrossTheBoxWrapsFirst) {
    record.unsetValues[Record::kBoxLeft] = 0.0f;
    record.unsetValues[Record::kBoxRight] = 100.0f;
    record.unsetValues[Record::kBoxTop] = 0.0f;
    record.unsetValues[Record::kBoxBottom] = 200.0f;
    record.options[Record::kBoxLayout] = 1;
    float size[2];
    font.measure("abcdefg", record, size);
    EXPECT_EQ(size[0], 96.0f); // six glyphs fit in 100, the seventh starts the second line
    EXPECT_EQ(size[1], 16.0f + 16.0f);
    EXPECT_EQ(font.countWrappedLines("abcdefg", record, 100.0f), 2);
}

TEST_F(OlderRenderer, AlignmentMovesEachLineByItsWidth) {
    record.values[Record::kX] = 100.0f;
    const struct {
        std::int32_t align;
        float left;
    } cases[] = {{0, 100.0f}, {1, 68.0f}, {2, 84.0f}};
    for (const auto& c : cases) {
        record.modes[Record::kAlignH] = c.align;
        float bounds[4];
        font.measure3D("ab", record, bounds);
        EXPECT_EQ(bounds[0], c.left) << c.align;
        EXPECT_EQ(bounds[2], c.left + 32.0f) << c.align;
    }
}

// In its 3D form the text is sized by the camera the record names, whichever camera drew before.
TEST_F(OlderRenderer, TheThreeDFormSizesTextByTheRecordsCamera) {
    font.set3D(true);
    Xellib::Camera wide;
    wide.setNearFar(2.0f, 100.0f);
    wide.setFov(0.96f);
    Xellib::Camera narrow;
    narrow.setNearFar(1.0f, 100.0f);
    narrow.setFov(0.48f);
    record.matrix[0] = 3.0f; // the world matrix's scale along x
    const struct {
        const Xellib::Camera* camera;
        float width;
    } cases[] = {{&wide, 32.0f * 3.0f * 2.0f * 0.96f / 1920.0f},
                 {&narrow, 32.0f * 3.0f * 1.0f * 0.48f / 1920.0f},
                 {nullptr, 32.0f}};
    for (const auto& c : cases) {
        record.camera = c.camera;
        float bounds[4];
        font.measure3D("ab", record, bounds);
        EXPECT_FLOAT_EQ(bounds[2] - bounds[0], c.width) << (c.camera == &wide ? "wide" : "other");
    }
    font.set3D(false);
    record.camera = &wide;
    float flat[4];
    font.measure3D("ab", record, flat);
    EXPECT_EQ(flat[2] - flat[0], 32.0f);
}

TEST_F(OlderRenderer, MissingGlyphsDrawTheStarAndLongTextsStayInTheSubstitutionBuffer) {
    std::string text;
    for (int i = 0; i < 2999; ++i) {
        text += "\xE3\x81\x82";
    }
    font.print(text.c_str(), record);
    EXPECT_TRUE(font.wasSubstituted());
    EXPECT_EQ(std::string(font.substitutedText(), 1), "*");
    EXPECT_EQ(font.substitutedText()[1], '\0');
    EXPECT_EQ(font.substitutedText()[3], '*');
    std::size_t quads = 0;
    for (const auto& draw : draws()) {
        quads += draw.count / 6;
    }
    EXPECT_EQ(quads, 2999u);
}

TEST(CFontUTF8, TablesWhoseRangesPointPastTheirRecordsAreRefused) {
    CFontUTF8 font;
    const std::vector<std::uint8_t> bad =
        TestSupport::CompatibleFontBinaryWriter().range({0x41, 0x42, 0, 5}).glyphs("A", 16).build();
    EXPECT_FALSE(font.setGlyphTable(bad.data(), static_cast<std::uint32_t>(bad.size())));
    EXPECT_EQ(font.findGlyphAt("A").page, -1);
}

} // namespace
