#include "Game/Scene/ControlScene.h"

#include <gtest/gtest.h>

#include "Common/StartSettingsReader.h"
#include "Game/Context/GameCom.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Scene/GameScene.h"
#include "Game/Scene/LicenseScene.h"
#include "Game/Scene/MenuScene.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Scene/SceneBase.h"
#include "Game/Scene/TitleScene.h"
#include "Platform/Store/SteamApi.h"
#include "Platform/Store/Testing.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace Store = Platform::Store::Testing;

constexpr const char* kStaffRolls[] = {"StaffRoll", "CH_StaffRoll", "TW_StaffRoll", "KO_StaffRoll",
                                       "EN_StaffRoll"};

// A controller under a parent, over a context whose variables declare "MissionSuccess", with the
// staff-roll movie records in the start settings.
class ControlSceneTest : public testing::Test {
protected:
    void SetUp() override {
        TestSupport::ScriptVariablePackWriter pack;
        pack.region("tmp_var").i32("MissionSuccess", 0);
        ASSERT_TRUE(pack.bind(game, catalog));
        for (const char* movie : kStaffRolls) {
            auto& group = settings.ObtainGroup(CHashWrap((std::string(movie) + "MoviePlayInfo").c_str()));
            group.texts[CHashWrap("FileName")] = movie;
            for (const char* key : {"Width", "Height", "Volume", "SystemFreq"}) {
                group.firstNumbers[CHashWrap(key)] = 0;
            }
        }
        CStartSettingsReader::SetGlobal(&settings);
        controller = new TControlScene(&game);
        parent.appendChild(controller);
        parent.updateTree(); // the controller's first shows the boot notice
        ASSERT_NE(controller->firstChild(), nullptr);
        controller->firstChild()->setState(Xellib::Task::Finished);
    }
    void TearDown() override {
        parent.destroyChildren();
        CStartSettingsReader::SetGlobal(nullptr);
    }

    // Posts the event as a scene does and answers the scene it created (null when none).
    Xellib::Task* after(std::int32_t event) {
        Xellib::Task* before = lastScene();
        controller->postEvent(event);
        parent.updateTree();
        Xellib::Task* created = lastScene();
        if (created == before) {
            return nullptr;
        }
        // Scenes are not run here: the next walk passes a finished one by.
        created->setState(Xellib::Task::Finished);
        return created;
    }
    Xellib::Task* lastScene() {
        Xellib::Task* last = controller->firstChild();
        while (last != nullptr && last->nextSibling() != nullptr) {
            last = last->nextSibling();
        }
        return last;
    }
    template <typename Scene> static bool is(Xellib::Task* task) {
        return dynamic_cast<Scene*>(task) != nullptr;
    }

    TestSupport::TempDir dir{true};
    CGameCom game;
    CFileCatalog catalog;
    CStartSettingsReader settings;
    TestSupport::RecordingTask parent;
    TControlScene* controller = nullptr;
};

TEST_F(ControlSceneTest, FirstShowsTheBootNoticeAndEachReturnEventPicksTheNextScene) {
    EXPECT_TRUE(is<TLicenseScene>(controller->firstChild()));
    EXPECT_EQ(controller->state(), Xellib::Task::Idle);

    struct Case {
        std::int32_t event;
        std::int32_t mode;
        std::int32_t success;
        std::int32_t chapter;
        std::int32_t startKind;
        std::int32_t choice;
        TControlScene::Scene next;
    };
    const Case cases[] = {
        {10, 1, 1, 24, 0, 0, TControlScene::kStaffRoll}, // the last story chapter from the story menu
        {10, 1, 1, 24, 2, 0, TControlScene::kResult},    // the same chapter from the chapter select
        {10, 1, 1, 5, 0, 0, TControlScene::kResult},
        {10, 5, 1, 24, 1, 0, TControlScene::kStaffRoll},
        {10, 2, 1, 3, 2, 0, TControlScene::kResult},
        {10, 1, 0, 24, 0, 0, TControlScene::kMenu}, // failed stages go back to the menu
        {10, 2, 0, 3, 2, 0, TControlScene::kMenu},
        {10, 5, 0, 3, 2, 0, TControlScene::kMenu},
        {10, 3, 0, 0, 2, 0, TControlScene::kResult}, // survival always shows its result
        {10, 4, 1, 0, 2, 0, TControlScene::kMenu},   // practice never does
        {11, 1, 0, 0, 0, 0, TControlScene::kStage},
        {12, 1, 0, 0, 0, 0, TControlScene::kStage},
        {12, 1, 0, 0, 0, 4, TControlScene::kStage},
        {12, 1, 0, 0, 0, 1, TControlScene::kMenu},
        {12, 1, 0, 0, 0, 2, TControlScene::kMenu},
        {12, 1, 0, 0, 0, 3, TControlScene::kMenu},
        {12, 1, 0, 0, 0, 5, TControlScene::kMenu}, // a choice the result never writes
        {12, 1, 0, 0, 0, -1, TControlScene::kMenu},
        {13, 1, 0, 0, 0, 0, TControlScene::kTitle},
        {14, 1, 0, 0, 0, 0, TControlScene::kMenu},
        {15, 1, 0, 0, 0, 0, TControlScene::kResult},
        {7, 1, 0, 0, 0, 0, TControlScene::kMenu}, // unknown events do not end the game
        {0, 1, 0, 0, 0, 0, TControlScene::kMenu},
    };
    for (const Case& c : cases) {
        game.gameMode = c.mode;
        game.SetVar("MissionSuccess", c.success);
        game.currentChapter = c.chapter;
        game.StoryStartKind() = c.startKind;
        game.ResultReturnChoice() = c.choice;
        Xellib::Task* scene = after(c.event);
        const std::string where = "event " + std::to_string(c.event) + " mode " + std::to_string(c.mode) +
                                  " choice " + std::to_string(c.choice);
        EXPECT_EQ(controller->state(), Xellib::Task::Idle) << where;
        switch (c.next) {
        case TControlScene::kStaffRoll:
            EXPECT_TRUE(is<TStaffRoll>(scene)) << where;
            break;
        case TControlScene::kResult:
            EXPECT_TRUE(is<TResultScene>(scene)) << where;
            break;
        case TControlScene::kMenu:
            EXPECT_TRUE(is<TMenuScene>(scene)) << where;
            break;
        case TControlScene::kStage:
            EXPECT_TRUE(is<TGameScene>(scene)) << where;
            break;
        case TControlScene::kTitle:
            EXPECT_TRUE(is<TTitleScene>(scene)) << where;
            break;
        default:
            ADD_FAILURE() << where;
        }
        ASSERT_NE(scene, nullptr) << where;
        EXPECT_EQ(scene->priority(), 16) << where;
    }
}

// A scene the net takes out over damaged data sends the controller back to a screen that plays, with a
// line: the title before the player has passed it, the menu after; when the menu is the scene in front
// (the one that failed), the title.
TEST_F(ControlSceneTest, ASceneTakenOutGoesBackToTheTitleOrTheMenu) {
    // Stands for the scene in front when its step meets the damage.
    struct Broken : CSceneTask {
        Broken() : CSceneTask(nullptr, TControlScene::kResultEnded) {}
        std::int32_t update() override { throw std::out_of_range("invalid unordered_map<K, T> key"); }
    };
    struct Case {
        std::vector<std::int32_t> events; // the return events that bring the scene in front
        const char* back;
    };
    const Case cases[] = {
        {{}, "title"},                            // the boot notice, before the title
        {{TControlScene::kTitleEnded}, "title"},  // the menu itself
        {{TControlScene::kLicenseEnded}, "menu"}, // any other scene once the title was passed
    };
    Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    for (const Case& c : cases) {
        for (const std::int32_t event : c.events) {
            ASSERT_NE(after(event), nullptr) << c.back;
        }
        // Only the broken scene runs: the ones the events brought are not run here.
        for (Xellib::Task* t = controller->firstChild(); t != nullptr; t = t->nextSibling()) {
            t->setState(Xellib::Task::Finished);
        }
        parent.reapTree();
        controller->appendChild(new Broken);
        parent.updateTree(); // its first
        Xellib::Task* last = lastScene();
        ::testing::internal::CaptureStdout();
        parent.updateTree();
        const std::string lines = ::testing::internal::GetCapturedStdout();
        Xellib::Task* created = lastScene();
        ASSERT_NE(created, last) << c.back;
        EXPECT_NE(lines.find("taken out: invalid unordered_map<K, T> key"), std::string::npos) << lines;
        EXPECT_NE(lines.find(std::string("the scene was taken out; back to the ") + c.back),
                  std::string::npos)
            << lines;
        EXPECT_TRUE(std::string(c.back) == "title" ? is<TTitleScene>(created) : is<TMenuScene>(created))
            << c.back;
        EXPECT_EQ(controller->state(), Xellib::Task::Idle);
        created->setState(Xellib::Task::Finished);
    }
}

TEST_F(ControlSceneTest, TheMenusQuitEndsTheControllerAndTellsItsParent) {
    EXPECT_EQ(after(1), nullptr);
    EXPECT_EQ(controller->state(), Xellib::Task::Finished);
    EXPECT_EQ(parent.events, (std::vector<std::int32_t>{0}));
}

TEST_F(ControlSceneTest, TheStaffRollMovieFollowsTheVoiceAndForChineseTheTextLanguage) {
    struct Case {
        std::int32_t voice;
        std::int32_t text;
        const char* movie;
    };
    const Case cases[] = {{0, 3, "StaffRoll"},    {2, 3, "CH_StaffRoll"}, {2, 2, "TW_StaffRoll"},
                          {3, 3, "KO_StaffRoll"}, {3, 1, "KO_StaffRoll"}, {1, 0, "EN_StaffRoll"},
                          {4, 0, "EN_StaffRoll"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(TControlScene::StaffRollMovie(c.voice, c.text), c.movie) << c.voice << " " << c.text;
    }
    game.gameMode = 1;
    game.SetVar("MissionSuccess", 1);
    game.currentChapter = 24;
    game.StoryStartKind() = 0;
    game.voiceLanguageIndex = 3;
    auto* roll = dynamic_cast<TStaffRoll*>(after(10));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->Info().path, "GameData/Movie_localize/KO_StaffRoll.usm");
}

TEST_F(ControlSceneTest, AfterTheStaffRollTheStoryAchievementsUnlockBeforeTheResult) {
    Store::reset();
    NetworkSub::ResetForTesting();
    std::vector<std::string> names;
    for (const NetworkSub::AchievementRow& row : NetworkSub::kAchievements) {
        names.emplace_back(row.apiName);
    }
    Store::setAchievements(names);
    NetworkSub::Initialize();
    SteamAPI_RunCallbacks();
    const char* byDifficulty[] = {nullptr, nullptr, "ClearHard", "ClearViolent", "ClearBerserk"};
    for (std::int32_t difficulty = 0; difficulty <= 4; ++difficulty) {
        game.difficulty = difficulty;
        EXPECT_TRUE(is<TResultScene>(after(15)));
        EXPECT_TRUE(Store::isAchieved("ClearAllStory"));
        for (std::int32_t other = 2; other <= 4; ++other) {
            EXPECT_EQ(Store::isAchieved(byDifficulty[other]), other <= difficulty && difficulty >= 2)
                << difficulty << " " << other;
        }
    }
    SteamAPI_Shutdown();
    NetworkSub::ResetForTesting();
    Store::reset();
}

} // namespace
