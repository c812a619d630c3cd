#include "Ui/Action/ActUiCtrl.h"
#include "Ui/CommonUiCtrl.h"

#include "Game/Main/WinMain.h"

#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/InfoUi.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/Action/WeaponUi.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/Memory.h"
#include "tests/Ui/Action/ActUiFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using UiTest::ActUiFixture;

// Every registry record filed by the HUD's creation.
int hudRecords() {
    int count = 0;
    Xellib::MemoryRecord record;
    for (int i = 0; Xellib::Memory::getInstance()->getRecord(i, record); ++i) {
        if (record.base != nullptr && std::strcmp(record.sourceFile, "Ui\\Action\\CActUiCtrl") == 0 &&
            std::strcmp(record.function, "CActUiCtrl::Init") == 0) {
            ++count;
        }
    }
    return count;
}

class ActUiCtrlTest : public ActUiFixture {};

TEST_F(ActUiCtrlTest, InitCreatesTheWidgetTableWithRecordsAndReleaseRemovesThem) {
    EXPECT_EQ(CActUiCtrl::GetInstance(), nullptr);
    hud.Init();
    EXPECT_EQ(CActUiCtrl::GetInstance(), &hud);
    EXPECT_EQ(hudRecords(), 98);
    struct Case {
        int index;
        const char* className;
    };
    for (const Case c :
         {Case{0, "CPinchFilterUi"}, Case{1, "CActUiBase"}, Case{31, "CTalkWinUi"}, Case{33, "CTimeUi"},
          Case{36, "CRightUpJoint"}, Case{37, "CInfoUi"}, Case{39, "CBloodSmokeEffect"},
          Case{41, "CMainWeaponUi"}, Case{42, "CSubWeaponUi"}, Case{43, "CWeaponJointUi"},
          Case{46, "COruWeaponJointUi"}, Case{48, "COruMainBoxUi"}, Case{50, "COruWeaponEffect"},
          Case{53, "COruSubBoxUi"}, Case{82, "CCoolTimingUi"}, Case{88, "CMailUi"}, Case{89, "CItemUi"},
          Case{92, "CChapterClearUi"}, Case{97, "ChapterNameUI"}}) {
        ASSERT_NE(hud.GetWidget(c.index), nullptr) << c.index;
        EXPECT_STREQ(hud.GetWidget(c.index)->getClassName(), c.className) << c.index;
    }
    // The whole chain is registered: a look-up by the engine's model class finds a widget.
    auto* holder = new CActUiBase();
    holder->initializeOnce();
    holder->attachChild(hud.GetWidget(41));
    EXPECT_EQ(holder->getComponentsByClass("Model").size(), 2u);
    EXPECT_EQ(holder->getComponentsByClass("CMainWeaponUi").size(), 1u);
    hud.GetWidget(41)->getParent()->detachChild(hud.GetWidget(41));
    delete holder;
    EXPECT_EQ(CTalkWinUi::GetInstance(), hud.GetTalkWinUi());

    hud.Release();
    EXPECT_EQ(hudRecords(), 0);
    EXPECT_EQ(hud.GetWidget(0), nullptr);
    EXPECT_EQ(CActUiCtrl::GetInstance(), nullptr);
    EXPECT_EQ(CTalkWinUi::GetInstance(), nullptr);
}

TEST_F(ActUiCtrlTest, AFullRegistryLeavesTheWidgetsCreatedLastEmpty) {
    // Leave 89 free records: widgets 0-87 and then 89 (created before 88) get one.
    Xellib::Memory* memory = Xellib::Memory::getInstance();
    std::vector<int> free;
    Xellib::MemoryRecord record;
    for (int i = 0; memory->getRecord(i, record); ++i) {
        if (record.base == nullptr) {
            free.push_back(i);
        }
    }
    ASSERT_GT(free.size(), 89u);
    static char marker;
    for (std::size_t i = 89; i < free.size(); ++i) {
        Xellib::MemoryRecord taken;
        taken.base = &marker;
        memory->setRecord(free[i], taken);
    }
    hud.Init();
    EXPECT_NE(hud.GetWidget(87), nullptr);
    EXPECT_NE(hud.GetWidget(89), nullptr);
    EXPECT_EQ(hud.GetWidget(88), nullptr);
    EXPECT_EQ(hud.GetWidget(90), nullptr);
    // Outside users and the reset test the slots.
    hud.ResetPlayerStatus();
    EXPECT_EQ(hud.GetChapterClearUi(), nullptr);
    for (std::size_t i = 89; i < free.size(); ++i) {
        memory->setRecord(free[i], Xellib::MemoryRecord{});
    }
    load();
    hud.Build();
    EXPECT_FALSE(hud.IsBuilt()) << "a HUD with missing widgets stays unbuilt";
}

TEST_F(ActUiCtrlTest, LoadRequestsTheKillTextsOfEveryLanguage) {
    // The kill-text packs are in the game folder and the file list only: the HUD's load asks for them.
    const char* kKillTexts[] = {"renzetu_text_ja", "renzetu_text_en", "renzetu_text_zh-TW",
                                "renzetu_text_zh-CN", "renzetu_text_ko"};
    TestSupport::BinaryXmlWriter list;
    for (const char* name : kKillTexts) {
        TestSupport::DataPackWriter pack;
        pack.add("ui_action_renzetsu_txt", "qmt2", TestSupport::dataTextureImage(1));
        TestSupport::writeBytes(std::string("GameData/") + name + ".cat", pack.build());
        const auto node = list.element(list.root(), 0);
        list.hashOf(node, 0, name)
            .string(node, 1, std::string(name) + ".cat")
            .hashOf(node, 2, "cat")
            .value(node, 3, 1);
    }
    const std::vector<std::uint8_t> image = list.build();
    CFileManager files;
    files.Walk(image.data(), static_cast<std::uint32_t>(image.size()));
    CFileManager::SetGlobal(&files);
    const int language = GetTextLanguage();
    SetTextLanguageCode(1);

    build();
    for (const char* name : kKillTexts) {
        EXPECT_NE(catalog.Find(CHashWrap(name)), nullptr) << name;
    }
    EXPECT_TRUE(TestSupport::pollUntilLoaded(catalog));
    SetTextLanguageCode(language);
    CFileManager::SetGlobal(nullptr);
}

TEST_F(ActUiCtrlTest, BuildSetsThePrioritiesWiresTheParentsAndLeavesEverythingInactive) {
    build();
    ASSERT_TRUE(hud.IsBuilt());
    std::set<int> front = {0, 1, 2, 41, 42, 43, 44, 46, 47, 48, 51, 52, 53};
    for (int i = 0; i < 98; ++i) {
        int expected = front.count(i) != 0 ? 1299 : 1100 + i;
        switch (i) {
        case 36:
            expected = 1100;
            break;
        case 90:
            expected = 1300;
            break;
        case 92:
            expected = 204;
            break;
        case 95:
            expected = 301;
            break;
        case 96:
            expected = 200;
            break;
        default:
            break;
        }
        EXPECT_EQ(widget(i).GetPriority(), expected) << i;
        EXPECT_FALSE(active(i)) << i;
    }
    EXPECT_EQ(widget(41).getParent(), &widget(43));
    EXPECT_EQ(widget(37).getParent(), &widget(36));
    EXPECT_EQ(widget(0).getParent(), GetUiRoot());
    // The root holds its elements by descending priority.
    int previous = 1 << 30;
    for (XelEngine::Component::ComponentBase* child : GetUiRoot()->getChildren()) {
        if (const auto* element = dynamic_cast<const CUiBase*>(child)) {
            EXPECT_LE(element->GetPriority(), previous);
            previous = element->GetPriority();
        }
    }
}

TEST_F(ActUiCtrlTest, AScriptWithoutTheWholeTableOrWithUnknownParentsIsRefusedOrSkipped) {
    scene.elements.resize(97);
    build();
    EXPECT_FALSE(hud.IsBuilt());
    hud.Start();
    EXPECT_FALSE(hud.IsStarted()) << "nothing starts before a build";
    hud.Release();

    TestSupport::UiSceneScriptWriter parents = TestSupport::ActionSceneScript();
    parents.elements[10].parent = "nowhere";
    parents.elements[11].parent = TestSupport::ActionElementName(12);
    parents.elements[11].parentIndex = 5;
    addScreen("Action", parents);
    load();
    hud.Init();
    hud.Build();
    ASSERT_TRUE(hud.IsBuilt());
    EXPECT_EQ(widget(10).getParent(), GetUiRoot());
    EXPECT_EQ(widget(11).getParent(), GetUiRoot());
}

TEST_F(ActUiCtrlTest, TheDisplaySwitchesDecideWhatIsActiveAndRendered) {
    game.SetFlag("DispReloadFilterUi", 1);
    build();
    hud.Start();
    ASSERT_TRUE(hud.IsStarted());
    for (int i = 0; i < 98; ++i) {
        EXPECT_TRUE(active(i)) << i;
    }

    game.SetFlag("DispActUiAll", 0);
    hud.Refresh();
    const std::set<int> always = {31, 34, 35, 92, 95, 96};
    for (int i = 0; i < 98; ++i) {
        EXPECT_EQ(active(i), always.count(i) != 0) << i;
    }

    game.SetFlag("DispActUiAll", 1);
    game.SetFlag("DispLockonUi", 0);
    widget(90).setRender(true, true);
    hud.Refresh();
    EXPECT_FALSE(active(90));
    EXPECT_FALSE(widget(90).isRendered());
    EXPECT_TRUE(active(89));

    game.SetFlag("PlayingDemo", 1);
    hud.Refresh();
    EXPECT_TRUE(active(0));
    EXPECT_FALSE(widget(0).isRendered());
    game.SetFlag("PlayingDemo", 0);
    hud.Refresh();
    EXPECT_TRUE(widget(0).isRendered());

    game.SetVar("MissionSuccess", 1);
    hud.Refresh();
    EXPECT_FALSE(active(41));
    EXPECT_TRUE(active(31));
}

TEST_F(ActUiCtrlTest, ARealTimeCutsceneRestoresExactlyTheFlagsItHid) {
    CCommonUiCtrl common;
    common.Init();
    hud.Start();
    EXPECT_EQ(common.questClear.checking, 0) << "an unbuilt HUD starts nothing";
    build();
    hud.Start();
    EXPECT_EQ(common.questClear.shown, 1) << "play announces quest ranks";
    EXPECT_EQ(common.questClear.checking, 1);
    widget(5).setRender(true, false);
    widget(6).setRender(false, false);
    std::vector<bool> before;
    for (int i = 0; i < 98; ++i) {
        before.push_back(widget(i).isRendered());
    }
    hud.BeginRealTimeDemo(false);
    EXPECT_EQ(game.GetFlag("IsRealTimeDemo"), 1);
    for (int i = 0; i < 98; ++i) {
        EXPECT_FALSE(widget(i).isRendered()) << i;
    }
    EXPECT_EQ(common.questClear.shown, 0) << "no quest notice over a cutscene";
    EXPECT_EQ(common.questClear.checking, 0);
    EXPECT_EQ(common.demoOverlay.isOpen, 1);
    EXPECT_EQ(common.demoOverlay.helpOnInput, 0) << "no hint on a press";
    hud.EndRealTimeDemo();
    EXPECT_EQ(game.GetFlag("IsRealTimeDemo"), 0);
    EXPECT_EQ(common.questClear.shown, 1);
    EXPECT_EQ(common.questClear.checking, 1);
    EXPECT_EQ(common.demoOverlay.isOpen, 0);
    common.Release();
    for (int i = 0; i < 98; ++i) {
        EXPECT_EQ(widget(i).isRendered(), before[std::size_t(i)]) << i;
    }
}

TEST_F(ActUiCtrlTest, PublishingKegareRatesSwapsThemForTheSubWeaponOfEitherPlayer) {
    build();
    game.SetVarFloat("Player1CurKegareRate1", 0.1f);
    game.SetVarFloat("Player1CurKegareRate2", 0.2f);
    game.SetVarFloat("Player2CurKegareRate1", 0.3f);
    game.SetVarFloat("Player2CurKegareRate2", 0.4f);
    struct Case {
        std::uint8_t usePlayer1;
        std::uint8_t main1;
        std::uint8_t main2;
        float rate1Pl1, rate2Pl1, rate1Pl2, rate2Pl2;
    };
    for (const Case c : {Case{1, 1, 0, 0.1f, 0.2f, 0.3f, 0.4f}, Case{0, 1, 0, 0.2f, 0.1f, 0.4f, 0.3f},
                         Case{1, 0, 1, 0.2f, 0.1f, 0.4f, 0.3f}}) {
        game.SetFlag("UsePlayer1", c.usePlayer1);
        game.SetFlag("UseMainWeaponPlayer1", c.main1);
        game.SetFlag("UseMainWeaponPlayer2", c.main2);
        widget(43).PublishKegareRates();
        EXPECT_EQ(game.GetVarFloat("spt_KegareRate1Pl1"), c.rate1Pl1);
        EXPECT_EQ(game.GetVarFloat("spt_KegareRate2Pl1"), c.rate2Pl1);
        EXPECT_EQ(game.GetVarFloat("spt_KegareRate1Pl2"), c.rate1Pl2);
        EXPECT_EQ(game.GetVarFloat("spt_KegareRate2Pl2"), c.rate2Pl2);
        const bool main = (c.usePlayer1 != 0 ? c.main1 : c.main2) != 0;
        EXPECT_EQ(game.GetFlag("spt_UseMainWeaponPl1"), main ? 1 : 0);
        EXPECT_EQ(game.GetFlag("spt_UseMainWeaponPl2"), main ? 0 : 1);
        // The current player's gauge reads the display copies.
        EXPECT_EQ(widget(41).GetKegareRate(1), c.usePlayer1 != 0 ? c.rate2Pl1 : c.rate2Pl2);
    }
    hud.ResetPlayerStatus();
    EXPECT_EQ(game.GetVarFloat("Player2CurKegareRate2"), 0.0f);
    EXPECT_EQ(game.GetVarFloat("spt_KegareRate1Pl1"), 0.0f);
    EXPECT_EQ(game.GetFlag("UseMainWeaponPlayer1"), 1);
    EXPECT_EQ(game.GetFlag("UseMainWeaponPlayer2"), 1);
}

TEST_F(ActUiCtrlTest, BehaviourRulesReadTheSecondNameWhilePlayerTwoIsInControl) {
    TestSupport::UiBehaviorScriptWriter rules;
    // Shows the element while the named flag is set: "Player1Bouga" for player 1, "Player2Bouga" for 2.
    TestSupport::UiBehaviorScriptWriter::Rule rule;
    rule.element = TestSupport::ActionElementName(27);
    rule.action = 0;
    rule.operation = 0;
    rule.a = -1.0f;
    rule.b = 1.0f;
    rule.kind = 1;
    rule.variable = std::string("Player1Bouga") + std::string(32 - 12, '\0') + "Player2Bouga";
    rules.rules.push_back(rule);
    addResource("ui_behavior_script", "Action", rules.build());
    build();
    ASSERT_EQ(widget(27).GetBehaviorRules().size(), 1u);
    const UiBehaviorRule& read = widget(27).GetBehaviorRules()[0];
    EXPECT_EQ(widget(27).GetValueName(read).text, "Player1Bouga");
    game.SetFlag("UsePlayer1", 0);
    EXPECT_EQ(widget(27).GetValueName(read).text, "Player2Bouga");
    EXPECT_EQ(widget(27).GetValueName(read).hash, Xellib::hashName("Player2Bouga"));
    EXPECT_EQ(widget(27).GetCurrentPlayer(), 2);
    game.SetVar("Player2ID", 1);
    EXPECT_EQ(widget(27).GetCurrentPlayerId(), 1);
}

TEST_F(ActUiCtrlTest, TheSurvivalBannerShowsOnlyInTheSurvivalModes) {
    build();
    CInfoUi& info = *hud.GetInfoUi();
    for (const std::int32_t mode : {1, 4, 5}) {
        game.gameMode = mode;
        hud.ShowSurvivalWave();
        EXPECT_EQ(info.GetState(), CInfoUi::kIdle) << mode;
    }
    game.gameMode = 2;
    game.currentChapter = 7;
    hud.ShowSurvivalWave();
    EXPECT_EQ(info.GetState(), CInfoUi::kDisplaying);
    EXPECT_STREQ(info.mainKey, "SURVIVAL_TITLE_007");
    EXPECT_STREQ(info.subKey, "SURVIVAL_WAVE");
    EXPECT_EQ(info.displayTime, 1000.0f);

    info.Reset();
    game.gameMode = 3;
    hud.Start();
    EXPECT_EQ(info.GetState(), CInfoUi::kDisplaying) << "mode 3 shows it at the start";
}

} // namespace
