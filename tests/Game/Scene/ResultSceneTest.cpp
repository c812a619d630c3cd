#include "Game/Scene/ResultScene.h"

#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/CharacterSelect.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/Result/ResultData.h"
#include "Menu/Result/ResultScoreList.h"
#include "Menu/Result/ResultUiCtrl.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/Writers/BinaryXmlWriter.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/LevelExpTableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/Pause/SkillCommand.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Menu/Result/ResultScreenFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

TEST(LevelIndexOf, AThresholdIsTheLastExperienceOfTheLevelBelowIt) {
    std::array<std::int32_t, 99> thresholds{};
    for (std::size_t k = 0; k < thresholds.size(); ++k) {
        thresholds[k] = static_cast<std::int32_t>(k) * 1000;
    }
    thresholds[1] = 100;
    thresholds[2] = 250;
    struct Case {
        std::int32_t experience;
        std::int32_t level;
    };
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{100, 0}, Case{101, 1}, Case{250, 1}, Case{251, 2},
                          Case{98000, 98}, Case{120000, 98}}) {
        EXPECT_EQ(LevelIndexOf(thresholds, c.experience), c.level) << c.experience;
    }
    // A table whose first threshold lies above 0 still starts at level index 0.
    thresholds[0] = 50;
    EXPECT_EQ(LevelIndexOf(thresholds, 20), 0);
    EXPECT_EQ(LevelIndexOf(thresholds, 60), 0);
}

TEST(CResultUiCtrl, TheStoryContinuesInStoryModeBeforeTheLastChapterUnlessItsEndWasReached) {
    struct Case {
        std::int32_t mode;
        std::int32_t endKind;
        std::int32_t chapter;
        bool continues;
    };
    for (const Case& c : {Case{1, 0, 3, true}, Case{1, 1, 23, true}, Case{1, 2, 3, false},
                          Case{1, 0, 24, false}, Case{3, 0, 3, false}, Case{5, 0, 3, false}}) {
        CGameCom game;
        game.gameMode = c.mode;
        game.StoryStartKind() = c.endKind;
        EXPECT_EQ(CResultUiCtrl::StoryContinues(&game, c.chapter), c.continues)
            << c.mode << " " << c.endKind << " " << c.chapter;
        EXPECT_EQ(CResultUiCtrl::HasNextChapter(game, c.chapter), c.continues);
    }
    EXPECT_FALSE(CResultUiCtrl().CanContinueStory()) << "no game context";
}

TEST(CLevelExpTableReader, AnAbsentAttributeReadsMinusOne) {
    TestSupport::BinaryXmlWriter document;
    const auto first = document.element(document.root(), 0);
    document.integer(first, 0, 3).integer(first, 1, 700);
    const auto second = document.element(document.root(), 0);
    document.integer(second, 1, 900);
    const std::vector<std::uint8_t> bytes = document.build();
    CLevelExpTableReader reader;
    reader.Walk(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    const auto entries = reader.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, 3);
    EXPECT_EQ(entries[0].threshold, 700);
    EXPECT_EQ(entries[1].level, -1);
    EXPECT_EQ(entries[1].threshold, 900);
}

TEST(CLevelExpTableReader, AShortOrFallingTableIsKeptWithOneLogLine) {
    const auto falling = [] {
        TestSupport::BinaryXmlWriter document;
        for (int k = 0; k < 99; ++k) {
            const auto node = document.element(document.root(), 0);
            document.integer(node, 0, k).integer(node, 1, k == 40 ? 5 : 100 * k);
        }
        return document.build();
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> table;
        std::size_t entries;
        int lines;
    } cases[] = {
        {"99 levels", TestSupport::LevelExpTable(99, 100), 99, 0},
        {"50 levels", TestSupport::LevelExpTable(50, 100), 50, 1},
        {"a falling threshold", falling(), 99, 1},
    };
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    for (const auto& c : cases) {
        TestSupport::TempDir dir(true);
        TestSupport::DataPackWriter documents;
        documents.addDocument("Result", "Exp", c.table);
        TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
        CFileCatalog catalog;
        catalog.Initialize(0x100000);
        CFileCatalog::Entry* xml = catalog.Request("XmlScript", "cat", "XmlScript.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog)) << c.what;
        CXmlReader::SetSystemDocumentPack(xml);
        CLevelExpTableReader reader;
        testing::internal::CaptureStdout();
        reader.Load();
        const std::string out = testing::internal::GetCapturedStdout();
        CXmlReader::SetSystemDocumentPack(nullptr);
        EXPECT_EQ(reader.GetEntries().size(), c.entries) << c.what;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), c.lines) << c.what << ": " << out;
    }
}

// The result scene over the result screen's data (found through the game's file list), with the
// inventory, the unlock manager and the common screen updated after each walk of the task tree, as the
// UI task would. The score list serves chapters 1..26 of story play (every difficulty, rank thresholds
// 400/300/200/100, money bonus 50, par time 100 s) over a level table of 100 per level.
class ResultSceneTest : public TestSupport::ResultScreenFixture {
protected:
    void SetUp() override {
        ResultScreenFixture::SetUp();
        setTimerDeltaTimeSourceForTesting([] { return 1.0f; });
        variables.region("tmp_var").i32("MissionSuccess", 0);
        variables.region("sys_flag").flag("OpenCharacter01", 1).flag("OpenCharacter02", 0);
        systemTexts.add("STATUSUP_MESSAGE_EXC", "%s reached EXC 2 %d %s")
            .add("STATUSUP_MESSAGE_EXC", "%s reached EXC 3");
        loadResult();
        game.SetVar("TimeScore0", 250);
        game.SetVar("TimeScore5", 10);
        game.SetVar("PlayerMoney", 1000);
    }
    void TearDown() override {
        parent.destroyChildren();
        ResultScreenFixture::TearDown();
    }
    // Finished scenes stay in the tree until the fixture ends, so their screens can be read.
    void tick() {
        parent.updateTree();
        common.Update(1.0f);
        frame();
        Xellib::UnifiedPad::getInstance()->state().rows[0] = {};
    }
    TResultScene* start() {
        scene = new TResultScene(&game, 12);
        parent.appendChild(scene);
        // The screen's files load on the loader's thread meanwhile.
        for (int i = 0; i < 20000 && parent.events.empty() && scene->GetState() != TResultScene::kRunning;
             ++i) {
            tick();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return scene;
    }
    // Frames until the scene reported; its report, or -1.
    std::int32_t runToReport() {
        for (int i = 0; i < 20 && parent.events.empty(); ++i) {
            tick();
        }
        return parent.events.empty() ? -1 : parent.events.back();
    }
    // The player confirms everything on the screen, then presses the button at its question.
    void answer(std::uint32_t button) {
        ASSERT_EQ(scene->GetState(), TResultScene::kRunning);
        ASSERT_TRUE(confirmThrough(scene->GetResultUi(), [this] { tick(); }));
        press(button);
        tick();
    }

    CGameInventory inventory{game};
    CUnlockManager unlocks{game};
    TestSupport::RecordingTask parent;
    TResultScene* scene = nullptr;
};

TEST_F(ResultSceneTest, AStoryClearStoresItsResultGrantsMoneyAndExperienceAndAdvancesTheStory) {
    game.gameMode = 1;
    game.StoryStartKind() = 0;
    game.currentChapter = 3;
    game.SetVar("ResultActionPlayTime", 90);
    game.SetVar("ResultExp", 250);
    start();
    ASSERT_EQ(scene->GetState(), TResultScene::kRunning);
    EXPECT_EQ(scene->GetRecord().totalScore, 250);
    EXPECT_EQ(scene->GetRecord().rank, 2);
    EXPECT_EQ(inventory.GetMoney(), 1000 + 250 + 50);
    EXPECT_EQ(game.GetVar("ResultChapterScore03_1"), 250);
    EXPECT_EQ(game.GetVar("ResultChapterTime03_1"), 90);
    EXPECT_EQ(game.GetVar("SelectingChapterId"), 4);
    EXPECT_EQ(game.GetVar("StoryFlowIndex"), 1);
    EXPECT_EQ(game.GetFlag("ContinueGame"), 0);
    // Two levels gained give six status points; the heroine keeps what she reached once she spent them.
    const ResultPlayerStatus& status = scene->GetStatuses()[0];
    EXPECT_EQ(status.character, 0);
    EXPECT_EQ(status.levelIndex, 2);
    EXPECT_EQ(status.statusPoints, 6);
    EXPECT_EQ(status.levelledUp, 1);
    EXPECT_EQ(scene->GetResultUi().state, 0);
    EXPECT_EQ(scene->GetResultUi().GetElement("ui_result_bg", 0)->GetPriority(), 1099);
    EXPECT_EQ(common.questClear.checking, 1);
    EXPECT_EQ(game.GetPlayerRecord(0, 0)[0], 0);

    answer(kDecide);
    const std::int32_t* record = game.GetPlayerRecord(0, 0);
    EXPECT_EQ((std::vector<std::int32_t>{record[0], record[1], record[2]}),
              (std::vector<std::int32_t>{2, 250, 6}));
    EXPECT_EQ(runToReport(), 12);
    EXPECT_EQ(game.ResultReturnChoice(), 0) << "the next chapter";
}

TEST_F(ResultSceneTest, ADamagedSavedLevelIsLimitedBeforeTheOpenedCommandsAreAsked) {
    // Eko's commands opening at levels 1 and 3 (shown levels).
    TestSupport::BinaryXmlWriter commands;
    for (const int level : {1, 3}) {
        const auto node = commands.element(commands.root(), 0);
        commands.integer(node, 1, 0).integer(node, 2, 0).integer(node, 3, level).integer(node, 4, level);
        commands.string(node, 5, level == 1 ? "SK_EKO_FIRST" : "SK_EKO_THIRD");
    }
    TestSupport::DataPackWriter documents;
    documents.addDocument("Skill", "CommandText", commands.build());
    TestSupport::writeBytes("GameData/XmlScript.cat", documents.build());
    CFileCatalog xml;
    xml.Initialize(0x100000);
    CFileCatalog::Entry* entry = xml.Request("XmlScript", "cat", "XmlScript.cat", true);
    ASSERT_TRUE(TestSupport::pollUntilLoaded(xml));
    CXmlReader::SetSystemDocumentPack(entry);
    CSkillCommand skills(&game);
    skills.Load();
    CXmlReader::SetSystemDocumentPack(nullptr);
    CSkillCommand::SetGlobal(&skills);

    game.gameMode = 1;
    game.currentChapter = 3;
    game.SetVar("ResultExp", 250);
    game.GetPlayerRecord(0, 0)[0] = 2147483647;
    start();
    CSkillCommand::SetGlobal(nullptr);
    ASSERT_EQ(scene->GetState(), TResultScene::kRunning);
    // Level index 98 counts as reached before: both commands are known, none new.
    EXPECT_EQ(skills.GetStatus(), (std::vector<std::int32_t>{3, 3, 0}));
    EXPECT_FALSE(skills.HasNewCommand(0));
}

TEST_F(ResultSceneTest, PracticeSkipsRecordsAndMoneyAndReturnsToTheMenuWithoutAScreen) {
    game.gameMode = 4;
    game.SetVar("ResultActionPlayTime", 90);
    game.SetVar("NoDamageClearCount", 1);
    start();
    EXPECT_EQ(runToReport(), 12);
    EXPECT_EQ(game.ResultReturnChoice(), 3);
    EXPECT_EQ(inventory.GetMoney(), 1000);
    EXPECT_EQ(game.GetVar("RecordNoDamage"), 0);
    EXPECT_FALSE(scene->GetResultUi().IsBuilt());
    EXPECT_EQ(saves, 1);
}

TEST_F(ResultSceneTest, TheFirstPartOfTheTwoPartStageSelectsTheSecondAndShowsNoScreen) {
    game.gameMode = 1;
    game.StoryStartKind() = 1;
    game.SetSelectingStageId(23);
    game.SetVar("ResultActionPlayTime", 90);
    start();
    EXPECT_EQ(runToReport(), 12);
    EXPECT_EQ(game.ResultReturnChoice(), 0);
    EXPECT_EQ(game.GetVar("SelectingChapterId"), 24);
    EXPECT_STREQ(game.GetFlowScriptName().GetString(), "cp25_lv00spt");
    EXPECT_EQ(inventory.GetMoney(), 1300) << "the first part's money is granted";
    EXPECT_FALSE(scene->GetResultUi().IsBuilt());

    // Chapter 23 played from the chapter select is a whole stage: its result shows.
    parent.events.clear();
    game.StoryStartKind() = 2;
    game.SetSelectingStageId(23);
    start();
    EXPECT_EQ(scene->GetState(), TResultScene::kRunning);
    EXPECT_EQ(scene->GetResultUi().state, 0);
    EXPECT_TRUE(parent.events.empty());
}

// A mission (the score list serves story play alone) has no score settings: it scores nothing and its
// result handles no heroine, so the experience and level she had saved stay hers.
TEST_F(ResultSceneTest, AStageWithoutScoreSettingsLeavesTheSavedExperienceAsItWas) {
    game.gameMode = 2;
    game.currentChapter = 0;
    game.SetVar("ResultExp", 250);
    game.GetPlayerRecord(0, 0)[0] = 2;
    game.GetPlayerRecord(0, 0)[1] = 300;
    start();
    ASSERT_EQ(scene->GetState(), TResultScene::kRunning);
    EXPECT_EQ(scene->GetRecord().totalScore, 0);
    EXPECT_EQ(scene->GetStatuses()[0].statusPoints, 0);
    answer(kCancel);
    EXPECT_EQ(runToReport(), 12);
    const std::int32_t* record = game.GetPlayerRecord(0, 0);
    EXPECT_EQ((std::vector<std::int32_t>{record[0], record[1]}), (std::vector<std::int32_t>{2, 300}));
}

TEST_F(ResultSceneTest, NextAfterTheLastChapterReturnsToTheMenu) {
    game.gameMode = 1;
    game.StoryStartKind() = 0;
    game.currentChapter = 24;
    start();
    answer(kDecide);
    EXPECT_EQ(runToReport(), 12);
    EXPECT_EQ(game.ResultReturnChoice(), 3);
    EXPECT_EQ(game.GetVar("StoryChapter"), -1);
    EXPECT_EQ(saves, 1);
}

TEST_F(ResultSceneTest, ASurvivalRunKeepsTheBestWaveAndAtTheSameWaveTheBetterScore) {
    game.gameMode = 3;
    struct Case {
        std::int32_t wave;
        std::int32_t time;
        std::int32_t keptScore;
        std::int32_t keptTime;
    };
    game.SetVar("TimeScore0", 0);
    game.SetVar("CoolCombinationScore0", 1);
    // Score = the cool attack hits; wave 4 then 4 again with less, then more, then wave 5.
    const std::array<std::pair<Case, std::int32_t>, 4> runs = {
        {{{4, 80, 300, 80}, 300}, {{4, 60, 300, 80}, 200}, {{4, 70, 350, 70}, 350}, {{5, 90, 10, 90}, 10}}};
    for (const auto& [c, score] : runs) {
        game.SetVar("NowSurvivalWave", c.wave - 1);
        game.SetVar("ResultActionPlayTime", c.time);
        game.SetVar("CoolAttackHitCount", score);
        TResultScene run(&game, 12);
        run.StoreResults(false, 0, 1, score, c.time, 0);
        EXPECT_EQ(game.GetVar("SurvivalMissionRecord"), c.wave);
        EXPECT_EQ(game.GetVar("ResultMissionScore00_1"), c.keptScore);
        EXPECT_EQ(game.GetVar("ResultMissionTime00_1"), c.keptTime);
    }
}

TEST_F(ResultSceneTest, ABestClearTimeAtDifficultyThreeNeedsAWholePlay) {
    game.gameMode = 1;
    game.difficulty = 3;
    struct Case {
        std::uint8_t resumed;
        std::int32_t time;
        std::int32_t kept;
    };
    for (const Case& c : {Case{0, 500, 500}, Case{1, 300, 500}, Case{0, 600, 500}, Case{0, 400, 400}}) {
        game.continued = c.resumed;
        TResultScene run(&game, 12);
        run.RecordClearTime(6, c.time);
        EXPECT_EQ(game.GetVar("DLCUnlockClearTime06"), c.kept) << c.time;
    }
    game.difficulty = 2;
    TResultScene run(&game, 12);
    run.RecordClearTime(6, 100);
    EXPECT_EQ(game.GetVar("DLCUnlockClearTime06"), 400);
}

TEST_F(ResultSceneTest, ChangingCharactersReturnsToTheChoiceWhenCancelled) {
    game.gameMode = 1;
    game.StoryStartKind() = 2;
    // After the last chapter the player may change characters.
    game.SetVar("ResultChapterRank24_1", 2);
    start();
    answer(kTriangle);
    tick();
    tick();
    ASSERT_NE(scene->firstChild(), nullptr);
    CScriptUi* background = scene->GetResultUi().GetElement("ui_result_bg", 0);
    EXPECT_FALSE(background->isActive());
    EXPECT_EQ(game.GetFlag("UseInitialCharacter"), 0);
    // The character select (its screen missing here) ends as cancelled: the question comes back.
    TestSupport::stepUntil([&] { return scene->GetResultUi().state == 5; }, [&] { tick(); },
                           std::chrono::microseconds(100));
    EXPECT_EQ(scene->GetState(), TResultScene::kRunning);
    EXPECT_TRUE(background->isActive());
    EXPECT_EQ(scene->GetResultUi().decision, -1);
    answer(kDecide);
    EXPECT_EQ(runToReport(), 12);
    EXPECT_EQ(game.ResultReturnChoice(), 3) << "a single chapter's story does not go on";
}

TEST_F(ResultSceneTest, StatusUpMessagesNameTheHeroineThroughTheCheckedFormatter) {
    game.gameMode = 1;
    game.StoryStartKind() = 2;
    game.SetVar("ResultExp", 1500);
    start();
    EXPECT_EQ(scene->GetMessages(), (std::vector<std::string>{"Eko reached EXC 2 %d %s"}));
    EXPECT_EQ(scene->GetStatuses()[0].excLevel, 1);
}

// A screen pack without one of its pictures: the result is refused with a log line and not shown, the
// menu title it had put up closes, the heroine keeps the experience she gained and the scene leaves for
// the menu by itself.
TEST_F(ResultSceneTest, AResultScreenMissingAPictureIsRefusedAndTheSceneLeavesForTheMenu) {
    struct Case {
        const char* pack;
        std::vector<std::string> items;
        const char* what;
    };
    const Case cases[] = {
        {"result_icon", {"levelUp_icon_00", "levelUp_icon_02"}, "a status icon, found when it is built"},
        {"rank_icon",
         {"ui_result_rank_v", "ui_result_rank_frame_v", "ui_result_rank_text_v"},
         "the rank's letter, found when it starts"},
    };
    game.gameMode = 1;
    game.StoryStartKind() = 0;
    game.currentChapter = 3;
    game.SetVar("ResultActionPlayTime", 90);
    game.SetVar("ResultExp", 250);
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::DataPackWriter damaged;
        for (const std::string& item : c.items) {
            damaged.add(item, "qmt2", TestSupport::dataTextureImage(1));
        }
        const std::string file = std::string("GameData/Text/") + c.pack + ".cat";
        TestSupport::writeBytes(file, damaged.build());
        game.GetPlayerRecord(0, 0)[1] = 0;
        parent.events.clear();
        testing::internal::CaptureStdout();
        start();
        const std::int32_t reported = runToReport();
        const std::string log = testing::internal::GetCapturedStdout();
        TestSupport::writeBytes(file, packs[c.pack].build());

        EXPECT_EQ(reported, 12);
        EXPECT_NE(log.find("Result refused: invalid unordered_map<K, T> key"), std::string::npos) << log;
        EXPECT_FALSE(scene->GetResultUi().IsBuilt());
        EXPECT_EQ(game.ResultReturnChoice(), 3);
        EXPECT_EQ(game.GetPlayerRecord(0, 0)[1], scene->GetStatuses()[0].experience);
        EXPECT_GT(game.GetPlayerRecord(0, 0)[1], 0);
        EXPECT_NE(common.menuTitle.state, 0) << "no title is left standing";
    }
}

// The whole road: the stage scene ends with the mission won, the controller starts the result scene,
// the player returns to the menu and the save data manager writes the image to the save file.
TEST_F(ResultSceneTest, TheControllerStartsTheResultAndTheImageReachesTheSaveFile) {
    auto* manager = new TSaveDataManager(&game, &variableCatalog);
    parent.appendChild(manager);
    manager->BindHandlers(&hub);
    auto* controller = new TControlScene(&game);
    parent.appendChild(controller);
    tick();
    ASSERT_NE(controller->firstChild(), nullptr);
    controller->firstChild()->setState(Xellib::Task::Finished);
    tick();
    game.gameMode = 1;
    game.StoryStartKind() = 2;
    game.currentChapter = 5;
    game.SetVar("MissionSuccess", 1);
    game.SetVar("ResultActionPlayTime", 300);
    game.SetVar("ResultExp", 120);
    controller->postEvent(TControlScene::kStageEnded);
    TResultScene* result = nullptr;
    for (int i = 0; i < 20000; ++i) {
        tick();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (Xellib::Task* child = controller->firstChild(); child != nullptr; child = child->nextSibling()) {
            result =
                dynamic_cast<TResultScene*>(child) != nullptr ? dynamic_cast<TResultScene*>(child) : result;
        }
        if (result != nullptr && result->GetState() == TResultScene::kRunning) {
            break;
        }
    }
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->GetState(), TResultScene::kRunning);
    ASSERT_TRUE(confirmThrough(result->GetResultUi(), [this] { tick(); }));
    press(kCancel);
    // The controller goes on to the menu; that scene is not run here.
    TMenuScene* menu = nullptr;
    for (int i = 0; i < 10 && menu == nullptr; ++i) {
        tick();
        for (Xellib::Task* child = controller->firstChild(); child != nullptr; child = child->nextSibling()) {
            menu = dynamic_cast<TMenuScene*>(child) != nullptr ? dynamic_cast<TMenuScene*>(child) : menu;
        }
    }
    ASSERT_NE(menu, nullptr);
    menu->setState(Xellib::Task::Finished);
    std::vector<std::uint8_t> saved;
    TestSupport::stepUntil([&] { return saved.size() == CGameCom::kSaveImageSize; },
                           [&] {
                               tick();
                               std::ifstream in("savedata/SAVEDATA", std::ios::binary);
                               saved.assign(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
                           });
    ASSERT_EQ(saved.size(), CGameCom::kSaveImageSize);
    CGameCom reread;
    std::copy(saved.begin(), saved.end(), reread.GetSaveImage());
    EXPECT_EQ(reread.GetPlayerRecord(0, 0)[1], 120);
    EXPECT_EQ(reread.GetPlayerRecord(0, 0)[0], 1);
    EXPECT_EQ(std::memcmp(saved.data(), game.GetSaveImage(), saved.size()), 0);
    EXPECT_EQ(game.GetVar("PlayerMoney"), 1000 + 10 + 50);
    EXPECT_EQ(game.GetVar("ResultChapterScore05_1"), 10);
    EXPECT_EQ(game.ResultReturnChoice(), 3);
}

} // namespace
