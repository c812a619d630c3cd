/*
 * Drives the HUD's stage information elements (clear logo, chapter name, phase text, mail sign and
 * equipped item) through the game variables and flags they poll, and checks what they display.
 * SetUp writes texts, joints, animations and textures before build() and Start(). A test then sets
 * a request, runs stage frames and reads back slot texts, joint visibility, textures and the
 * current animation. Widgets are known only by number, and the frame counts in the tests are
 * chosen against the animation lengths given in SetUp, so change both together.
 */
#include "Ui/Action/StageInfoUi.h"
#include "Ui/Action/ChapterClearUi.h"

#include "tests/Common/TextPackFolder.h"
#include "tests/Ui/Action/ActUiFixture.h"
#include "tests/support/ScreenKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TestSupport::ActionElementName;

// The started HUD in story chapter 3 with the chapter texts, the clear logo's and item's joints and
// packs; a stage frame runs the HUD's refresh and the elements' updates.
class StageInfoUiTest : public UiTest::ActUiFixture {
protected:
    void SetUp() override {
        ActUiFixture::SetUp();
        TestSupport::GameTextBlockWriter system;
        system.add("CHAPTER_ID", "Chapter").add("SURVIVAL_ID", "Mission");
        TestSupport::GameTextBlockWriter titles;
        // Four characters of three bytes each.
        titles.add("CHAPTER_TITLE_003", "\xe6\x9c\x88\xe3\x81\xae\xe5\x89\xa3\xe5\xa3\xab");
        titles.add("SURVIVAL_TITLE_001", "Gate");
        for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
            TestSupport::GameTextBlockWriter none;
            // The same blocks go to all five languages, so the titles resolve whichever of them is
            // current. The entries are positional: the system texts come first and the titles
            // last, with empty blocks between.
            texts.addGameTexts(language, {system, none, none, none, none, titles});
        }
        texts.boot();
        // Mode 1 takes the title from currentChapter, here CHAPTER_TITLE_003; the chapter name
        // test switches to mode 3 to get a SURVIVAL_TITLE instead.
        game.gameMode = 1;
        game.currentChapter = 3;

        texturedWidget(92, {"root", "clear_logo", "clear_logo_flash", "clear_logo_shadow"});
        widgetAnimations(92, {{"oneshot", 0.0f, 4.0f, 0}});
        texturedWidget(89, {"root", "item00"});
        // At 20 frames each, "out" can be caught part way by the item test.
        widgetAnimations(89, {{"in", 0.0f, 20.0f, 0}, {"out", 0.0f, 20.0f, 0}});
        widgetModel(97, {"root", "pnl_xmove"});
        widgetAnimations(97, {{"oneshot", 0.0f, 30.0f, 0}});
        widgetAnimations(88, {{"in", 0.0f, 3.0f, 0}, {"out", 0.0f, 3.0f, 0}});
        widgetAnimations(38, {{"in", 0.0f, 3.0f, 0}, {"out", 0.0f, 3.0f, 0}});
        std::vector<std::string> logos;
        // Yields six names, such as clear_logo_00 and clear_logo_shadow_01. Only types 0 and 1
        // have pictures.
        for (const char* pattern : {"clear_logo_%02d", "clear_logo_flash_%02d", "clear_logo_shadow_%02d"}) {
            for (int n = 0; n < 2; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, pattern, n);
                logos.push_back(name);
            }
        }
        textures.add("clear_logo", logos);
        // Pictures exist for items 0 and 7 only; ui_action_item is the fallback the item test
        // expects for other ids.
        textures.add("item_icon", {"item_icon_000", "item_icon_007", "ui_action_item"});
        textures.writeInto(packs);
        build();
        EXPECT_TRUE(hud.IsBuilt());
        hud.Start();
    }
    std::string slotText(int widget, int slot) {
        // The parameter hides the fixture's widget() method, hence this->. A null text becomes an
        // empty string, so an unset slot and an empty one compare alike.
        const char* text = this->widget(widget).GetFontInfo().GetSlot(slot).text;
        return text != nullptr ? text : "";
    }
    CChapterClearUi& logo() { return *hud.GetChapterClearUi(); }

    TestSupport::TextPackFolder texts;
};

TEST_F(StageInfoUiTest, TheClearLogoPlaysOnceForItsTypeAndAsksNoMore) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_clear_genocide", 100}});
    struct Case {
        std::int32_t type;
        const char* logo; // empty: the logo joints hidden
    };
    for (const Case c : {Case{2, ""}, Case{0, "clear_logo_00"}, Case{1, "clear_logo_01"}}) {
        // Setting the variable is the whole request. It is back at -1 once the logo has ended, so
        // one request plays one logo.
        game.SetVar("ClearUiType", c.type);
        stageFrames();
        EXPECT_TRUE(logo().playing) << c.type;
        EXPECT_TRUE(widget(92).isRendered());
        EXPECT_EQ(slotText(92, 0), "\xe6\x9c\x88\xe3\x81\xae\xe5\x89\xa3\xe5\xa3\xab")
            << "the chapter's title";
        EXPECT_EQ(slotText(92, 1), "Chapter");
        EXPECT_EQ(sounds.effect(), c.logo[0] != '\0' ? "sys_clear_genocide" : "") << "the logos' sound";
        EXPECT_EQ(jointVisible(92, "clear_logo"), c.logo[0] != '\0') << c.type;
        EXPECT_EQ(jointVisible(92, "clear_logo_shadow"), c.logo[0] != '\0') << c.type;
        if (c.logo[0] != '\0') {
            EXPECT_EQ(shown(92, "clear_logo"), c.logo);
            // The literal carries the leading zero, so type 1 gives clear_logo_flash_01.
            EXPECT_EQ(shown(92, "clear_logo_flash"),
                      std::string("clear_logo_flash_0") + std::to_string(c.type));
        }
        // With the frame above this makes seven, more than the four of "oneshot".
        stageFrames(6);
        EXPECT_FALSE(logo().playing) << c.type;
        EXPECT_EQ(game.GetVar("ClearUiType"), -1);
        EXPECT_FALSE(widget(92).isRendered());
    }
    // Values on both sides of the valid range 0 to 2 must start nothing; -1 is also the idle
    // value.
    for (const std::int32_t type : {-1, 3, 99}) {
        game.SetVar("ClearUiType", type);
        stageFrames();
        EXPECT_FALSE(logo().playing) << type;
    }
    // The flow's call shows the logo at once; the waiters see it playing until "oneshot" has ended.
    logo().Start(1);
    EXPECT_TRUE(logo().playing);
    // Start() writes its type to the variable as well, so a reader of the variable sees the same
    // state as after a request made through it.
    EXPECT_EQ(game.GetVar("ClearUiType"), 1);
    stageFrames(6);
    EXPECT_FALSE(logo().playing);
}

TEST_F(StageInfoUiTest, TheChapterNameServesItsRequestFadesInAndPlacesItsPanel) {
    // 1 is the request and 2 the HUD's answer that it was taken; writing 1 again later asks for a
    // new showing.
    game.chapterNameState = 1;
    stageFrames();
    EXPECT_EQ(game.chapterNameState, 2);
    // A cast to a reference throws when widget 97 is of another type, so a wrong number fails here
    // rather than in later checks.
    ChapterNameUI& name = dynamic_cast<ChapterNameUI&>(widget(97));
    EXPECT_EQ(name.state, 2);
    EXPECT_EQ(slotText(97, 0), "Chapter");
    EXPECT_EQ(slotText(97, 1), "\xe6\x9c\x88\xe3\x81\xae\xe5\x89\xa3\xe5\xa3\xab");
    // The length counts characters, not bytes: the title's 12 bytes of UTF-8 make 4.
    EXPECT_FLOAT_EQ(name.titleLength, 4.0f);
    const auto panelX = [this] {
        // Row 0, column 3 of the pose holds the joint's x translation.
        return widget(97).GetJointPose(widget(97).GetJointIndex("pnl_xmove")).m[0][3];
    };
    // The panel moves 30 units for each character of the title: 4 * 30 - 1400 = -1280.
    EXPECT_FLOAT_EQ(panelX(), 4.0f * 30.0f - 1400.0f);
    stageFrames(25);
    // 26 frames have run, but the fade stops at its 20th: 20 * 0.0785 = 1.57, about a quarter
    // turn, whose sine is almost 1.
    EXPECT_FLOAT_EQ(widget(97).GetFontInfo().GetSlot(0).alphaMul, std::sin(20.0f * 0.0785f)) << "faded in";
    stageFrames(10);
    EXPECT_EQ(name.state, 0) << "\"oneshot\" has ended";
    game.chapterNameState = 1;
    // currentChapter is still 3, so "Gate" can only come from SelectingMissionId.
    game.gameMode = 3;
    game.SetVar("SelectingMissionId", 1);
    stageFrames();
    EXPECT_EQ(slotText(97, 1), "Gate") << "a later request shows again, for the selected mission";
}

TEST_F(StageInfoUiTest, ThePhaseMailAndItemFollowTheirRequests) {
    CPhaseUi& phase = dynamic_cast<CPhaseUi&>(widget(38));
    const std::string longText(100, 'x');
    // The time of -1 asks for the default, which gives 180 frames. Of the 100 characters only the
    // first 63 reach the slot, and the null third line leaves its slot empty.
    phase.Show(PhaseParam{{"one", longText.c_str(), nullptr}, -1.0f});
    EXPECT_EQ(phase.displayTime, 180.0f) << "\"DispInfomationFrame\"";
    EXPECT_EQ(slotText(38, 1), std::string(63, 'x'));
    EXPECT_EQ(slotText(38, 2), "");
    EXPECT_TRUE(widget(38).isRendered());
    phase.Close();
    stageFrames(5);
    EXPECT_FALSE(phase.shown);

    game.SetFlag("EnableMail", 1);
    stageFrames();
    EXPECT_TRUE(widget(88).isRendered());
    EXPECT_TRUE(widget(88).IsCurrentAnim("in"));
    game.SetFlag("EnableMail", 0);
    stageFrames();
    EXPECT_TRUE(widget(88).IsCurrentAnim("out"));
    EXPECT_FALSE(widget(88).isRendered()) << "hidden in the update that starts \"out\"";

    struct Icon {
        std::int32_t item;
        const char* picture;
    };
    // Item 8 has no picture in the pack and -1 is no item; both must fall back to the same
    // picture.
    for (const Icon i : {Icon{0, "item_icon_000"}, Icon{7, "item_icon_007"}, Icon{8, "ui_action_item"},
                         Icon{-1, "ui_action_item"}}) {
        game.SetVar("EquipItemID", i.item);
        stageFrames();
        EXPECT_EQ(shown(89, "item00"), i.picture) << i.item;
    }
    game.SetVar("EquipItemID", 3);
    game.SetVarFloat("DispItemFrame", 10.0f);
    // Twelve frames outlast the display time of 10 but not the 20 frames of "out", so the item is
    // still visible on its way out.
    stageFrames(12);
    ASSERT_TRUE(widget(89).IsCurrentAnim("out")) << "no use for the display time";
    EXPECT_TRUE(widget(89).isRendered());
    const std::int32_t reached = widget(89).GetAnimFramesPlayed();
    // The flag is a one-time signal: the HUD clears it when it has taken the use.
    game.SetFlag("ControlItem", 1);
    stageFrames();
    EXPECT_EQ(game.GetFlag("ControlItem"), 0);
    EXPECT_TRUE(widget(89).IsCurrentAnim("in")) << "used while going out";
    EXPECT_GE(widget(89).GetAnimFramesPlayed(), reached) << "back from the frame \"out\" reached";
    stageFrames(40);
    EXPECT_FALSE(widget(89).isRendered()) << "gone once \"out\" has ended";
}

TEST_F(StageInfoUiTest, TheItemDisplayStaysOffThroughARealTimeCutsceneLikeTheRestOfTheHud) {
    game.SetVar("EquipItemID", 0);
    // A display time this long cannot run out during the test, so only the cutscene can hide the
    // item.
    game.SetVarFloat("DispItemFrame", 1000.0f);
    game.SetFlag("ControlItem", 1);
    stageFrames(3);
    ASSERT_TRUE(widget(89).isRendered());
    hud.BeginRealTimeDemo(true);
    for (int i = 0; i < 5; ++i) {
        // Set again each frame, because a use normally brings the display back and must not do so
        // here.
        game.SetFlag("ControlItem", 1); // used during the cutscene
        stageFrames();
        EXPECT_FALSE(widget(89).isRendered()) << i;
    }
    hud.EndRealTimeDemo();
    stageFrames();
    EXPECT_TRUE(widget(89).isRendered()) << "back with the HUD";
}

} // namespace
