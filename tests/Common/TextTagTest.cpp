#include "Common/TextTag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Game/Context/GameCom.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Input/UnifiedPad.h"
#include "tests/Common/TextPackFolder.h"

namespace {

using TestSupport::GameTextBlockWriter;

// English texts: glyphs shown as "[NAME]", the four formats and the skill texts.
class TextTagTest : public ::testing::Test {
protected:
    void SetUp() override {
        _kind = Xellib::UnifiedPad::lastDeviceKind;
        std::vector<GameTextBlockWriter> categories(10);
        for (const char* glyph : {"KEY_PAD_B", "KEY_PS4_CIRCLE", "KEY_DIK_G", "KEY_PAD_A", "KEY_PS4_CROSS",
                                  "KEY_PAD_LEFTSTICK_UP", "KEY_PS4_TOUCH", "KEY_PAD_UP", "KEY_PAD_RIGHT",
                                  "KEY_PAD_DOWN", "KEY_PAD_LEFT", "KEY_DIK_W", "KEY_DIK_ESCAPE"})
            categories[0].add(glyph, std::string("[") + glyph + "]");
        categories[0].add("KEY_DIK_LOOP", "<swap_0>"); // a glyph that holds a tag
        categories[0].add("TIME_FORMAT", "%d:%02d:%02d");
        categories[0].add("CHAPTER_ID_FORMAT", "Chapter %d");
        categories[0].add("SURVIVAL_ID_FORMAT", "Wave %02d %s %n");
        categories[0].add("PLAYER_LEVEL_FORMAT", "Lv.%d");
        categories[9].add("TAG_SKILL_DASH", "dash").add("TAG_SKILL_TRIANGLE_EKO", "eko0");
        categories[9].add("TAG_SKILL_TRIANGLE_EKO", "eko1").add("TAG_SKILL_TRIANGLE_ORU", "oru0");
        _folder.addGameTexts("en", categories);
        _folder.boot();
        SetTextLanguageCode(1);
        TestSupport::ScriptVariablePackWriter variables;
        variables.region("tmp_var").f32("LimitTime", 125.9f).i32("SelectSurvivalID", 4);
        for (int action = 0; action < 22; ++action) {
            char name[32];
            std::snprintf(name, sizeof name, "KeyBtnConfig%02d", action);
            variables.region("sys_var").i32(name, 0);
            std::snprintf(name, sizeof name, "KeyBoardConfig%02d", action);
            variables.region("sys_var").i32(name, 0);
        }
        ASSERT_TRUE(variables.bind(_game, _catalog));
        _game.currentChapter = 2;
    }
    void TearDown() override { Xellib::UnifiedPad::lastDeviceKind = _kind; }

    std::string values(const char* text) {
        std::memset(_buffer, 0, sizeof _buffer);
        return ExpandValueTags(_buffer, text);
    }
    std::string buttons(int kind, const char* text) {
        Xellib::UnifiedPad::lastDeviceKind = kind;
        std::memset(_buffer, 0, sizeof _buffer);
        return ExpandButtonTags(_buffer, text);
    }
    std::string keyConfig(int kind, const char* text) {
        Xellib::UnifiedPad::lastDeviceKind = kind;
        std::memset(_buffer, 0, sizeof _buffer);
        return ExpandKeyConfigTags(_buffer, static_cast<int>(sizeof _buffer), text);
    }

    TestSupport::TextPackFolder _folder;
    CFileCatalog _catalog;
    CGameCom _game;
    char _buffer[kButtonTagBufferSize];
    int _kind = 0;
};

TEST_F(TextTagTest, ButtonTagsFollowTheDeviceKind) {
    EXPECT_EQ(buttons(0, "<swap_0> or <swap_0>!"), "[KEY_PAD_B] or [KEY_PAD_B]!");
    EXPECT_EQ(buttons(1, "<swap_0> or <swap_0>!"), "[KEY_PS4_CIRCLE] or [KEY_PS4_CIRCLE]!");
    EXPECT_EQ(buttons(2, "<swap_0> or <swap_0>!"), "[KEY_DIK_G] or [KEY_DIK_G]!");
    EXPECT_EQ(buttons(1, "<DecideBtn>/<swap_21>"), "[KEY_PS4_CROSS]/[KEY_PAD_LEFTSTICK_UP]");
    EXPECT_EQ(buttons(2, "<swap_21>"), "[KEY_DIK_W]");
    // Missing glyph texts vanish, and adjacent tags are all replaced.
    EXPECT_EQ(buttons(0, "<swap_5><swap_5>x<swap_5>"), "x");
    // Too long for the buffer: the destination stays as it was.
    std::strcpy(_buffer, "kept");
    Xellib::UnifiedPad::lastDeviceKind = 0;
    EXPECT_STREQ(ExpandButtonTags(_buffer, std::string(2047, 'a').c_str()), "kept");
}

TEST_F(TextTagTest, ValueTagsReplaceTheFirstOccurrenceEach) {
    CCommonUiCtrl screen;
    screen.Init();
    screen.gameCom = &_game;
    CActUiCtrl hud;
    hud.gameCom = &_game;
    hud.Init();
    EXPECT_EQ(values("<DashCommand> then <DashCommand>"), "dash then <DashCommand>");
    EXPECT_EQ(values("<BossName>!"), "!");
    EXPECT_EQ(values("<ChapterID>, <PlayerLevel>"), "Chapter 3, Lv.25");
    EXPECT_EQ(values("<TriEkoCommand0>/<TriEkoCommand1>/<TriVennCommand0>"), "eko0/eko1/");
    // The format text cannot make the producer read arguments it has not got.
    EXPECT_EQ(values("<SurvivalID>"), "Wave 05 %s %n");

    struct Case {
        float seconds;
        const char* shown;
    };
    for (const Case& c : {Case{125.9f, "0:02:05"}, Case{400000.0f, "99:06:40"}, Case{-30.0f, "0:00:-30"},
                          Case{3e12f, "99:14:07"}}) {
        _game.SetVarFloat("LimitTime", c.seconds);
        EXPECT_EQ(values("<UiLimitTime>"), c.shown) << c.seconds;
    }

    std::strcpy(_buffer, "kept");
    EXPECT_STREQ(ExpandValueTags(_buffer, (std::string(250, 'a') + "<ChapterID>").c_str()), "kept");
    EXPECT_STREQ(ExpandValueTags(_buffer, std::string(254, 'b').c_str()), std::string(254, 'b').c_str());
}

TEST_F(TextTagTest, GuardsEmptyTheirTagsWithoutControllers) {
    EXPECT_EQ(values("<DashCommand>|<TriEkoCommand0>|<TriOruCommand0>|<SpOruCommand>"), "||oru0|");
    EXPECT_EQ(values("<UiLimitTime>|<PlayerLevel>|<ChapterID>|<SurvivalID>"), "|||");
    CCommonUiCtrl screen; // no game context yet
    screen.Init();
    EXPECT_EQ(values("<ChapterID>"), "");
}

TEST_F(TextTagTest, GlyphTables) {
    EXPECT_STREQ(PadGlyphName(15), "KEY_PAD_LEFTSTICK_UP");
    EXPECT_STREQ(Ps4GlyphName(15), "KEY_PS4_TOUCH");
    EXPECT_STREQ(Ps4GlyphName(16), "KEY_PS4_SELECT");
    EXPECT_STREQ(PadGlyphName(24), "KEY_PAD_RIGHTSTICK_LEFT");
    EXPECT_EQ(PadGlyphName(25), nullptr);
    EXPECT_EQ(Ps4GlyphName(-1), nullptr);
    EXPECT_STREQ(GetPs4Glyph(15), "[KEY_PS4_TOUCH]");
    EXPECT_STREQ(GetPadGlyph(16), ""); // no text for KEY_PAD_BACK

    EXPECT_EQ(KeyboardGlyphCount(), 93);
    EXPECT_STREQ(KeyboardGlyphName(0x01), "KEY_DIK_ESCAPE");
    EXPECT_STREQ(KeyboardGlyphName(0x9C), "KEY_DIK_NUMPADENTER");
    EXPECT_STREQ(KeyboardGlyphName(0xD3), "KEY_DIK_DELETE");
    EXPECT_STREQ(KeyboardGlyphName(0x57), "KEY_DIK_F11");
    for (int absent : {0x28, 0x29, 0x38, 0x3A, 0x45, 0x46, 0xDB, 0x00, 0x100})
        EXPECT_EQ(KeyboardGlyphName(absent), nullptr) << absent;
    EXPECT_STREQ(GetKeyboardGlyph(0x38), "");
    EXPECT_STREQ(GetKeyboardGlyph(0x01), "[KEY_DIK_ESCAPE]");
}

TEST_F(TextTagTest, KeyConfigTagsShowTheAssignedControls) {
    for (int action = 0; action < 22; ++action) {
        char name[32];
        std::snprintf(name, sizeof name, "KeyBtnConfig%02d", action);
        _game.SetVar(name, action % 4); // up, right, down, left
        std::snprintf(name, sizeof name, "KeyBoardConfig%02d", action);
        _game.SetVar(name, 0x1100 | 0x01); // only the low 8 bits count: escape
    }
    _game.SetVar("KeyBtnConfig02", 15);
    EXPECT_EQ(keyConfig(0, "<swap_22>"), ""); // without the screen controller
    CCommonUiCtrl screen;
    screen.Init();
    screen.gameCom = &_game;

    EXPECT_EQ(keyConfig(0, "<swap_22>|<swap_24>"), "[KEY_PAD_LEFTSTICK_UP]|[KEY_PAD_UP]");
    EXPECT_EQ(keyConfig(1, "<swap_22>|<swap_24>"), "[KEY_PS4_TOUCH]|[KEY_PAD_UP]");
    EXPECT_EQ(keyConfig(2, "<swap_22>"), "[KEY_DIK_ESCAPE]");
    // 25 joins actions 16 and 17; 28 joins 4 to 7; 26 shows nothing.
    EXPECT_STREQ(GetPadKeyConfigGlyph(25), "[KEY_PAD_UP][KEY_PAD_RIGHT]");
    EXPECT_STREQ(GetPadKeyConfigGlyph(28), "[KEY_PAD_UP][KEY_PAD_RIGHT][KEY_PAD_DOWN][KEY_PAD_LEFT]");
    // Composed glyphs stop at 63 characters.
    EXPECT_STREQ(GetKeyboardKeyConfigGlyph(29),
                 "[KEY_DIK_ESCAPE][KEY_DIK_ESCAPE][KEY_DIK_ESCAPE][KEY_DIK_ESCAPE");
    for (int none : {22, 24, 26, 27, 30, -1})
        EXPECT_STREQ(GetPs4KeyConfigGlyph(none), "") << none;
    EXPECT_EQ(keyConfig(0, "<swap_37>,<swap_38>"), "[KEY_PAD_UP][KEY_PAD_RIGHT],");

    Xellib::UnifiedPad::lastDeviceKind = 0;
    std::strcpy(_buffer, "kept");
    EXPECT_STREQ(ExpandKeyConfigTags(_buffer, 8, "<swap_24><swap_24>"), "kept");
}

TEST(FormatIntegers, HonoursOnlyIntegerConversions) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const int values[] = {7, 42};
    for (const Case& c :
         {Case{"%d-%03d", "7-042"}, Case{"%s %d", "%s 7"}, Case{"100%% %x", "100% 7"},
          Case{"%d %d %d", "7 42 %d"}, Case{"%-4d|%+d", "7   |+42"}, Case{"%", "%"}, Case{"%.3d", "007"}}) {
        char out[64];
        FormatIntegers(out, sizeof out, c.format, values, 2);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
    char small[4];
    FormatIntegers(small, sizeof small, "%d%d", values, 2);
    EXPECT_STREQ(small, "742");
}

TEST(FormatText, EachConversionTakesOnlyAnArgumentOfItsKind) {
    struct Case {
        const char* format;
        const char* expected;
    };
    const FormatArgument arguments[] = {3, "01:02:03", 12, nullptr};
    for (const Case& c : {Case{"Chapter %d %s", "Chapter 3 01:02:03"}, Case{"%s %d", "%s 3"},
                          Case{"%d %d", "3 %d"}, Case{"%d %s %d %s|", "3 01:02:03 12 |"},
                          Case{"%-6.2s|%d", "%-6.2s|3"}, Case{"%d %5.2s|", "3    01|"},
                          Case{"%d %s %d %s %d %s", "3 01:02:03 12  %d %s"}, Case{"%n %p", "%n %p"}}) {
        char out[64];
        FormatText(out, sizeof out, c.format, arguments, 4);
        EXPECT_STREQ(out, c.expected) << c.format;
    }
    // A width the output could never hold is copied as text; one that fits is cut to the output.
    char out[16];
    FormatText(out, sizeof out, "%999999999s|%d", arguments, 2);
    EXPECT_STREQ(out, "%999999999s|3");
    FormatText(out, sizeof out, "%16s", arguments + 1, 1);
    EXPECT_EQ(std::strlen(out), 15u);
}

} // namespace
