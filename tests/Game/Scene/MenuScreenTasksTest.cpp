#include "Game/Main/WinMain.h"
#include "Game/Scene/Equip.h"
#include "Game/Scene/Gallery.h"
#include "Game/Scene/Reward.h"
#include "Menu/MainMenuUiCtrl.h"
#include "SampleGame/Writers/UnlockTableWriter.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Game/Scene/MenuFixture.h"

namespace {

constexpr std::int32_t kAnyCondition = 99;

class MenuScreenTasksTest : public TestSupport::MenuFixture {
protected:
    // The notice texts, and the unlock table of the menu trigger.
    void loadTexts(const std::vector<const char*>& languages = {"ja", "en"},
                   const char* clearTime = "C chapter %d in %s") {
        TestSupport::GameTextBlockWriter system;
        system.add("OPEN_INFO_SURVIVAL", "A survival")
            .add("OPEN_INFO_BGM", "B music")
            .add("OPEN_INFO_GALLARY", "gallery")
            .add("OPEN_INFO_ORU", "Oru")
            .add("TIME_FORMAT", "%02d:%02d:%02d")
            .add("OPEN_INFO_DLC_GALLARY", clearTime)
            .add("OPEN_INFO_DLC_GALLARY", "C chapters %d in %s and %d in %s");
        for (const char* language : languages) {
            texts.addGameTexts(language, {system});
        }
        texts.boot();
    }
    void walkUnlocks(TestSupport::UnlockTableWriter& table) {
        const std::vector<std::uint8_t> bytes = table.build();
        unlocks.GetTable().Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Runs the notices, closing each as it shows; the texts in the order shown.
    std::vector<std::string> showNotices() {
        parent.events.clear();
        parent.appendChild(new TReward(&game, 8));
        std::vector<std::string> shown;
        for (int i = 0; i < 40 && parent.events.empty(); ++i) {
            // The player reads each notice once it is open and answers it with the decide button.
            const bool answering = common.noticeWindow.state == 2;
            if (answering) {
                shown.push_back(common.noticeWindow.GetText());
            }
            TestSupport::setPad(answering ? TestSupport::kPadDecide : 0);
            frame();
        }
        TestSupport::setPad(0);
        EXPECT_EQ(parent.events, std::vector<std::int32_t>{8});
        return shown;
    }

    TestSupport::TextPackFolder texts;
};

TEST_F(MenuScreenTasksTest, WithoutNewUnlocksTheNoticesReportAtOnce) {
    loadTexts();
    EXPECT_TRUE(showNotices().empty());
    EXPECT_EQ(common.noticeWindow.state, 0);
}

TEST_F(MenuScreenTasksTest, OneNoticePerNewKindEveryClearTimeGalleryItsOwnShownLastFirst) {
    loadTexts();
    game.SetVar("DLCUnlockClearTime05", 3725);
    game.SetVar("DLCUnlockClearTime07", 61);
    TestSupport::UnlockTableWriter table;
    table.entry(1, 3, {1, 0, 0});
    for (int bgm = 1; bgm <= 3; ++bgm) {
        table.entry(1, 5, {bgm, 0, 0});
    }
    table.entry(1, 8, {31, 0, 0}).condition(kAnyCondition, {5, 3, 0});
    table.entry(1, 8, {32, 0, 0}).condition(kAnyCondition, {5, 3, 0}).condition(kAnyCondition, {7, 3, 0});
    table.entry(1, 8, {2, 0, 0});
    table.entry(0, 5, {9, 0, 0});
    walkUnlocks(table);
    game.SetFlag("OpenCharacter02", 1);
    // The small gallery unlock follows one of its kind: no notice of its own.
    EXPECT_EQ(showNotices(),
              (std::vector<std::string>{"Oru", "B music", "A survival", "C chapter 6 in 01:02:05",
                                        "C chapters 6 in 01:02:05 and 8 in 00:01:01"}));
    EXPECT_EQ(game.GetFlag("InfoOpenOru"), 1);
    EXPECT_EQ(game.GetFlag("OpenBGM02"), 1);
    EXPECT_EQ(game.GetFlag("OpenBGM09"), 0) << "the result trigger's";
    // Everything is open now and Oru was announced: nothing more to tell.
    EXPECT_TRUE(showNotices().empty());
}

TEST_F(MenuScreenTasksTest, InTheChineseTextsEachChapterAndItsTimeChangePlaces) {
    const int code = GetTextLanguage();
    SetTextLanguageCode(10);
    loadTexts({"ja", "zh-TW"}, "C %s chapter %d");
    game.SetVar("DLCUnlockClearTime05", 3725);
    TestSupport::UnlockTableWriter table;
    table.entry(1, 8, {31, 0, 0}).condition(kAnyCondition, {5, 3, 0});
    walkUnlocks(table);
    const std::vector<std::string> shown = showNotices();
    SetTextLanguageCode(code);
    EXPECT_EQ(shown, (std::vector<std::string>{"C 01:02:05 chapter 6"}));
}

TEST_F(MenuScreenTasksTest, OverAMainMenuThatWasNeverBuiltTheGalleryReportsAtOnce) {
    CMainMenuUiCtrl menu;
    menu.Init();
    parent.appendChild(new TGallery(&game, 13));
    EXPECT_EQ(untilReport(), 13);
    EXPECT_EQ(menu.subScreen, CMainMenuUiCtrl::kGallery);
    EXPECT_EQ(menu.galleryState, -1);
}

TEST_F(MenuScreenTasksTest, OverAMainMenuThatWasNeverBuiltTheEquipmentModeLeaves) {
    CMainMenuUiCtrl menu;
    menu.Init();
    parent.appendChild(new TEquip(&game, 13));
    EXPECT_EQ(untilReport(), 13);
    EXPECT_EQ(common.wipe.variant, 0);
}

} // namespace
