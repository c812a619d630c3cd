#include "Menu/Status/StatusScreen.h"

#include "Menu/EquipUiCtrl.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Result/ResultScoreList.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/LevelExpTableWriter.h"
#include "SampleGame/Writers/RingBuffWriter.h"
#include "tests/Menu/Shop/ShopFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;

constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kDecide = 1u << 7;
constexpr int kRingWord = 9;

// The status page of the real pause screen (shared pause writer), opened from the pause grid, with the
// shop's data, the status texts, a level table of 100 experience a level and the ring voices.
class StatusScreenTest : public TestSupport::ShopFixture {
protected:
    void SetUp() override {
        ShopFixture::SetUp();
        TestSupport::DeclarePlayerVariables(variables);
        TestSupport::DeclarePauseVariables(variables);
        for (int i = 0; i < 5; ++i) {
            systemTexts.add("PLAYERSTATUS", "status " + std::to_string(i));
        }
        systemTexts.add("PLAYER_EQUIPRING_NULL", "no ring")
            .add("PLAYER_EQUIPRING_NULL_HELP", "pick a slot")
            .add("PLAYERSTATUSSYS", "status keys")
            .add("PLAYERRINGREMOVE", "take off")
            .add("PLAYER_EQUIPRING_TITLE", "Rings")
            .add("RESULT_EXPBAR_LEVEL", "Lv %d");
        for (const char* name : {"Eko", "Venn", "Oru"}) {
            nameTexts.add("PLAYER_NAME", name);
            profileTexts.add("STATUS_PROFILE", std::string("profile of ") + name);
        }
        const std::vector<std::uint8_t> table = TestSupport::LevelExpTable(99, 100);
        scores.GetLevelReader().Walk(table.data(), static_cast<std::uint32_t>(table.size()));
        CResultScoreList::SetGlobal(&scores);
    }
    void TearDown() override {
        CResultScoreList::SetGlobal(nullptr);
        ShopFixture::TearDown();
    }
    void releaseScreens() override {
        pause.Release();
        ShopFixture::releaseScreens();
    }
    // The data loaded and the pause screen set up as the boot loader does.
    void setUpPause() {
        loadData();
        pause.Init();
        pause.Load(&catalog, "Pause");
        pause.Setup();
        ASSERT_TRUE(pause.IsBuilt());
    }
    // One frame: the pause screen as its task updates it, the common screen, then the elements.
    void run(int frames = 1) { step(pause, common, frames); }
    void input(std::uint32_t bits) {
        press(bits);
        run();
    }
    // A pause whose first grid entry is decided: the status page opens and its phone frame comes in.
    void openStatusFromPause() {
        pause.OpenPause();
        for (int i = 0; i < 20 && pause.menuList.GetState() != CPauseMenuList::kActive; ++i) {
            run();
        }
        ASSERT_EQ(pause.menuList.GetState(), CPauseMenuList::kActive);
        input(kDecide);
        run();
        ASSERT_EQ(pause.state, CPauseUiCtrl::kStatus);
        run(6);
        ASSERT_EQ(status().state, CStatusScreen::kRingSlots);
    }
    // The ring list of the slot under the cursor, as the common window shows it.
    std::vector<std::string> ringList() {
        input(kDecide);
        run(2);
        EXPECT_EQ(status().state, CStatusScreen::kListOpen);
        std::vector<std::string> names;
        for (int i = 0; i < common.commonWindow.total[0]; ++i) {
            names.emplace_back(common.commonWindow.GetEntry(i).name);
        }
        return names;
    }
    // Decides the list entry at that position.
    void choose(int position) {
        for (int i = 0; i < position; ++i) {
            input(kDown);
        }
        input(kDecide);
        run(3);
    }
    std::int32_t* record(int heroine) { return game.GetPlayerRecord(0, heroine); }
    CStatusScreen& status() { return pause.status; }
    CScriptUi* element(const char* name, int index = 0) { return pause.GetElement(name, index); }
    std::size_t voices() const { return sounds->audio->cuesOn(4).size(); }

    CResultScoreList scores;
    CPauseUiCtrl pause{&game};
};

TEST_F(StatusScreenTest, AHeroineWithoutRingsShowsEmptySlotsHerLevelAndStatusesAndCancelReturnsToTheGrid) {
    setUpPause();
    record(0)[0] = 4;
    record(0)[1] = 450;
    record(0)[2] = 9;
    record(0)[3] = 19;
    record(0)[4] = 29;
    openStatusFromPause();
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_STREQ(status().ringName[std::size_t(slot)].data(), "no ring");
    }
    EXPECT_EQ(help0(), "pick a slot");
    EXPECT_STREQ(status().levelText.data(), "Lv 5");
    EXPECT_STREQ(status().gaugeText[1].data(), "20");
    CScriptUi* base = element("playerStatus_base");
    EXPECT_EQ(slot(base, 0), "Eko");
    EXPECT_EQ(slot(base, 7), "profile of Eko");
    // Half way from level 5's 400 to level 6's 500.
    CScriptUi* exp = element("playerStatus_expGauge");
    EXPECT_FLOAT_EQ(jointParam(*exp, "exp_gauge")->UvOffset.x, 0.97f - 0.47f * 0.5f);

    input(kCancel);
    for (int i = 0; i < 20 && pause.state != CPauseUiCtrl::kMenu; ++i) {
        run();
    }
    EXPECT_EQ(pause.state, CPauseUiCtrl::kMenu);
    EXPECT_EQ(status().state, CStatusScreen::kClosed);
    EXPECT_FALSE(element("ui_pause_playerStatus")->isRendered());
    EXPECT_TRUE(pause.IsOpen());
}

TEST_F(StatusScreenTest, TheRingListOffersOnlyFreeRingsItsHeroineDoesNotWearAndIgnoresDamagedWords) {
    setUpPause();
    // Eko wears ring 2; Venn wears rings 1 and 5; Oru's record holds two ids no ring has.
    record(0)[kRingWord] = 2;
    record(1)[kRingWord] = 1;
    record(1)[kRingWord + 1] = 5;
    record(2)[kRingWord] = 25;
    record(2)[kRingWord + 2] = -9;
    setRing(1, 2);
    setRing(2, 2);
    setRing(3, 7);  // damaged: at most two are owned
    setRing(4, -4); // damaged: none
    setRing(5, 1);
    setRing(6, 1);
    game.SetFlag("OpenCharacter02", 1);
    openStatusFromPause();
    EXPECT_EQ(ringList(), (std::vector<std::string>{"take off", "ring 1 x1", "ring 3 x2", "ring 6 x1"}));
    EXPECT_EQ(status().ringChoiceCount, 4);
    // Cancel goes back to the slots without a change.
    input(kCancel);
    run(2);
    EXPECT_EQ(status().state, CStatusScreen::kRingSlots);
    EXPECT_EQ(record(0)[kRingWord], 2);

    // Oru's damaged slots show empty.
    input(kRight);
    ASSERT_EQ(game.GetVar("CharacterCursor"), 2);
    run();
    EXPECT_EQ(status().ringId, (std::array<std::int32_t, 3>{-1, -1, -1}));
    EXPECT_STREQ(status().ringName[0].data(), "no ring");
}

TEST_F(StatusScreenTest, EquippingWritesTheRecordAndVariableWithAVoiceAndRemovingIsSilent) {
    setUpPause();
    setRing(3, 2);
    record(1)[kRingWord + 2] = 3; // Venn wears one of them
    openStatusFromPause();
    input(kDown);
    ASSERT_EQ(status().cursor, 1);
    EXPECT_EQ(ringList(), (std::vector<std::string>{"take off", "ring 3 x1"}));
    const std::size_t before = voices();
    choose(1);
    EXPECT_EQ(record(0)[kRingWord + 1], 3);
    EXPECT_EQ(game.GetVar("Chara0EquipRing1"), 3);
    EXPECT_EQ(status().state, CStatusScreen::kRingSlots);
    EXPECT_EQ(sounds->audio->cuesOn(4).back(), "eko_ring");
    EXPECT_GT(voices(), before);
    EXPECT_EQ(Store::setAchievementCalls(), std::vector<std::string>{"PairRing"})
        << "one ring on two heroines";
    EXPECT_STREQ(status().ringName[1].data(), "ring 3");
    EXPECT_EQ(help0(), "ring help 3");
    run(2);
    EXPECT_TRUE(jointShows(*element("pnl_ring", 1), "item_icon", "status_chara", "ring_04"));

    const std::size_t equipped = voices();
    ringList();
    choose(0);
    EXPECT_EQ(record(0)[kRingWord + 1], -1);
    EXPECT_EQ(game.GetVar("Chara0EquipRing1"), -1);
    EXPECT_EQ(voices(), equipped) << "no voice for taking a ring off";
    EXPECT_STREQ(status().ringName[1].data(), "no ring");
}

TEST_F(StatusScreenTest, RingsThatLowerAStatusShowBlueThoseThatRaiseItYellowAndAnEmptyRangeFillsNothing) {
    const std::vector<std::uint8_t> buffs =
        TestSupport::RingBuffDocument({{{"Health", 1.5f, 1.5f}}, {{"Attack", 0.5f, 0.5f}}});
    inventory.GetRingBuffScript().Walk(buffs.data(), static_cast<std::uint32_t>(buffs.size()));
    variables.region("sys_var").f32("StatusDefenseMax", 0.0f); // max = min
    setUpPause();
    record(0)[2] = 49;
    record(0)[3] = 49;
    record(0)[4] = 49;
    record(0)[kRingWord] = 0;
    record(0)[kRingWord + 1] = 1;
    openStatusFromPause();
    run();
    EXPECT_EQ(status().params.boostedValue[0], 73);
    EXPECT_EQ(status().params.boostedValue[1], 24);
    const auto white = [this](int gauge) {
        return jointParam(*element("status_paramGauge", gauge), "gauge_white")->Color;
    };
    EXPECT_FLOAT_EQ(white(0).z, 0.0f) << "raised: yellow";
    EXPECT_FLOAT_EQ(white(0).x, 1.0f);
    EXPECT_FLOAT_EQ(white(1).z, 1.0f) << "lowered: blue";
    EXPECT_FLOAT_EQ(white(1).x, 0.0f);
    EXPECT_EQ(status().baseRate[2], 0.0f);
    EXPECT_FLOAT_EQ(jointParam(*element("status_paramGauge", 2), "gauge_red")->UvOffset.x, 0.46f);
}

TEST_F(StatusScreenTest, DamagedLevelAndMoneyWordsOpenBothPagesWithinRange) {
    setUpPause();
    const struct {
        std::int32_t level;
        std::int32_t experience;
        const char* shown;
        float fill;
    } cases[] = {{140, 0, "Lv 99", 1.0f}, {98, 9800, "Lv 99", 1.0f}, {-3, 50, "Lv 1", 0.5f}};
    game.SetVar("PlayerMoney", -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        record(0)[0] = c.level;
        record(0)[1] = c.experience;
        pause.Close();
        openStatusFromPause();
        EXPECT_STREQ(status().levelText.data(), c.shown);
        EXPECT_FLOAT_EQ(jointParam(*element("playerStatus_expGauge"), "exp_gauge")->UvOffset.x,
                        0.97f - 0.47f * c.fill);
    }
    // The shop from the grid's second entry.
    pause.Close();
    pause.OpenPause();
    for (int i = 0; i < 20 && pause.menuList.GetState() != CPauseMenuList::kActive; ++i) {
        run();
    }
    input(kRight);
    input(kDecide);
    run(8);
    EXPECT_EQ(pause.state, CPauseUiCtrl::kShop);
    EXPECT_EQ(status().state, CStatusScreen::kShop);
    EXPECT_EQ(status().shop.category.state, 2) << "the category selector takes input";
}

// The equipment screen controller built on the pause screen's data, as only a loaded one is.
TEST_F(StatusScreenTest, TheEquipmentScreenRunsItsStatusPageWhileRunningAndAlwaysHidesThePhoneFrame) {
    loadData();
    CEquipUiCtrl equip{&game};
    equip.Init();
    EXPECT_EQ(equip.state, -1);
    equip.Load(&catalog, "Pause");
    equip.Setup();
    ASSERT_TRUE(equip.IsBuilt());
    CScriptUi* frame = equip.GetElement("ui_pause_smaph", 0);
    frame->setRender(true, true);
    equip.status.OpenStatus(true);
    step(equip);
    EXPECT_FALSE(frame->isRendered()) << "idle, yet the frame is hidden";
    EXPECT_EQ(equip.status.state, CStatusScreen::kRingSlots) << "no page runs while idle";
    EXPECT_EQ(common.hicPanel.state, -1);

    equip.state = 0;
    step(equip);
    EXPECT_EQ(equip.state, 1);
    EXPECT_EQ(help0(), "pick a slot") << "the status page runs";
    press(kCancel);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 10 && equip.state != -1; ++i) {
        step(equip, common);
        seen.push_back(equip.state);
    }
    EXPECT_EQ(seen.back(), -1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end());
    EXPECT_EQ(equip.status.result, -2);
    EXPECT_FALSE(equip.pageOpen);
    equip.Release();
}

} // namespace
