#include "Menu/Gallery/GalleryMenu.h"

#include "Common/SystemSound.h"
#include "Game/Scene/Gallery.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/MenuCommon.h"
#include "SampleGame/HudContent.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Menu/MainMenuFixture.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

// A body of that many lines.
std::string lines(int count) {
    std::string text = "line 1";
    for (int i = 2; i <= count; ++i) {
        text += "\nline " + std::to_string(i);
    }
    return text;
}

// The main menu's gallery over the common screen without elements (its window, tutorial viewer and
// message panel work without drawing), the gallery's texts, and pictures of illustrations 2, 5, 29 and
// 31 (illustration 40 has none).
class GalleryTest : public TestSupport::MainMenuFixture {
protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        common.Init();
        for (int i = 0; i < 5; ++i) {
            systemTexts.add("GALLARY_PANEL", "page " + std::to_string(i));
            systemTexts.add("GALLARY_LISTTITLE", "list " + std::to_string(i));
        }
        systemTexts.add("UNKNOWN_LISTNAME", "???")
            .add("GALLARY_KEYHELP", "panel keys")
            .add("GALLARY_LIST_KEYHELP", "list keys")
            .add("GALLARY_SOUNDLIST_KEYHELP", "sound keys")
            .add("GALLARY_LOCK_ITEM", "locked");
        for (int i = 0; i < 20; ++i) {
            galleryTexts.add("PROFILE_CHARANAME", "heroine " + std::to_string(i));
            galleryTexts.add("PROFILE_TEXT", lines(i == 1 ? 20 : 17));
        }
        for (int i = 0; i < 31; ++i) {
            galleryTexts.add("TIPS_TITLE", "tip " + std::to_string(i));
        }
        for (int i = 0; i < 50; ++i) {
            galleryTexts.add("GALLARY_ILLUST_TITLE", "illust " + std::to_string(i));
        }
        for (int i = 0; i < 52; ++i) {
            soundTexts.add("MUSIC_TITLE", "track " + std::to_string(i));
            soundTexts.add("MUSIC_HELP", "about track " + std::to_string(i));
        }
        imagePack("gallery_illust", {"illust_02", "illust_05", "illust_29", "illust_31"});
    }
    void TearDown() override {
        parent.destroyChildren();
        MainMenuFixture::TearDown();
        common.Release();
    }
    // The menu built with the flags set, and the gallery opened as its task does, run until the panels
    // take input.
    void open(const std::vector<std::string>& flags = {}) {
        if (!menu.IsBuilt()) {
            setUpMenu();
        }
        for (const std::string& flag : flags) {
            game.SetFlag(flag.c_str(), 1);
        }
        menu.subScreen = CMainMenuUiCtrl::kGallery;
        menu.OpenGallery();
        frames(8);
        ASSERT_EQ(gallery().state, CGalleryMenu::kPageChoice);
    }
    // Frames as the menu scene runs them: the main menu, then the common screen, both on this frame's
    // input.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            TestSupport::MouseInput::frame();
            menu.Update(1.0f);
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
        }
    }
    void pressFrames(std::uint32_t buttons, int n = 2) {
        press(buttons);
        frames(n);
    }
    // The moves, then a frame for the gallery to read where the common window's cursor went.
    void repeatFrames(std::uint32_t buttons, int times) {
        for (int i = 0; i < times; ++i) {
            repeat(buttons);
            frames(1);
        }
        frames(1);
    }
    // From the page choice: the cursor to the page, and its list opened.
    void openList(int page) {
        repeatFrames(MenuPad::kDown, page);
        pressFrames(MenuPad::kDecide);
    }
    // The gallery left from its page choice and closed.
    void leave() {
        pressFrames(MenuPad::kCancel, 10);
        ASSERT_EQ(gallery().state, CGalleryMenu::kClosed);
    }
    CGalleryMenu& gallery() { return menu.galleryPage; }
    CCommonWindow& window() { return common.commonWindow; }
    std::int32_t looked(int page) { return game.GetVar(numbered("GalleryLooked%d", page).c_str()); }
    bool newIcon(int page) {
        CScriptUi& panel = *gallery().GetPanel(page);
        return panel.GetJointVisible(panel.GetJointIndex("new_icon")) != 0;
    }

    CCommonUiCtrl common;
    TestSupport::RecordingTask parent;
};

TEST_F(GalleryTest, NewMarksFollowWhatWasListedAndListingStoresIt) {
    open({"OpenProfile03", "OpenTutorial14", "OpenTutorial15"});
    // A profile never listed and the tips (always unlocked) are new; tutorials 14 and 15, and the one a new
    // game opens, are not looked at.
    EXPECT_EQ(gallery().newMark, (std::array<std::uint8_t, 5>{1, 0, 0, 1, 1}));
    EXPECT_TRUE(newIcon(0));
    EXPECT_TRUE(newIcon(3));
    EXPECT_STREQ(gallery().GetPanel(2)->GetFontInfo().GetSlot(0).text, "page 2");

    openList(0);
    ASSERT_EQ(gallery().state, CGalleryMenu::kProfileList);
    EXPECT_EQ(window().mode, 4);
    EXPECT_STREQ(window().GetEntry(3).name, "heroine 3");
    EXPECT_STREQ(window().GetEntry(0).name, "???");
    EXPECT_EQ(looked(0), 1 << 3);
    EXPECT_EQ(gallery().newMark[0], 0);
    frames(1);
    EXPECT_FALSE(newIcon(0));
    pressFrames(MenuPad::kCancel);
    ASSERT_EQ(gallery().state, CGalleryMenu::kPageChoice);

    // Listing the tutorials marks 14 and 15 all the same; the tips once listed are never new again.
    repeatFrames(MenuPad::kDown, 3);
    pressFrames(MenuPad::kDecide);
    ASSERT_EQ(gallery().state, CGalleryMenu::kTutorialList);
    EXPECT_EQ(window().total[0], 15);
    EXPECT_EQ(looked(3), (1 << TestSupport::kTutorialOpenAtStart) | (1 << 14) | (1 << 15));
    pressFrames(MenuPad::kCancel);
    repeatFrames(MenuPad::kDown, 1);
    pressFrames(MenuPad::kDecide);
    ASSERT_EQ(gallery().state, CGalleryMenu::kTipsList);
    EXPECT_EQ(looked(4), 0x7fffffff);
    pressFrames(MenuPad::kCancel);
    leave();

    open();
    EXPECT_EQ(gallery().newMark, (std::array<std::uint8_t, 5>{}));
}

TEST_F(GalleryTest, ThePageCursorWrapsBothWaysWithOneCursorSound) {
    TestSupport::ScreenSounds sounds(game, manager.get(), {{"sys_cursor_1", 100}, {"bgm_10", 100}});
    open();
    struct Case {
        std::uint32_t move;
        std::int32_t cursor;
    };
    for (const Case& c :
         {Case{MenuPad::kUp, 4}, Case{MenuPad::kDown, 0}, Case{MenuPad::kDown, 1}, Case{MenuPad::kUp, 0}}) {
        const std::size_t before = sounds.audio->startsOn(5);
        repeatFrames(c.move, 1);
        EXPECT_EQ(gallery().pageCursor, c.cursor);
        EXPECT_EQ(sounds.audio->startsOn(5), before + 1);
        EXPECT_EQ(sounds.effect(), "sys_cursor_1");
        EXPECT_EQ(gallery().selected[std::size_t(c.cursor)], 1);
    }
}

TEST_F(GalleryTest, MusicPlaysFromTheListWhichStaysOpenAndLeavingBringsTheMenuMusicBack) {
    TestSupport::ScreenSounds sounds(game, manager.get(),
                                     {{"bgm_10", 100}, {"bgm_03", 100}, {"bgm_118", 100}, {"sys_ng_1", 100}});
    open({"OpenBGM03", "OpenBGM40"});
    EXPECT_EQ(sounds.audio->playingOn(2), "bgm_10");
    openList(2);
    ASSERT_EQ(gallery().state, CGalleryMenu::kBgmList);
    // Track 40 shares its looked-at bit with track 8: the save keeps 32 bits a page.
    EXPECT_EQ(looked(2), (1 << 3) | (1 << 8));
    EXPECT_STREQ(common.hicPanel.GetText0(), "locked");

    pressFrames(MenuPad::kDecide);
    EXPECT_EQ(sounds.effect(), "sys_ng_1") << "a locked track";
    EXPECT_EQ(sounds.audio->playingOn(2), "bgm_10");

    repeatFrames(MenuPad::kDown, 3);
    EXPECT_STREQ(common.hicPanel.GetText0(), "about track 3");
    pressFrames(MenuPad::kDecide);
    EXPECT_EQ(sounds.audio->playingOn(2), "bgm_03");
    EXPECT_EQ(gallery().state, CGalleryMenu::kBgmList);
    EXPECT_EQ(window().mode, 5) << "the list stays open";
    EXPECT_EQ(window().top + window().cursor, 3);
    EXPECT_EQ(std::string(gallery().bgmName.data()), "bgm_03");

    // The second tab: track 40 is row 18, and plays the fortieth cue of the list.
    repeatFrames(MenuPad::kR1, 1);
    repeatFrames(MenuPad::kDown, 18);
    EXPECT_EQ(gallery().listIndex, 40);
    pressFrames(MenuPad::kDecide);
    EXPECT_EQ(sounds.audio->playingOn(2), "bgm_118");
    EXPECT_EQ(std::string(gallery().bgmName.data()), "bgm_40");

    pressFrames(MenuPad::kCancel);
    leave();
    EXPECT_EQ(sounds.audio->playingOn(2), "bgm_10");
    EXPECT_FALSE(gallery().GetBackground()->isRendered());
    EXPECT_TRUE(common.IsInfoWindowShown());
}

TEST_F(GalleryTest, TheTextViewerScrollsOnlyABodyLongerThanSeventeenLines) {
    struct Case {
        std::int32_t profile;
        std::int32_t lines;
        bool bar;
        bool picture; // only heroine 0 has one in the pack
        float firstTarget;
        std::int32_t lastLine;
        float lastTarget;
    };
    for (const Case& c :
         {Case{0, 17, false, true, 0.0f, 0, 0.0f}, Case{1, 20, true, false, -90.0f, 3, 44.25f}}) {
        open({"OpenProfile00", "OpenProfile01"});
        openList(0);
        repeatFrames(MenuPad::kDown, c.profile);
        pressFrames(MenuPad::kDecide, 8);
        CGalleryTextViewer& viewer = gallery().textViewer;
        ASSERT_EQ(gallery().state, CGalleryMenu::kProfileShown);
        ASSERT_EQ(viewer.state, 1);
        EXPECT_EQ(viewer.lineCount, c.lines);
        EXPECT_STREQ(viewer.GetElement()->GetFontInfo().GetSlot(0).text,
                     ("heroine " + std::to_string(c.profile)).c_str());
        CScriptUi& element = *viewer.GetElement();
        EXPECT_EQ(element.GetJointVisible(element.GetJointIndex("tutorial_scrollBar_base")) != 0, c.bar);
        EXPECT_EQ(element.GetJointVisible(element.GetJointIndex("profile_illust_charactor")) != 0, c.picture);
        EXPECT_FLOAT_EQ(viewer.scrollTarget, c.firstTarget);
        repeatFrames(MenuPad::kDown, 5);
        EXPECT_EQ(viewer.scrollLine, c.lastLine);
        EXPECT_FLOAT_EQ(viewer.scrollTarget, c.lastTarget);
        frames(10);
        EXPECT_FLOAT_EQ(viewer.scrollPos, c.lastTarget) << "eased onto the target";
        repeatFrames(MenuPad::kUp, 5);
        EXPECT_EQ(viewer.scrollLine, 0);

        pressFrames(MenuPad::kCancel | MenuPad::kDecide);
        EXPECT_EQ(viewer.state, 1) << "cancel with decide keeps the viewer";
        pressFrames(MenuPad::kCancel, 8);
        EXPECT_EQ(viewer.state, -1);
        EXPECT_EQ(gallery().state, CGalleryMenu::kProfileList);
        EXPECT_EQ(window().mode, 4) << "the list again";
        EXPECT_EQ(window().top + window().cursor, c.profile);
        pressFrames(MenuPad::kCancel);
        leave();
    }
}

TEST_F(GalleryTest, IllustrationsStepWithinTheirTabOverUnlockedOnes) {
    open({"OpenIllust02", "OpenIllust05", "OpenIllust29", "OpenIllust31", "OpenIllust40"});
    openList(1);
    ASSERT_EQ(gallery().state, CGalleryMenu::kIllustList);
    EXPECT_EQ(looked(1), (1 << 2) | (1 << 5) | (1 << 29));
    repeatFrames(MenuPad::kDown, 5);
    pressFrames(MenuPad::kDecide, 3);
    ASSERT_EQ(gallery().state, CGalleryMenu::kIllustShown);
    CIllustViewer& viewer = gallery().illustViewer;
    EXPECT_EQ(std::string(viewer.currentName.data()), "illust_05");

    struct Case {
        std::uint32_t button;
        const char* shown;
    };
    for (const Case& c : {Case{MenuPad::kR1, "illust_29"}, Case{MenuPad::kR1, "illust_02"},
                          Case{MenuPad::kL1, "illust_29"}}) {
        pressFrames(c.button, 6);
        EXPECT_EQ(viewer.state, 1);
        EXPECT_EQ(std::string(viewer.currentName.data()), c.shown);
    }

    pressFrames(MenuPad::kCancel);
    ASSERT_EQ(gallery().state, CGalleryMenu::kIllustList);
    EXPECT_EQ(window().mode, 5);
    // The second tab: 31 is its only unlocked one with a picture. The change to 40 plays and its
    // missing picture is found missing when the change ends: 31 stays shown and listed.
    repeatFrames(MenuPad::kR1, 1);
    repeatFrames(MenuPad::kDown, 1);
    pressFrames(MenuPad::kDecide, 3);
    ASSERT_EQ(gallery().state, CGalleryMenu::kIllustShown);
    ASSERT_EQ(viewer.state, 1);
    for (std::uint32_t button : {MenuPad::kR1, MenuPad::kL1}) {
        press(button);
        frames(1);
        EXPECT_EQ(viewer.state, 2) << "the change plays before its picture is looked up";
        EXPECT_EQ(gallery().listIndex, 40);
        frames(6);
        EXPECT_EQ(viewer.state, 1);
        EXPECT_EQ(std::string(viewer.currentName.data()), "illust_31");
        EXPECT_EQ(gallery().listIndex, 31);
    }
    pressFrames(MenuPad::kCancel);

    // Illustration 40 has no picture: it is refused and the list stays.
    repeatFrames(MenuPad::kDown, 9);
    ASSERT_EQ(gallery().listIndex, 40);
    pressFrames(MenuPad::kDecide);
    EXPECT_EQ(gallery().state, CGalleryMenu::kIllustList);
    EXPECT_EQ(window().mode, 5);
    EXPECT_FALSE(viewer.GetViewer()->isRendered());
}

TEST_F(GalleryTest, TheKeyGuideFadesAHundredFrameUnitsAfterTheLastHeldButton) {
    open({"OpenIllust02"});
    openList(1);
    repeatFrames(MenuPad::kDown, 2);
    pressFrames(MenuPad::kDecide, 3);
    CIllustViewer& viewer = gallery().illustViewer;
    ASSERT_EQ(viewer.state, 1);
    constexpr std::uint32_t kSquare = 1u << 6;
    press(kSquare);
    frames(1);
    EXPECT_TRUE(viewer.GetKeyGuide()->IsCurrentAnim("in"));
    frames(90);
    EXPECT_TRUE(viewer.GetKeyGuide()->IsCurrentAnim("loop"));
    frames(12);
    EXPECT_TRUE(viewer.GetKeyGuide()->IsCurrentAnim("out"));
}

TEST_F(GalleryTest, TheGalleryTaskOpensThePageAndReportsOnceThePlayerLeaves) {
    setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
    setUpMenu();
    parent.appendChild(new TGallery(&game, 13));
    for (int i = 0; i < 20 && gallery().state != CGalleryMenu::kPageChoice; ++i) {
        parent.updateTree();
        common.Update(1.0f);
        frame();
    }
    ASSERT_EQ(gallery().state, CGalleryMenu::kPageChoice);
    EXPECT_EQ(menu.subScreen, CMainMenuUiCtrl::kGallery);
    press(MenuPad::kCancel);
    for (int i = 0; i < 20 && parent.events.empty(); ++i) {
        parent.updateTree();
        common.Update(1.0f);
        frame();
        Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
    }
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
    EXPECT_FALSE(gallery().GetBackground()->isRendered());
}

} // namespace
