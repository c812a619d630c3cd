#include "Xellib/Source/Font/DrawContext.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/TextLayout.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace {

using TestSupport::FontBinaryWriter;
using Xellib::Font::DrawContext;
using Xellib::Font::DrawParam;

// Base and cell 32, line height 40 unless a case says otherwise.
class TextDraw : public ::testing::Test {
protected:
    void SetUp() override { TestSupport::registerFontShaders(); }

    const Xellib::Font::FontSet* add(const std::string& name, const std::vector<std::uint8_t>& table) {
        EXPECT_TRUE(fonts.add(name, table, 2));
        return Xellib::Font::Resource::find(Xellib::hashName(name));
    }
    DrawParam params(const Xellib::Font::FontSet* set) {
        DrawParam param;
        param.fontSet = set;
        return param;
    }
    std::vector<TestSupport::DrawnText> draws() {
        std::vector<TestSupport::DrawnText> drawn = TestSupport::fontDraws(gpu.context());
        gpu.context()->clearRecords();
        return drawn;
    }
    const float* constant(const char* name, std::int32_t type) {
        Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
        return static_cast<const float*>(
            constants->valueOf(constants->indexOf(Xellib::hashName(name), type)));
    }

    TestSupport::TempDir dir{true};
    TestSupport::GraphicsDevice gpu;
    TestSupport::FontSets fonts;
};

TEST(Utf8Calc, CountsTheBytesOfACharacterWithoutReadingPastTheEnd) {
    const struct {
        const char* text;
        std::uint32_t bytes;
    } cases[] = {
        {"A", 1},
        {"\xC3\xA9", 2},
        {"\xE3\x81\x82", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\x80z", 1},
        {"\xF8\x80\x80", 1},
        {"\xFF", 1},
        {"\xE3\x81", 1},
        {"\xF0\x9F\x98", 1},
    };
    const Xellib::Font::RenderModule::Utf8Calc utf8;
    for (const auto& c : cases) {
        EXPECT_EQ(utf8.getByteCount(c.text), c.bytes) << c.text;
    }
}

TEST_F(TextDraw, LinesMeasureTheirBreaksAndTheBaseSize) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    param.lineSpacing = 5.0f;
    DrawContext context;
    const struct {
        const char* text;
        int lines;
    } cases[] = {{"ab", 1}, {"a\n\nb", 2}, {"a\r\n\r\nb", 3}, {"a\r\rb", 3}, {"a\n\rb", 3}};
    for (const auto& c : cases) {
        const auto extent = Xellib::Font::measureText(c.text, param, context);
        EXPECT_EQ(extent.y, static_cast<float>(c.lines - 1) * (40.0f + 5.0f) + 32.0f) << c.text;
    }
    EXPECT_EQ(Xellib::Font::measureText("ab\nabcd", param, context).x, 64.0f);
    EXPECT_EQ(Xellib::Font::measureLine("ab\nabcd", param, context).x, 32.0f);
}

TEST_F(TextDraw, NarrowGlyphsGetTwoMoreAndHalfWidthCharactersHalfThePitch) {
    DrawContext context;
    DrawParam eight = params(add("Eight", TestSupport::asciiFont(8)));
    DrawParam nine = params(add("Nine", TestSupport::asciiFont(9)));
    EXPECT_EQ(Xellib::Font::measureText("ab", eight, context).x, 20.0f);
    EXPECT_EQ(Xellib::Font::measureText("ab", nine, context).x, 18.0f);

    DrawParam fixed = params(add("Wide", FontBinaryWriter().glyphs("a\xE3\x81\x82", 40).build()));
    fixed.layoutMode = Xellib::Font::kLayoutFixedExceptions;
    EXPECT_EQ(Xellib::Font::measureText("a", fixed, context).x, 16.0f);
    EXPECT_EQ(Xellib::Font::measureText("\xE3\x81\x82", fixed, context).x, 32.0f);
    fixed.layoutMode = Xellib::Font::kLayoutFixed;
    EXPECT_EQ(Xellib::Font::measureText("a", fixed, context).x, 32.0f);
}

TEST_F(TextDraw, GlyphsFollowTheirAdvanceSpacingAndAlignment) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    DrawContext context;
    ASSERT_TRUE(context.drawText("ab", -1, param));
    param.letterSpacing = 4.0f;
    ASSERT_TRUE(context.drawText("ab", -1, param));
    param.letterSpacing = 0.0f;
    param.alignH = 1;
    param.position[0] = 100.0f;
    ASSERT_TRUE(context.drawText("ab\nabcd", -1, param));
    param.alignH = 0;
    param.alignV = 2;
    param.position[0] = 0.0f;
    ASSERT_TRUE(context.drawText("a\nb", -1, param));
    const auto drawn = draws();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].text, "ab");
    EXPECT_EQ(drawn[0].x, (std::vector<float>{0.0f, 16.0f}));
    EXPECT_EQ(drawn[1].x, (std::vector<float>{2.0f, 20.0f}));
    // Each line centred on the origin by its own width.
    EXPECT_EQ(drawn[2].text, "ababcd");
    EXPECT_EQ(drawn[2].x[0], 100.0f - 16.0f);
    EXPECT_EQ(drawn[2].x[2], 100.0f - 32.0f);
    // The block (40 + 32 high) ends at the origin.
    EXPECT_EQ(drawn[3].y, (std::vector<float>{-72.0f, -32.0f}));
}

TEST_F(TextDraw, AMissingCharacterDrawsTheStarAndConsumesItsOwnBytes) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    DrawContext context;
    ASSERT_TRUE(context.drawText("a\xE3\x81\x82"
                                 "b\\<\\",
                                 -1, param));
    EXPECT_EQ(TestSupport::drawnTexts(gpu.context()), (std::vector<std::string>{"a*b<"}));
}

TEST_F(TextDraw, ScaleAndColourTagsStyleTheGlyphsThatFollow) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    param.topColor[0] = 0.5f;
    param.topColor[3] = 0.5f;
    param.alpha = 0.5f;
    const struct {
        const char* text;
        float sx, sy;
    } scales[] = {
        {"<scale 150%>a", 1.5f, 1.5f}, {"<scale 2 50%>a", 2.0f, 0.5f}, {"<scale 2>a</scale>b", 1.0f, 1.0f}};
    for (const auto& c : scales) {
        DrawContext context;
        ASSERT_TRUE(context.drawText(c.text, -1, param));
        EXPECT_EQ(context.glyphScale[0], c.sx) << c.text;
        EXPECT_EQ(context.glyphScale[1], c.sy) << c.text;
    }
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    // Only the far edges grow: a 32-texel cell becomes 64 across and 16 down.
    EXPECT_EQ(drawn[1].at(0, 3, 0) - drawn[1].at(0, 0, 0), 64.0f);
    EXPECT_EQ(drawn[1].at(0, 3, 1) - drawn[1].at(0, 0, 1), 16.0f);
    EXPECT_EQ(drawn[2].x[1], 32.0f);

    for (const char* text : {"<color 00ff00>a</color>b", "<color 00ff00>a</ color>b"}) {
        DrawContext context;
        ASSERT_TRUE(context.drawText(text, -1, param));
        drawn = draws();
        ASSERT_EQ(drawn.size(), 1u);
        const TestSupport::DrawnText& d = drawn[0];
        EXPECT_EQ(d.text, "ab");
        const float green[4] = {0.0f, 1.0f, 0.0f, 0.25f}; // alpha from the parameters: 0.5 x 0.5
        const float own[4] = {0.5f, 1.0f, 1.0f, 0.25f};
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(d.at(0, 0, 3 + f), green[f]) << text;
            EXPECT_EQ(d.at(1, 0, 3 + f), own[f]) << text;
        }
        EXPECT_EQ(d.at(0, 1, 6), 0.5f); // the bottom corners keep the bottom colour's alpha
    }
}

TEST_F(TextDraw, PicturesReplaceTheirTagAndUnknownOnesOnlyCountWhenMeasured) {
    DrawParam param = params(
        add("Face", FontBinaryWriter().glyphs("ab", 16).picture("pad", {{0, 0.5f, 0.5f, 1, 1}}).build()));
    DrawContext context;
    ASSERT_TRUE(context.drawText("a<rep pad>b", -1, param));
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].shader, Xellib::shaderCode("FNTP"));
    EXPECT_EQ(drawn[1].quads(), 1u);
    EXPECT_EQ(drawn[1].at(0, 0, 7), 0.5f);
    EXPECT_EQ(drawn[2].x[0], 16.0f + 32.0f);

    // A name past its 99 bytes is cut, not written beyond its field.
    const std::string longName(99, 'n');
    DrawParam named =
        params(add("Named", FontBinaryWriter().glyphs("ab", 16).picture(longName, {{0}}).build()));
    ASSERT_TRUE(context.drawText(("<rep " + longName + "tail>").c_str(), -1, named));
    drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].shader, Xellib::shaderCode("FNTP"));

    param.alignH = 2;
    ASSERT_TRUE(context.drawText("a<rep nothing>b", -1, param));
    drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, "ab");
    // Measured 16 + 32 + 16 wide, drawn 32 wide.
    EXPECT_EQ(drawn[0].x, (std::vector<float>{-64.0f, -48.0f}));
}

TEST_F(TextDraw, ARubyIsDrawnCentredAboveItsRunAtHalfSize) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    DrawContext context;
    ASSERT_TRUE(context.drawText("<ruby ab>cd</ruby>e<ruby >f</ruby>", -1, param));
    const auto drawn = draws();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].text, "cd");
    EXPECT_EQ(drawn[1].text, "ab");
    // Centre of the 32-wide run, a fifth of the base size above the line, half size.
    EXPECT_FLOAT_EQ(drawn[1].x[0], 8.0f);
    EXPECT_FLOAT_EQ(drawn[1].x[1], 16.0f);
    EXPECT_FLOAT_EQ(drawn[1].y[0], -6.4f - 8.0f);
    EXPECT_EQ(drawn[2].text, "ef"); // an empty reading draws nothing
}

TEST_F(TextDraw, TheBudgetCountsCharactersAndATagRightAfterTheLastStillApplies) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    DrawContext all;
    EXPECT_TRUE(all.drawText("ab<scale 2>c", 3, param));
    const auto scaled = TestSupport::fontDraws(gpu.context());
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(scaled[0].text, "abc");
    // Measuring the open tag leaves the glyphs before it at their own size.
    EXPECT_EQ(scaled[0].x, (std::vector<float>{0.0f, 16.0f, 32.0f}));
    EXPECT_EQ(scaled[0].at(2, 3, 0) - scaled[0].at(2, 0, 0), 64.0f);
    gpu.context()->clearRecords();
    DrawContext cut;
    EXPECT_FALSE(cut.drawText("ab<scale 2>c", 2, param));
    EXPECT_EQ(TestSupport::drawnTexts(gpu.context()), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(cut.glyphScale[0], 2.0f);
    gpu.context()->clearRecords();

    DrawContext context;
    EXPECT_FALSE(context.drawText("ab", 0, param));
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(context.drawText("ab", -1, param));
    EXPECT_FALSE(context.drawText(nullptr, -1, param));
    EXPECT_FALSE(context.drawText("ab", -1, DrawParam{}));
}

TEST_F(TextDraw, ALongTextDrawsEveryCharacterItMeasured) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    text += "\xE3\x81\x82z"; // a character the face lacks draws the star
    DrawContext context;
    ASSERT_TRUE(context.drawText(text.c_str(), -1, param));
    std::string drawn;
    for (const auto& batch : draws()) {
        drawn += batch.text;
    }
    EXPECT_EQ(drawn, text.substr(0, 1000) + "*z");
}

TEST_F(TextDraw, BatchesHoldFiftySevenGlyphsAndBreakAtEveryPageChange) {
    TestSupport::GlyphSpec other;
    other.code = 'b';
    other.advanceX = 16;
    other.left = 'b';
    other.page = 1;
    DrawParam param = params(add("Pages", FontBinaryWriter().glyphs("a", 16).glyph(other).build()));
    DrawContext context;
    ASSERT_TRUE(context.drawText(std::string(57, 'a').c_str(), -1, param));
    auto drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].vertices, 340u);
    ASSERT_TRUE(context.drawText(std::string(58, 'a').c_str(), -1, param));
    drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].vertices, 340u);
    EXPECT_EQ(drawn[1].vertices, 4u);
    ASSERT_TRUE(context.drawText("abab", -1, param));
    EXPECT_EQ(draws().size(), 4u);
}

TEST_F(TextDraw, ShadowsGoUnderEachGlyphTwoScaledPixelsAway) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    param.scale[0] = 2.0f;
    param.scale[1] = 3.0f;
    DrawContext context;
    ASSERT_TRUE(context.drawText("ab", -1, param));
    param.shadowColor[3] = 0.5f;
    param.shadowColor[0] = 0.25f;
    ASSERT_TRUE(context.drawText("ab", -1, param));
    const auto drawn = draws();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].vertices, 10u);
    EXPECT_EQ(drawn[1].vertices, 22u);
    EXPECT_EQ(drawn[1].text, "aabb");
    EXPECT_EQ(drawn[1].at(0, 0, 0), drawn[1].at(1, 0, 0) + 4.0f);
    EXPECT_EQ(drawn[1].at(0, 0, 1), drawn[1].at(1, 0, 1) + 6.0f);
    EXPECT_EQ(drawn[1].at(0, 0, 3), 0.25f);
    EXPECT_EQ(drawn[1].at(0, 0, 6), 0.5f);
}

TEST_F(TextDraw, DistanceFieldGlyphsGetTheirFocusAndEveryDrawItsClipRow) {
    DrawParam param = params(add("Sdf", FontBinaryWriter().distanceField(true).glyphs("a", 16).build()));
    param.outlineColor[3] = 0.5f;
    param.alpha = 0.5f;
    DrawContext context;
    ASSERT_TRUE(context.drawText("a", -1, param));
    const auto drawn = draws();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].shader, Xellib::shaderCode("FNT1"));
    const float* focus = constant("Focus", Xellib::ConstantEngine::kFloat4);
    ASSERT_NE(focus, nullptr);
    const float expected[4] = {0.9701f, 0.97f, 0.97f, 0.77f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(focus[i], expected[i], 1e-6f) << i;
    }
    EXPECT_EQ(constant("AmbientColor", Xellib::ConstantEngine::kFloat4)[3], 0.25f);
    const float* local = constant("Local", Xellib::ConstantEngine::kMatrix);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local[12], -1.0f);
    EXPECT_EQ(local[13], 1.0f);
    EXPECT_EQ(local[14], 1.0f);
    EXPECT_EQ(local[15], -1.0f);
    EXPECT_EQ(local[0], 1.0f / 960.0f);
    EXPECT_EQ(local[3], -1.0f);
}

} // namespace
