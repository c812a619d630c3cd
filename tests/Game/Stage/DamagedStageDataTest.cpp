// A booted stage over data that lacks what one screen or widget needs: the pause menu and the chapter
// widgets meet it as the player plays, the damaged piece is logged and taken out, and the stage goes on.
#include "Game/Main/InputScript.h"
#include "Game/Player/PlayerController.h"
#include "Game/Stage/GamePause.h"
#include "Menu/PauseUiCtrl.h"
#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/MenuScriptWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/StageInfoUi.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "tests/Game/Stage/FightingStageFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using StageTest::findChild;

constexpr const char* kMissingKey = "invalid unordered_map<K, T> key";

// Flow command set indices.
constexpr int kSave = 49;
constexpr int kCallClearEffect = 67;
constexpr int kRequestChapterName = 72;

// The story's flow: entry 0 counts "StageFrames"; step 1 saves the checkpoint (which sets play going),
// runs the commands given and goes to step 2, which does nothing.
std::vector<std::uint8_t> storyFlow(const std::vector<int>& commands = {}) {
    using W = TestSupport::FlowCodeWriter;
    W code(3);
    code.entry(0).add(W::kI32, "StageFrames", 1).end();
    code.entry(1).command(kSave, {0});
    for (int command : commands) {
        code.command(command, {0});
    }
    code.mov(W::kI32, "FlowStep", 2).end();
    code.entry(2).end();
    return code.build();
}

template <typename Body> std::string errorLines(Body&& body) {
    testing::internal::CaptureStdout();
    body();
    return testing::internal::GetCapturedStdout();
}

class DamagedStageData : public StageTest::FightingStage {
protected:
    void SetUp() override {
        FightingStage::SetUp();
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    }

    // Plays an input script (InputScript's rows) for its frames and a few more.
    void playInput(const std::string& script) {
        ScriptedPad pad(InputScript::parse(script));
        while (!pad.finished()) {
            scriptFrame(pad);
        }
        for (int i = 0; i < 10; ++i) {
            engineFrame();
        }
    }
    TGamePause* pause() { return action() != nullptr ? findChild<TGamePause>(action()) : nullptr; }
    // The pause button, then frames until the pause's grid takes input.
    bool openPause() {
        playInput("0 Pad_Start\n2 -\n");
        return engineUntil(
            [&] {
                const TGamePause* task = pause();
                const CPauseUiCtrl* screen = CPauseUiCtrl::GetInstance();
                return task != nullptr && task->GetPauseState() == TGamePause::kMenu && screen != nullptr &&
                       screen->menuList.GetState() == CPauseMenuList::kActive;
            },
            120);
    }
    bool worldPaused() const { return XelEngine::WorldManager::getInstance()->params()->paused != 0; }
    // Play has gone on: no pause, the world running, the flow counting frames.
    void expectPlayGoesOn() {
        ASSERT_TRUE(engineUntil([&] { return pause() == nullptr && !worldPaused(); }, 60)) << "resumed";
        const std::int32_t before = game().GetVar("StageFrames");
        for (int i = 0; i < 30; ++i) {
            engineFrame();
        }
        EXPECT_GT(game().GetVar("StageFrames"), before);
    }
};

// What the pause meets in the data, and the player's input once its grid takes input.
struct PauseDamage {
    const char* what;
    std::vector<std::string> undeclared;
    bool ruleOnMissingElement;
    const char* input;
    // The grid itself is whole: a second pause opens and closes as usual.
    bool pausesAgain;

    friend void PrintTo(const PauseDamage& damage, std::ostream* out) { *out << damage.what; }
};

class DamagedPause : public DamagedStageData, public testing::WithParamInterface<PauseDamage> {};

// The grid's decide writes "ActivePauseMenuIdx", the skill list reads "OpenAction03" and "OpenAction04",
// and a menu-script rule may name an element the screen lacks: each throws out of the pause task, which
// is taken out as a resume with one line, and play goes on.
TEST_P(DamagedPause, TheTakenOutPauseResumesThePlay) {
    const PauseDamage& damage = GetParam();
    tree.moreVariables = [](TestSupport::ScriptVariablePackWriter& pack) {
        pack.region("tmp_var").i32("ActivePauseMenuIdx", 0).i32("CharacterCursor", 0);
        pack.region("sys_flag").flag("OpenAction03", 1).flag("OpenAction04", 1);
    };
    tree.boot.undeclared = damage.undeclared;
    tree.storyCode = storyFlow();
    if (damage.ruleOnMissingElement) {
        using M = TestSupport::MenuScriptWriter;
        tree.boot.uiResources.push_back(
            {"menu_script", "Pause",
             M().rule("Always", {}, 7, {M::Text("no_such_element"), M::Int(0), M::Int(1)}).build()});
    }
    ASSERT_NE(fight(), nullptr);
    ASSERT_TRUE(engineUntil([&] {
        return action()->GetPlayerController()->controlActive != 0 && game().GetVar("NowActionPlayTime") > 0;
    })) << "the heroine takes the player's control and the play clock runs";
    const std::string log = errorLines([&] {
        playInput("0 Pad_Start\n2 -\n50 -\n");
        playInput(damage.input);
        expectPlayGoesOn();
    });
    EXPECT_NE(log.find(std::string("task TGamePause (screen \"Pause\") taken out: ") + kMissingKey),
              std::string::npos)
        << log;
    EXPECT_FALSE(CPauseUiCtrl::GetInstance()->IsOpen());
    if (damage.pausesAgain) {
        ASSERT_TRUE(openPause()) << "the pause opens again";
        playInput("0 Pad_Start\n2 -\n");
        expectPlayGoesOn();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPause,
    testing::Values(PauseDamage{"the grid's decide writes an undeclared variable",
                                {"ActivePauseMenuIdx"},
                                false,
                                "0 Pad_R_Down\n2 -\n",
                                false},
                    PauseDamage{"the skill list reads undeclared switches",
                                {"OpenAction03", "OpenAction04"},
                                false,
                                "0 Pad_L_Right\n2 -\n10 Pad_L_Right\n12 -\n20 Pad_R_Down\n22 -\n",
                                true},
                    PauseDamage{
                        "a menu-script rule names an element the screen lacks", {}, true, "0 -\n", false}));

// A story chapter played at the hard level, whose flow index lacks the chapter's level-0 entry that
// the chapter widgets describe it by: the flow's chapter name and clear logo show an empty entry with a
// log line each, and the stage plays on.
TEST_F(DamagedStageData, TheChapterWidgetsShowAChapterTheyCannotDescribeAsAnEmptyEntry) {
    tree.storyCode = storyFlow({kRequestChapterName, kCallClearEffect});
    tree.moreStoryScripts = {"cp01_lv02spt"};
    tree.leftOutOfFlowIndex = {"cp01_lv00spt"};
    beforeStage = [this] {
        game().difficulty = 3;
        game().SetChapterScript(1, 3);
    };
    std::string log;
    TGameScene* scene = nullptr;
    log = errorLines([&] {
        scene = fight();
        engineUntil([&] { return game().GetVar("FlowStep") == 2; });
        for (int i = 0; i < 10; ++i) {
            engineFrame();
        }
    });
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(game().GetFlowScriptName().GetString(), "cp01_lv02spt");
    const std::string line = std::string("stage 0 of game mode 1 shown as an empty entry: ") + kMissingKey;
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << "the name and the clear logo each log it";

    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    ASSERT_NE(hud, nullptr);
    const auto* name = dynamic_cast<const ChapterNameUI*>(hud->GetWidget(97));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(game().chapterNameState, 2) << "the chapter name opened";
    EXPECT_EQ(name->chapter.scriptHash, 0u);
    EXPECT_EQ(name->chapter.titleText, nullptr);
    EXPECT_STREQ(name->chapter.idText, "");
    const CChapterClearUi* clear = hud->GetChapterClearUi();
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->chapter.stageId, 0);
    EXPECT_EQ(clear->chapter.scriptHash, 0u);

    const std::int32_t before = game().GetVar("StageFrames");
    for (int i = 0; i < 30; ++i) {
        engineFrame();
    }
    EXPECT_GT(game().GetVar("StageFrames"), before);
    EXPECT_TRUE(engineUntil([&] { return clear->playing == 0; })) << "the logo plays to its end";
    EXPECT_EQ(stageScene(), scene);
}

} // namespace
