#include "Game/Scene/Equip.h"

#include "Game/Context/VariableName.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Shop/ShopScreens.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/ShopData.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Resource/XmlReader.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Menu/MainMenuFixture.h"
#include "tests/support/RecordingTask.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kDecide = 1u << 7;

// The equipment mode over the built main menu (with its top panel) and the built pause screen (shared
// writer) with the shop's price list; the common screen (its widgets without elements) is updated after
// each walk of the task tree, as the UI task would.
class EquipTaskTest : public TestSupport::MainMenuFixture {
protected:
    void SetUp() override {
        MainMenuFixture::SetUp();
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        pauseScreen();
        TestSupport::DeclarePlayerVariables(variables);
        TestSupport::DeclarePauseVariables(variables);
        for (const char* entry : {"Status", "Shop", "Skills"}) {
            systemTexts.add("PREPARATION_TOP_PANEL", entry);
        }
        systemTexts.add("PREPARATION_TOP_HELP", "prepare").add("PREPARATION_TOP_KEYHELP", "keys");
        std::vector<TestSupport::ShopPrice> rings;
        for (int j = 0; j < 18; ++j) {
            rings.push_back({j, 500});
        }
        packs["XmlScript"].addDocument("Menu", "Shop", TestSupport::ShopPriceDocument({{0, 100}}, rings));
        common.Init();
        setUpMenu();
        CXmlReader::SetSystemDocumentPack(catalog.Find(CHashWrap("XmlScript")));
        pause.Init();
        pause.Load(&catalog, "Pause");
        pause.Setup();
        ASSERT_TRUE(pause.IsBuilt());
    }
    void TearDown() override {
        parent.destroyChildren();
        CXmlReader::SetSystemDocumentPack(nullptr);
        MainMenuFixture::TearDown();
    }
    void releaseScreens() override {
        pause.Release();
        common.Release();
        MainMenuFixture::releaseScreens();
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            TestSupport::MouseInput::frame();
            parent.updateTree();
            common.Update(1.0f);
            frame();
            Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
        }
    }
    void input(std::uint32_t bits) {
        press(bits);
        tick();
    }
    // Frames until the top panel takes input.
    bool untilPanel() {
        for (int i = 0; i < 60 && menu.preparationPanel.state != CPreparationPanel::kOpen; ++i) {
            tick();
        }
        return menu.preparationPanel.state == CPreparationPanel::kOpen;
    }
    void start() {
        parent.appendChild(new TEquip(&game, 13));
        ASSERT_TRUE(untilPanel());
        EXPECT_EQ(menu.subScreen, CMainMenuUiCtrl::kPreparation);
    }
    // The player picks a panel entry; frames until the pause screen runs that page.
    void choose(int entry) {
        for (int i = 0; i < entry; ++i) {
            input(kDown);
        }
        input(kDecide);
        const auto running = [this] {
            return pause.status.state != CStatusScreen::kClosed ||
                   pause.skillListPage.state != CSkillListPage::kClosed;
        };
        for (int i = 0; i < 60 && !running(); ++i) {
            tick();
        }
        tick(2);
    }
    // Cancel until the panel is back.
    void leavePage() {
        for (int i = 0; i < 6 && menu.preparationPanel.state != CPreparationPanel::kOpen; ++i) {
            input(kCancel);
            tick(8);
        }
        untilPanel();
    }

    CCommonUiCtrl common;
    CPauseUiCtrl pause{&game};
    TestSupport::RecordingTask parent;
};

TEST_F(EquipTaskTest, EachPanelEntryRunsItsPausePageAndClosingItComesBackToThePanel) {
    start();
    const struct {
        int entry;
        std::int32_t pauseState;
    } cases[] = {{0, CPauseUiCtrl::kStatus}, {1, CPauseUiCtrl::kShop}, {2, CPauseUiCtrl::kSkillList}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        choose(c.entry);
        EXPECT_TRUE(pause.equipMode);
        EXPECT_EQ(pause.state, c.pauseState);
        EXPECT_EQ(pause.status.state, c.entry == 0   ? CStatusScreen::kRingSlots
                                      : c.entry == 1 ? CStatusScreen::kShop
                                                     : CStatusScreen::kClosed);
        EXPECT_EQ(pause.skillListPage.state, c.entry == 2 ? CSkillListPage::kOpen : CSkillListPage::kClosed);
        EXPECT_TRUE(parent.events.empty());
        leavePage();
        ASSERT_EQ(menu.preparationPanel.state, CPreparationPanel::kOpen) << "back on the panel";
        EXPECT_EQ(pause.status.state, CStatusScreen::kClosed);
        EXPECT_EQ(pause.skillListPage.state, CSkillListPage::kClosed);
        EXPECT_EQ(menu.preparationPanel.cursor.pos, 0) << "the panel opens on its first entry";
    }
    // Leaving the panel ends the mode behind the info window's first variant.
    input(kCancel);
    EXPECT_EQ(menu.preparationPanel.result, CPreparationPanel::kCancel);
    tick(20);
    EXPECT_EQ(parent.events, std::vector<std::int32_t>{13});
    EXPECT_EQ(common.wipe.variant, 0);
}

TEST_F(EquipTaskTest, ARingBoughtInTheShopIsPutOnInTheStatusPage) {
    const int ring = ShopDisplayOrder(1, 0);
    game.SetFlag(FormatVariableName("OpenShopRing%02d", ring).text, 1);
    game.SetVar("PlayerMoney", 1000);
    start();
    choose(1);
    ASSERT_EQ(pause.status.state, CStatusScreen::kShop);
    input(kDown); // the rings
    input(kDecide);
    input(kDecide);
    tick(6);
    input(kDecide);
    tick(8);
    EXPECT_EQ(game.GetVar(FormatVariableName("RingNum%02d", ring).text), 1);
    EXPECT_EQ(game.GetVar("PlayerMoney"), 500);
    leavePage();

    choose(0);
    ASSERT_EQ(pause.status.state, CStatusScreen::kRingSlots);
    input(kDecide);
    tick(2);
    ASSERT_EQ(pause.status.ringChoiceCount, 2);
    EXPECT_EQ(pause.status.ringChoice[1], ring);
    input(kDown);
    input(kDecide);
    tick(2);
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[9], ring);
    EXPECT_EQ(game.GetVar("Chara0EquipRing0"), ring);
    leavePage();
    EXPECT_TRUE(parent.events.empty());
}

} // namespace
