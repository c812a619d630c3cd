#include "Game/Scene/Equip.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/Survival.h"
#include "Game/Stage/Tutorial.h"
#include "Menu/PauseUiCtrl.h"
#include "PostEffect/PostEffectHandle.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/Writers/MenuScriptWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/TutorialViewer.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Game/Scene/BootedMenuFixture.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using StageTest::findChild;

class BootedMenuTest : public StageTest::BootedMenuFixture {};

constexpr const char* kMissingKey = "invalid unordered_map<K, T> key";

TEST_F(BootedMenuTest, TheMenuLooksLikeTheCharacterSelectAndItsModesGetPastTheInfoWindow) {
    // Survival open, its tutorial not yet seen.
    withMenuScreens({"OpenMenu01", "OpenMission00"});
    TMenuScene* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The menu's look, registered after whatever the title had.
    ASSERT_NE(std::find(registered.begin(), registered.end(), &menu->SceneHub().ScenePostEffect()),
              registered.end());
    EXPECT_STREQ(menu->SceneHub().ScenePostEffect().name.GetString(), "CharacterSelect");
    EXPECT_STREQ(menu->SceneHub().DemoResetPostEffect().name.GetString(), "CharacterSelect");
    // A cutscene's neutral look goes over everything while it plays.
    game().eventObject->Send(CHashWrap("RegisterDemoResetPost"), nullptr);
    EXPECT_EQ(registered.back(), &menu->SceneHub().DemoResetPostEffect());
    EXPECT_EQ(registered.back()->priority, 3u);

    // Survival: the menu opens the info window and the mode waits until it has settled.
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    ASSERT_NE(common, nullptr);
    CTutorialViewer* viewer = CTutorialViewer::GetCommon();
    ASSERT_TRUE(runUntil([&] { return menu->GetMainMenu().menuList.state == 0; }, 200));
    press(TestSupport::kPadDown);
    press(TestSupport::kPadDecide);
    TSurvival* survival = nullptr;
    ASSERT_TRUE(runUntil(
        [&] {
            survival = findChild<TSurvival>(menu);
            return survival != nullptr && survival->GetScreen().listState == 0;
        },
        100))
        << "the info window never settled";
    EXPECT_EQ(common->wipe.variant, 1);
    EXPECT_TRUE(common->wipe.element->IsCurrentAnim("loop1") || common->wipe.state == 3) << "covered";

    // The first time the survival tutorial comes up and holds the mode until it is closed.
    ASSERT_TRUE(runUntil([&] { return viewer->state != -1; }, 20));
    EXPECT_NE(findChild<TTutorial>(survival), nullptr);
    EXPECT_EQ(viewer->GetEntry().number, TSurvival::kTutorial);
    EXPECT_EQ(common->wipe.state, 3) << "uncovering for the tutorial";
    EXPECT_TRUE(runUntil([&] { return !common->IsInfoWindowShown(); }, 20)) << "uncovered for the tutorial";
    frames(5);
    EXPECT_EQ(survival->GetModeState(), 4);
    ASSERT_TRUE(runUntil([&] { return viewer->state == 1; }, 40));
    press(TestSupport::kPadDecide);
    ASSERT_TRUE(runUntil([&] { return survival->GetModeState() == 5; }, 40));

    // Cancelled: back on the main menu.
    ASSERT_TRUE(survivalSelectTakesInput(menu, survival));
    press(TestSupport::kPadCancel);
    EXPECT_TRUE(backOnTheMainMenu<TSurvival>(menu));
}

// The survival select over a flow index that lacks the survival run's entry: the player opens it by
// pad, the run shows as an empty entry with a log line, and the cancel button takes the player back to
// the main menu.
TEST_F(BootedMenuTest, TheSurvivalSelectShowsAStageItCannotDescribeAsAnEmptyEntry) {
    withMenuScreens({"OpenMenu01", "OpenMission00", "OpenTutorial15"});
    tree.leftOutOfFlowIndex = {"sm01_lv00spt"};
    TMenuScene* menu = openMenuList();
    ASSERT_NE(menu, nullptr);
    TSurvival* survival = nullptr;
    const std::string log = errorLines([&] {
        press(TestSupport::kPadDown);
        press(TestSupport::kPadDecide);
        EXPECT_TRUE(survivalSelectTakesInput(menu, survival));
    });
    ASSERT_NE(survival, nullptr) << log;
    EXPECT_NE(log.find(std::string("stage 0 of game mode 2 shown as an empty entry: ") + kMissingKey),
              std::string::npos)
        << log;
    const CChapterList::SLOT& centre = survival->GetScreen().chapterList.slots[1];
    EXPECT_TRUE(centre.shown);
    EXPECT_EQ(centre.entry.stageId, 0);
    EXPECT_EQ(centre.entry.scriptHash, 0u);
    EXPECT_EQ(centre.entry.titleText, nullptr);

    press(TestSupport::kPadCancel);
    EXPECT_TRUE(backOnTheMainMenu<TSurvival>(menu));
}

// The equipment mode lends the pause screen's pages; over data whose skill list reads undeclared
// switches, or whose pause script names an element the screen lacks, opening the page throws out of the
// mode, which is taken out with one line and goes back to the main menu; the pause screen is left closed.
struct EquipDamage {
    const char* what;
    std::vector<std::string> undeclared;
    bool ruleOnMissingElement;
    // The preparation panel's entry: 0 status, 2 skill list.
    int entry;

    friend void PrintTo(const EquipDamage& damage, std::ostream* out) { *out << damage.what; }
};

class BootedEquip : public BootedMenuTest, public testing::WithParamInterface<EquipDamage> {};

TEST_P(BootedEquip, APageTakenOutByDamagedDataGoesBackToTheMainMenu) {
    const EquipDamage& damage = GetParam();
    withMenuScreens({"OpenMenu02"});
    tree.boot.undeclared = damage.undeclared;
    if (damage.ruleOnMissingElement) {
        using M = TestSupport::MenuScriptWriter;
        tree.boot.uiResources.push_back(
            {"menu_script", "Pause",
             M().rule("Always", {}, 7, {M::Text("no_such_element"), M::Int(0), M::Int(1)}).build()});
    }
    TMenuScene* menu = openMenuList();
    ASSERT_NE(menu, nullptr);
    CMainMenuUiCtrl& mainMenu = menu->GetMainMenu();
    const std::string log = errorLines([&] {
        press(TestSupport::kPadDown);
        press(TestSupport::kPadDecide);
        ASSERT_TRUE(runUntil(
            [&] {
                return findChild<TEquip>(menu) != nullptr &&
                       mainMenu.preparationPanel.state == CPreparationPanel::kOpen;
            },
            300));
        for (int i = 0; i < damage.entry; ++i) {
            press(TestSupport::kPadDown);
        }
        press(TestSupport::kPadDecide);
        EXPECT_TRUE(backOnTheMainMenu<TEquip>(menu));
    });
    EXPECT_NE(log.find(std::string("task TEquip (screen \"Pause\") taken out: ") + kMissingKey),
              std::string::npos)
        << log;
    const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_EQ(pause->state, CPauseUiCtrl::kClosed);
    EXPECT_FALSE(pause->equipMode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootedEquip,
    testing::Values(
        EquipDamage{"the skill list reads undeclared switches", {"OpenAction03", "OpenAction04"}, false, 2},
        EquipDamage{"the pause script names an element the screen lacks", {}, true, 0}));

// A common-screen widget that throws every frame (the quest-clear notice reading an undeclared switch)
// is logged once, and the widgets after it still run: the notices are answered, the wipe covers and
// uncovers as the player enters a mode and leaves it.
TEST_F(BootedMenuTest, OneThrowingCommonWidgetLeavesTheOthersRunning) {
    withMenuScreens({"OpenMenu01", "OpenMission00", "OpenTutorial15"});
    tree.boot.undeclared = {"DispQuestClearUi"};
    TMenuScene* menu = nullptr;
    TSurvival* survival = nullptr;
    const std::string log = errorLines([&] {
        menu = openMenuList();
        ASSERT_NE(menu, nullptr);
        press(TestSupport::kPadDown);
        press(TestSupport::kPadDecide);
        EXPECT_TRUE(survivalSelectTakesInput(menu, survival)) << "the wipe covers and uncovers";
        press(TestSupport::kPadCancel);
        EXPECT_TRUE(backOnTheMainMenu<TSurvival>(menu));
    });
    const std::string line = std::string("screen \"Common\", widget quest-clear notice: ") + kMissingKey +
                             "; the other widgets go on";
    const std::size_t first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once";
    EXPECT_TRUE(runUntil([] { return !CCommonUiCtrl::GetInstance()->IsInfoWindowShown(); }, 60))
        << "uncovered";
}

} // namespace
