#include "Xellib/Source/Font/DrawContext.h"

#include <gtest/gtest.h>

#include "Platform/D3D11/D3D11.h"
#include "SampleGame/Writers/FontBinaryWriter.h"
#include "Xellib/Source/Font/FontResource.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/GlyphBatch.h"
#include "Xellib/Source/Font/TagRole.h"
#include "Xellib/Source/Font/TextLayout.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/HashName.h"
#include "tests/support/FontSets.h"
#include "tests/support/GraphicsDevice.h"
#include "tests/support/TempDir.h"

#include <cstring>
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

// A centred line moves by half the text's width less half of what the line lacks of it, in floats as
// written: with letter spacings not exact in binary that is not always half the line's own width.
TEST_F(TextDraw, ACentredLineMovesByTheTextsAndTheLinesWidths) {
    DrawParam param = params(add("Face", TestSupport::asciiFont()));
    const char* text = "ab\nabcdefg\nabcd";
    const char* lines[] = {text, text + 3, text + 11};
    DrawContext context;
    for (float spacing : {0.3f, 2.7f, 0.1f, 1.9f}) {
        param.letterSpacing = spacing;
        param.alignH = 0;
        ASSERT_TRUE(context.drawText(text, -1, param));
        param.alignH = 1;
        ASSERT_TRUE(context.drawText(text, -1, param));
        const auto drawn = draws();
        ASSERT_EQ(drawn.size(), 2u);
        const float whole = Xellib::Font::measureText(text, param, context).x;
        std::size_t first = 0;
        for (const char* line : lines) {
            const float width = Xellib::Font::measureLine(line, param, context).x;
            const float offset = -1.0f * (whole / 2.0f - (whole - width) / 2.0f);
            EXPECT_EQ(drawn[1].x[first], drawn[0].x[first] + offset) << spacing << " " << line;
            first += std::strcspn(line, "\n");
        }
    }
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

// The draw pass as the plain walk makes it: every line measured on its own walk, every glyph looked up
// again, placed through the calculator's virtual calls, built by the quad builder with the translator's
// offset and the colours of that moment, and appended with its shadow; the batcher's texture set after
// every glyph.
bool plainDrawText(DrawContext& context, const char* text, std::int64_t maxCharacters,
                   const DrawParam& param) {
    using namespace Xellib::Font;
    if (text == nullptr || param.fontSet == nullptr) {
        return false;
    }
    const FontSet& set = *param.fontSet;
    const Xellib::Texture* texture = set.resolveTexture();
    if (texture == nullptr) {
        return false;
    }
    TextPrinter printer;
    printer.context = &context;
    printer.budget = maxCharacters < 0 ? -1 : maxCharacters;
    const RenderModule::CalculatorChoice choice(param, context);
    Pen pen(*choice.get().calculator, context);
    GlyphBatch batch(param);
    const QuadBuilder quads(*choice.get().translator, printer, context);
    DrawState state{param, context, set, printer, pen, batch, quads};
    Style::DrawingRoles roles(state);
    printer.textExtent = measureText(text, param, context);
    printer.lineExtent = measureLine(text, param, context);
    const std::uint32_t code = glyphShaderCode(set.isDistanceField());
    const char* at = text;
    while (*at != 0 && printer.budget != 0) {
        if (*at == '\r' || *at == '\n') {
            at = at[1] == '\n' ? at + 2 : at + 1;
            if (*at == 0) {
                break;
            }
            printer.lineExtent = measureLine(at, param, context);
            pen.newLine(static_cast<float>(set.getLineHeight()) + param.lineSpacing);
            continue;
        }
        if (*at == '<') {
            Style::parseTag(roles.table, at + 1);
            at = skipTag(at + 1);
            continue;
        }
        if (*at == '\\' && *++at == 0) {
            break;
        }
        if (const GlyphInfo* glyph = readGlyph(at, set)) {
            const RenderModule::Rect rect = pen.advance(set, *glyph);
            if ((batch.page >= 0 && batch.page != glyph->page) || batch.count > GlyphBatch::kFlushAbove) {
                batch.flush(code);
            }
            batch.page = glyph->page;
            batch.appendBuilt(quads, *glyph, rect);
            Xellib::Render2D::getInstance()->setTexture(texture, glyph->page);
        }
        if (printer.budget > 0) {
            --printer.budget;
        }
    }
    printer.stopCharacter = *at;
    if (*at == '<') {
        Style::parseTag(roles.table, at + 1);
    }
    batch.flush(code);
    return printer.stopCharacter == 0;
}

// Everything a text draw leaves behind that a player or the next draw could see.
struct DrawOutcome {
    bool result = false;
    std::vector<std::vector<std::uint8_t>> vertices;
    std::vector<std::vector<const void*>> bindings; // count, topology, shaders, texture views
    std::vector<float> context;
    const void* slotTexture = nullptr;
    std::int32_t slotIndex = 0;
    std::vector<float> local;
};

TEST_F(TextDraw, TheDrawPassDrawsWhatThePlainWalkDraws) {
    // Cells larger than the base, narrow and wide advances, offsets, two pages, a wide character and a
    // picture, and a face with distance-field glyphs.
    FontBinaryWriter writer;
    writer.sizes(30, 36, 41).picture("pad", {{0, 0.25f, 0.5f, 0.75f, 1.0f}});
    for (char c = 32; c < 127; ++c) {
        TestSupport::GlyphSpec g;
        g.code = static_cast<std::uint8_t>(c);
        g.advanceX = static_cast<std::int16_t>(5 + c % 17);
        g.offsetX = static_cast<std::int16_t>(c % 3 - 1);
        g.left = c;
        g.right = c + 1.0f;
        g.bottom = 1.0f;
        g.page = c >= 'p' && c <= 'z' ? 1 : 0;
        writer.glyph(g);
    }
    writer.glyphs("\xE3\x81\x82", 30);
    const Xellib::Font::FontSet* faces[] = {
        add("Rich", writer.build()),
        add("Sdf", FontBinaryWriter().distanceField(true).glyphs("abc ABC", 14).build())};

    std::string longText;
    for (int i = 0; i < 400; ++i) {
        longText += static_cast<char>('a' + i * 7 % 26);
        if (i % 37 == 36) {
            longText += i % 2 != 0 ? "\r\n" : "\n";
        }
    }
    std::string longLine = "then a line longer than a batch: ";
    for (int i = 0; i < 150; ++i) {
        longLine += static_cast<char>('a' + i * 11 % 26);
    }
    longLine += "\nand one more";
    std::string manyLines;
    for (int i = 0; i < 40; ++i) {
        manyLines += "ab<scale 1.1>c</scale>\n";
    }
    const std::string texts[] = {
        "Plain text, with a comma.",
        "two\nlines\r\nthree\r\rfive\n\rseven",
        "<color ff8000 0000ff>warm</color> and <scale 150% 0.7>big</scale> ok",
        "a<rep pad>b<rep nothing>c\\<d\\\\e",
        "<ruby reading>run</ruby> then <ruby >x</ruby>y",
        "pq<scale 1.3>rs\nxy</scale>zz\nend",
        "\xE3\x81\x82wide\xE3\x81\x82 and missing \xC3\xA9!",
        "ends with a break\n",
        "<scale 2>open at the end",
        longText,
        longLine,
        manyLines,
    };
    struct Variant {
        std::int32_t layout, alignH, alignV;
        float spacing, lineSpacing, shadow;
        bool rotated;
    };
    const Variant variants[] = {
        {Xellib::Font::kLayoutProportional, 0, 0, 0.0f, 0.0f, 0.0f, false},
        {Xellib::Font::kLayoutProportional, 1, 1, 3.0f, 0.3f, 0.5f, false},
        {Xellib::Font::kLayoutProportional, 2, 2, -1.5f, 7.1f, 0.0f, true},
        {Xellib::Font::kLayoutFixed, 1, 2, 2.0f, 0.7f, 0.25f, false},
        {Xellib::Font::kLayoutFixedExceptions, 2, 1, 0.0f, 1.3f, 0.0f, false},
        {Xellib::Font::kLayoutVertical, 0, 1, 0.0f, 2.9f, 0.5f, false},
        {Xellib::Font::kLayoutVertical, 2, 2, 1.0f, 0.1f, 0.0f, false},
        // Offsets from each line's width alone: these draw without measuring the text first.
        {Xellib::Font::kLayoutProportional, 1, 0, 3.0f, 0.3f, 0.5f, false},
        {Xellib::Font::kLayoutProportional, 2, 0, -1.5f, 7.1f, 0.0f, true},
        {Xellib::Font::kLayoutFixed, 1, 0, 2.0f, 0.7f, 0.25f, false},
        {Xellib::Font::kLayoutFixedExceptions, 2, 0, 0.0f, 1.3f, 0.5f, false},
        // Offsets of zero whatever the extents: these draw without measuring.
        {Xellib::Font::kLayoutVertical, 2, 0, 0.5f, 1.7f, 0.5f, false},
        {Xellib::Font::kLayoutFixedExceptions, 3, 0, 1.0f, 0.9f, 0.5f, true},
    };
    Xellib::Render2D* batcher = Xellib::Render2D::getInstance();
    const auto outcome = [&](auto draw, const DrawParam& param, const std::string& text,
                             std::int64_t budget) {
        gpu.context()->clearRecords();
        batcher->setTexture(nullptr, -1);
        DrawOutcome o;
        DrawContext context;
        o.result = draw(context, text.c_str(), budget, param);
        for (const D3D11DrawRecord& d : gpu.context()->draws()) {
            o.vertices.emplace_back(d.vertices0 != nullptr ? *d.vertices0 : std::vector<std::uint8_t>{});
            std::vector<const void*> b{reinterpret_cast<const void*>(std::uintptr_t{d.count}),
                                       reinterpret_cast<const void*>(std::uintptr_t{d.topology}),
                                       d.state.vertexShader, d.state.pixelShader};
            b.insert(b.end(), d.state.ps.resources.begin(), d.state.ps.resources.end());
            o.bindings.push_back(std::move(b));
        }
        o.context.assign(context.overrideTop, context.overrideTop + 4);
        o.context.insert(o.context.end(), context.overrideBottom, context.overrideBottom + 4);
        o.context.insert(o.context.end(), context.glyphScale, context.glyphScale + 2);
        o.slotTexture = batcher->slot(0).texture;
        o.slotIndex = batcher->slot(0).index;
        const float* local = constant("Local", Xellib::ConstantEngine::kMatrix);
        o.local.assign(local, local + 16);
        return o;
    };
    const auto fast = [](DrawContext& c, const char* t, std::int64_t n, const DrawParam& p) {
        return c.drawText(t, n, p);
    };
    int compared = 0;
    for (const Xellib::Font::FontSet* face : faces) {
        for (const Variant& v : variants) {
            DrawParam param = params(face);
            param.layoutMode = v.layout;
            param.alignH = v.alignH;
            param.alignV = v.alignV;
            param.letterSpacing = v.spacing;
            param.lineSpacing = v.lineSpacing;
            param.shadowColor[0] = 0.3f;
            param.shadowColor[3] = v.shadow;
            param.position[0] = 960.5f;
            param.position[1] = 300.25f;
            param.scale[0] = 1.25f;
            param.scale[1] = 0.75f;
            param.alpha = 0.8f;
            param.bottomColor[3] = 0.6f;
            if (v.rotated) {
                param.rotation[2] = 0.3f;
                param.pivot[0] = 10.0f;
            }
            for (const std::string& text : texts) {
                for (std::int64_t budget : {std::int64_t{-1}, std::int64_t{3}, std::int64_t{32},
                                            std::int64_t{33}, std::int64_t{60}}) {
                    const DrawOutcome want = outcome(plainDrawText, param, text, budget);
                    const DrawOutcome got = outcome(fast, param, text, budget);
                    const std::string what = "layout " + std::to_string(v.layout) + " align " +
                                             std::to_string(v.alignH) + std::to_string(v.alignV) +
                                             " budget " + std::to_string(budget) + " text " +
                                             text.substr(0, 40);
                    ASSERT_EQ(got.result, want.result) << what;
                    ASSERT_EQ(got.vertices.size(), want.vertices.size()) << what;
                    for (std::size_t i = 0; i < want.vertices.size(); ++i) {
                        ASSERT_EQ(got.vertices[i], want.vertices[i]) << what << " draw " << i;
                        ASSERT_EQ(got.bindings[i], want.bindings[i]) << what << " draw " << i;
                    }
                    ASSERT_EQ(got.context, want.context) << what;
                    ASSERT_EQ(got.slotTexture, want.slotTexture) << what;
                    ASSERT_EQ(got.slotIndex, want.slotIndex) << what;
                    ASSERT_EQ(got.local, want.local) << what;
                    compared += want.vertices.empty() ? 0 : 1;
                }
            }
        }
    }
    EXPECT_GT(compared, 200) << "the table draws something in most of its cases";
}

} // namespace
