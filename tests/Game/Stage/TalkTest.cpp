/*
 * Checks the talk task: talks come by name from a talk pack, requests arrive as events on the
 * game's boot hub, and each line plays as a voice on the talk track while the HUD's talk window
 * shows it. The playback tests build a small pack, start the task under a root task and move
 * tasks, audio components, window and simulated sound forward together, frame by frame, collecting
 * the lines that appear. Reading of damaged or missing packs is tested by constructing the task
 * alone and counting its log lines. The last test runs the booted game, where the play task makes
 * and controls the talk.
 */
#include "Game/Stage/Talk.h"

#include "Game/Context/GameCom.h"
#include "Game/Stage/GamePause.h"
#include "Menu/PauseUiCtrl.h"
#include "Platform/Sound/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/System/WorldManager.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "SampleGame/Writers/TalkPackWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/TalkWinUi.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "Xellib/Source/System/TimerDeltaTime.h"
#include "tests/Game/Stage/StageFixture.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/RecordingTask.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Line = TestSupport::TalkPackWriter::Line;

// The time step of a frame, at namespace scope because the timer source is a lambda without
// captures. 1 is a running frame; 0 is what a window without focus gives.
float g_step = 1.0f;

// Captures what the process's debug log writes to the standard output.
class LogCapture {
public:
    // rdbuf() installs the new buffer and returns the previous one in a single call. This needs
    // _text to be constructed already, so _text must stay declared before _old.
    LogCapture() : _old(std::cout.rdbuf(_text.rdbuf())) {
        Xellib::DebugLog::getInstance().setChannels(Xellib::DebugLog::kChannelError);
    }
    // Runs before _text is destroyed, so the standard output is never left writing to a dead
    // buffer.
    ~LogCapture() { std::cout.rdbuf(_old); }
    // Counts the lines that contain the word, not its occurrences, so a message that repeats the
    // word still counts once.
    int lines(const std::string& word) const {
        std::istringstream in(_text.str());
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            count += line.find(word) != std::string::npos ? 1 : 0;
        }
        return count;
    }

private:
    std::ostringstream _text;
    std::streambuf* _old;
};

// Voices of 0.1 s ("vo_*"), one that lasts for ever, the talk track and the stage's interval variable.
class TalkTest : public testing::Test {
protected:
    void SetUp() override {
        // A test may have left another step behind, as the focus case does while it runs.
        g_step = 1.0f;
        setTimerDeltaTimeSourceForTesting([] { return g_step; });
        TestSupport::ScriptVariablePackWriter variables;
        // Added to each line's own time; 0.25 s is 15 frames at 60 a second.
        variables.region("tmp_var").f32("TalkIntervalSec", 0.25f);
        ASSERT_TRUE(variables.bind(game, variableCatalog));
        // The task listens on the game's boot hub, so this must be set before start() makes the
        // task.
        game.bootHub = &hub;
        // The third value of a Line is an index into these speakers: 0 is pl00, 1 is bs01.
        pack.speaker("pl00").speaker("bs01");
    }
    void TearDown() override {
        root.destroyChildren();
        setTimerDeltaTimeSourceForTesting(nullptr);
    }

    // Loads the pack as the stage's "Game" catalogue and starts the talk task under the root.
    void start() {
        // The task reads the pack in its constructor, so the pack must have finished loading
        // before the task is made.
        loadPack(pack.build());
        talk = new TTalk(&game, &gameCatalog);
        root.appendChild(talk);
        frame();
    }
    void loadPack(const std::vector<std::uint8_t>& bytes) {
        TestSupport::writeBytes("GameData/talk_pack.cat", bytes);
        gameCatalog.Initialize(0x100000);
        gameCatalog.Request("talk_pack", "cat", "talk_pack.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(gameCatalog));
    }
    void send(const char* name, const char* data = nullptr) {
        // Send takes a plain void pointer, hence the cast. Without data the event carries null,
        // which one test uses as a missing name.
        hub.Send(CHashWrap(name), const_cast<char*>(data));
    }
    // One frame: the task tree, the engine's components (voices end there), the window, and 1/60 s of
    // sound. Every window opening is recorded with its line.
    void frame() {
        // The task tree runs before the components, so a voice that ends in this frame's component
        // update is noticed by the talk task in the next frame.
        root.updateTree();
        root.reapTree();
        audio.manager.update(g_step);
        audio.manager.deleteQueued();
        window.Update(g_step);
        // Scaled by the step, so with a step of 0 the voices stand still too.
        SoundKit::Testing::advance(g_step / 60.0);
        // Each line opens the window with its own key; a closed window forgets the last one.
        if (!window.shown) {
            lastKey.clear();
        }
        const std::string key = window.textKey.c_str();
        // A key is recorded in the first frame it is seen, not in each frame it stays. The same
        // key twice in a row counts again only if the window was closed in between.
        if (window.shown && key != lastKey && !key.empty()) {
            lastKey = key;
            shown.push_back(key);
        }
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    bool runUntil(const std::function<bool()>& done, int limit = 4000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            frame();
        }
        return done();
    }
    // Concerns the talk's line state, which is separate from the task's own state() that some
    // tests also check.
    bool idle() const { return talk->GetLineState() == TTalk::kIdle; }

    TestSupport::TempDir dir{true};
    // 0.1 s is 6 frames of sound; the endless voice would last six million, so no test sees it end
    // by itself.
    TestSupport::EngineAudioEnvironment audio{
        {{"vo_a", 0.1}, {"vo_b", 0.1}, {"vo_c", 0.1}, {"vo_d", 0.1}, {"vo_endless", 100000.0}}};
    CFileCatalog variableCatalog;
    CFileCatalog gameCatalog;
    CGameCom game;
    CEvent hub;
    // The HUD's talk window, as the talk task finds it.
    CActUiCtrl hud{&game};
    // Members are initialised in the order of declaration, so hud, and game before it, must stay
    // above this line. Init() comes before the window is asked for.
    CTalkWinUi& window = *[this] {
        hud.Init();
        return hud.GetTalkWinUi();
    }();
    TestSupport::TalkPackWriter pack;
    TestSupport::RecordingTask root;
    TTalk* talk = nullptr;
    std::vector<std::string> shown;
    std::string lastKey;
};

TEST_F(TalkTest, ALineSpeaksOnTheTalkTrackAndShowsInTheWindowUntilItsTimeHasPassed) {
    pack.talk("hello", {{"vo_a", 0.5f, 1}, {"vo_b", 0.0f, 0}});
    start();
    ASSERT_TRUE(idle());
    send("StartTalk", "hello");
    ASSERT_TRUE(runUntil([&] { return talk->GetVoice() != nullptr; }));
    EXPECT_EQ(audio.playingOn(TTalk::kTalkTrack), "vo_a");
    XelEngine::Component::ComponentBase* voice = audio.manager.findUniqueName("TalkAudioComponent");
    ASSERT_EQ(voice, talk->GetVoice());
    EXPECT_STREQ(voice->getUserName(), "vo_a_talk");
    EXPECT_TRUE(window.shown);
    EXPECT_STREQ(window.textKey.c_str(), "vo_a");
    EXPECT_TRUE(window.speaker == "bs01");
    EXPECT_FALSE(window.replay);
    EXPECT_GT(window.displayTime, 1e38f) << "the window stays until the talk closes it";

    // The line stays (0.5 s + "TalkIntervalSec" 0.25 s) x 60 frames after its voice ended.
    ASSERT_TRUE(runUntil([&] { return talk->GetVoice() == nullptr; }));
    int frames = 0;
    // Counts from the frame in which the voice is gone to the one that records the second line;
    // 200 only bounds the loop should that line never come.
    while (shown.size() < 2 && frames < 200) {
        frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 45, 2);
    EXPECT_EQ(shown, (std::vector<std::string>{"vo_a", "vo_b"}));
    EXPECT_TRUE(window.speaker == "pl00");

    ASSERT_TRUE(runUntil([&] { return idle(); }));
    EXPECT_FALSE(window.shown) << "closed after the last line";
    EXPECT_EQ(talk->GetLineIndex(), 0);
}

TEST_F(TalkTest, QueuedTalksRunByPriorityThenInRequestOrderAndEmptyTalksOpenNoWindow) {
    // The number after the lines is the priority, and a higher one goes first. While "first"
    // speaks, the queue sorts to high (5), empty (3), low1 (1), low2 (1); the last two keep the
    // order of their requests. The windows therefore show vo_a, vo_d, vo_b, vo_c.
    pack.talk("first", {{"vo_a", 0.0f}})
        .talk("empty", {}, 3)
        .talk("low1", {{"vo_b", 0.0f}}, 1)
        .talk("low2", {{"vo_c", 0.0f}}, 1)
        .talk("high", {{"vo_d", 0.0f}}, 5);
    start();
    send("StartTalk", "first");
    for (const char* name : {"low1", "empty", "low2", "high"}) {
        send("StartTalk", name);
    }
    // Five talks were asked for, but "first" found the task idle and was taken at once, so four
    // wait.
    EXPECT_EQ(talk->GetQueue().size(), 4u);
    ASSERT_TRUE(runUntil([&] { return idle() && talk->GetQueue().empty(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"vo_a", "vo_d", "vo_b", "vo_c"})) << "the empty talk went on";

    // An empty talk alone goes straight through closing to idle.
    shown.clear();
    send("StartTalk", "empty");
    EXPECT_FALSE(idle());
    ASSERT_TRUE(runUntil([&] { return idle(); }, 20));
    EXPECT_TRUE(shown.empty());
}

TEST_F(TalkTest, UnknownNamesAreIgnoredIdleOrBusy) {
    pack.talk("hello", {{"vo_endless", 0.0f}});
    start();
    send("StartTalk", "nobody");
    send("StartTalk", nullptr);
    frame();
    EXPECT_TRUE(idle());
    // An ignored request must not wake the task either: it stays asleep as well as without a line.
    EXPECT_EQ(talk->state(), Xellib::Task::Idle);
    send("StartTalk", "hello");
    frame();
    // A busy task must drop an unknown name at once instead of queueing it, and the talk under way
    // must go on.
    send("StartTalk", "nobody");
    EXPECT_TRUE(talk->GetQueue().empty());
    EXPECT_EQ(talk->GetCurrentTalk(), talk->FindTalk(Xellib::hashName("hello")));
}

TEST_F(TalkTest, ARandomTalkPlaysExactlyOneLineChosenAnewEachTime) {
    pack.talk("random", {{"vo_a", 0.0f}, {"vo_b", 0.0f}, {"vo_c", 0.0f}}, 0, true);
    start();
    std::set<std::string> chosen;
    for (int run = 0; run < 30; ++run) {
        // Emptied for each run, so that the size below counts this run's lines. A repeat of the
        // previous choice is still recorded, because the window closes between runs.
        shown.clear();
        send("StartTalk", "random");
        ASSERT_TRUE(runUntil([&] { return idle(); }));
        ASSERT_EQ(shown.size(), 1u) << run;
        chosen.insert(shown.front());
    }
    // If the three lines are equally likely, 30 equal choices have a chance of 3 x (1/3)^30, about
    // 1.5 in 10^14, so a failure here is not bad luck.
    EXPECT_GT(chosen.size(), 1u);
}

TEST_F(TalkTest, AVoiceThatNeverEndsIsCutAfter1800Frames) {
    pack.talk("long", {{"vo_endless", 0.0f}});
    start();
    send("StartTalk", "long");
    ASSERT_TRUE(runUntil([&] { return talk->GetVoice() != nullptr; }));
    int frames = 0;
    // Each pass is one frame with a step of 1, so the count is the voice's running time: 1800
    // frames, or 30 s. The 3000 only bounds the loop should the cut not come.
    while (talk->GetVoice() != nullptr && frames < 3000) {
        frame();
        ++frames;
    }
    EXPECT_EQ(frames, 1800);
    EXPECT_EQ(audio.playingOn(TTalk::kTalkTrack), "");
    EXPECT_EQ(audio.manager.findUniqueName("TalkAudioComponent"), nullptr);
}

TEST_F(TalkTest, NothingAdvancesWhileTheWorldIsPausedOrTheWindowHasNoFocus) {
    pack.talk("long", {{"vo_endless", 0.0f}});
    start();
    send("StartTalk", "long");
    ASSERT_TRUE(runUntil([&] { return talk->GetVoice() != nullptr; }));
    // Each case stops the talk in one way only: the first pauses the world while time goes on, the
    // second leaves the world running with a step of 0.
    const struct {
        const char* what;
        bool worldPause;
        float step;
    } cases[] = {{"world paused", true, 1.0f}, {"no focus", false, 0.0f}};
    for (const auto& stop : cases) {
        XelEngine::WorldManager::getInstance()->setPause(stop.worldPause);
        g_step = stop.step;
        // 2500 is more than the 1800 frames after which a voice is cut, so if stopped frames
        // counted, the voice would be gone by the checks below.
        for (int i = 0; i < 2500; ++i) {
            frame();
        }
        EXPECT_EQ(talk->GetLineState(), TTalk::kLinePlaying) << stop.what;
        EXPECT_NE(talk->GetVoice(), nullptr) << stop.what;
        XelEngine::WorldManager::getInstance()->setPause(false);
        g_step = 1.0f;
    }
    // A limit of 1900 leaves room for the whole 1800-frame cut and the closing after it: the 5000
    // stopped frames have used up none of it.
    ASSERT_TRUE(runUntil([&] { return idle(); }, 1900)) << "the cut still comes after 1800 running frames";
}

TEST_F(TalkTest, PauseStopResumeAndShutdownAct) {
    pack.talk("hello", {{"vo_endless", 0.0f}});
    start();
    send("StartTalk", "hello");
    ASSERT_TRUE(runUntil([&] { return talk->GetVoice() != nullptr; }));

    send("PauseTalk");
    frame();
    EXPECT_EQ(talk->state(), Xellib::Task::Idle);
    // Looks up the newest playback on the talk track at each call, so the result shows the state
    // of that moment. The list is not empty, because the voice has already started.
    const auto playback = [&] {
        const auto ids = SoundKit::Testing::playbacksOf(
            XelEngine::getAudioRoot()->getDevice()->tracks().at(TTalk::kTalkTrack)->native_handle());
        return SoundKit::Testing::playback(ids.back());
    };
    EXPECT_TRUE(playback().paused);
    send("ResumeTalk");
    frame();
    EXPECT_EQ(talk->state(), Xellib::Task::Running);
    EXPECT_FALSE(playback().paused);

    send("StopTalk");
    frame();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(window.talking) << "closed";
    EXPECT_FALSE(window.shown);
    EXPECT_EQ(audio.playingOn(TTalk::kTalkTrack), "");
    EXPECT_EQ(talk->state(), Xellib::Task::Idle);

    // Idle, resuming only resumes the track: the finished talk does not come back.
    send("ResumeTalk");
    frames(5);
    EXPECT_TRUE(idle());
    EXPECT_EQ(talk->state(), Xellib::Task::Idle);

    send("StartTalk", "hello");
    ASSERT_TRUE(runUntil([&] { return audio.playingOn(TTalk::kTalkTrack) == "vo_endless"; }));
    // No frame follows: unlike the stop above, which is given a frame to act, the shutdown must
    // have silenced the track and started the window's closing when it returns.
    talk->Shutdown();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(window.IsCurrentAnim("out"));
    EXPECT_EQ(audio.playingOn(TTalk::kTalkTrack), "");
}

TEST_F(TalkTest, ATalkAskedForWhileTheTaskFinishesStartsWithoutWaitingForAnother) {
    pack.talk("first", {{"vo_a", 0.0f}}).talk("second", {{"vo_b", 0.0f}});
    start();
    send("StartTalk", "first");
    // The condition is tested before each frame, so this stops in the first frame that ends in the
    // finishing state, and the request below arrives in that short time.
    ASSERT_TRUE(runUntil([&] { return talk->GetLineState() == TTalk::kFinishing; }));
    send("StartTalk", "second");
    EXPECT_EQ(talk->GetQueue().size(), 1u) << "busy: queued";
    ASSERT_TRUE(runUntil([&] { return idle() && talk->GetQueue().empty(); }));
    EXPECT_EQ(shown, (std::vector<std::string>{"vo_a", "vo_b"}));
}

// A talk pack is data: whatever it says, nothing is read outside its entries.
TEST_F(TalkTest, DamagedTalksAndLinesAreSkippedWithOneLogLineEach) {
    // Fills the name with 32 characters and leaves no room for an ending zero.
    const std::string unended(32, 'x');
    // Only speakers 0 and 1 exist, so "mixed" has two lines with a bad speaker (2 and -1), one
    // with an unended name and one good line. The three records after it point before the list,
    // point past its five lines, and claim far too many lines.
    pack.talk("good", {{"vo_a", 1.0f, 1}})
        .talk("mixed", {{"vo_a", 1.0f, 2}, {"vo_b", 1.0f, -1}, {unended, 1.0f, 0}, {"vo_c", 1.0f, 0}})
        .record(Xellib::hashName("negative"), 1, 0, false, -40)
        .record(Xellib::hashName("past"), 2, 0, false, 40 * 5)
        .record(Xellib::hashName("huge"), 0xFFFFFFFFu, 0, false, 0)
        .terminated(false);
    std::vector<std::uint8_t> head = pack.head();
    head.resize(head.size() + 8, 0xAB); // half a record past the last one
    TestSupport::DataPackWriter damaged;
    damaged.add("head", "bin", head).add("info", "bin", pack.info()).add("list", "bin", pack.list());
    loadPack(damaged.build());
    // Made after the pack has loaded, so that it captures what the task's constructor writes and
    // not the loading.
    LogCapture log;
    TTalk task(&game, &gameCatalog);
    // Three bad lines in "mixed" and three bad records make six; the half record at the end adds
    // no line of its own.
    EXPECT_EQ(log.lines("talk_pack"), 6);
    EXPECT_EQ(task.GetTalkCount(), 2u);
    const TTalk::TalkHead* mixed = task.FindTalk(Xellib::hashName("mixed"));
    ASSERT_NE(mixed, nullptr);
    ASSERT_EQ(mixed->lineCount, 1u);
    EXPECT_EQ(task.GetLine(*mixed, 0).name, "vo_c");
    EXPECT_EQ(task.GetLine(*mixed, 0).speaker, "pl00");
    const TTalk::TalkHead* good = task.FindTalk(Xellib::hashName("good"));
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(task.GetLine(*good, 0).speaker, "bs01");
}

TEST_F(TalkTest, AMissingPackOrEntryLeavesNoTalksAndOneLogLine) {
    TestSupport::DataPackWriter noList;
    // Head and info are there but the list is missing, so the pack loads as a file and fails only
    // when the task looks for its entries.
    noList.add("head", "bin", pack.head()).add("info", "bin", pack.info());
    loadPack(noList.build());
    CFileCatalog empty;
    const struct {
        const char* what;
        const CFileCatalog* resources;
    } cases[] = {{"no \"list\"", &gameCatalog}, {"never requested", &empty}, {"no resource set", nullptr}};
    for (const auto& missing : cases) {
        // A new capture for each case, so that each count starts at zero.
        LogCapture log;
        TTalk task(&game, missing.resources);
        EXPECT_EQ(log.lines("talk_pack"), 1) << missing.what;
        EXPECT_EQ(task.GetTalkCount(), 0u) << missing.what;
    }
}

} // namespace

namespace {

// Uses the booted game instead of the hand-built HUD and sound above, to check the calls that the
// play task makes on the talk.
class TalkInStageTest : public StageTest::StageFixture {};

TEST_F(TalkInStageTest, ThePlayTaskMakesTheTalkOverItsCatalogueAndPausesResumesAndShutsItDown) {
    TestSupport::TalkPackWriter pack;
    pack.speaker("pl00").talk("stage_talk", {{"vo_stage", 30.0f}});
    // Set before play(), which boots the game and writes the data tree to disk; later changes
    // would not be in the files.
    tree.talkPack = pack.build();
    tree.useTalkSystem = 1;
    ASSERT_NE(play(), nullptr);
    TTalk* talk = action()->GetTalk();
    ASSERT_NE(talk, nullptr);
    EXPECT_EQ(talk->GetTalkCount(), 1u);
    game().bootHub->Send(CHashWrap("StartTalk"), const_cast<char*>("stage_talk"));
    // The line's own 30 s are 1800 frames, while the waits from here on allow about 120 in all, so
    // the line does not run out by itself and a change of state comes from the game.
    ASSERT_TRUE(runUntil([&] { return talk->GetLineState() == TTalk::kLinePlaying; }, 50));

    game().SetVar("NowActionPlayTime", 1);
    action()->postEvent(2);
    // The pause is a child task of the play task and takes some frames to reach its menu; until
    // then the search may give null or a pause in an earlier state.
    ASSERT_TRUE(runUntil(
        [&] {
            const auto* pause = StageTest::findChild<TGamePause>(action());
            return pause != nullptr && pause->GetPauseState() == TGamePause::kMenu;
        },
        50));
    EXPECT_EQ(talk->state(), Xellib::Task::Idle) << "paused with the game";
    // Closing the menu is all the test does; the resume must follow from the game. The line state
    // checked afterwards shows that the same line goes on.
    CPauseUiCtrl::GetInstance()->Close();
    ASSERT_TRUE(runUntil([&] { return talk->state() == Xellib::Task::Running; }, 20)) << "resumed";
    EXPECT_EQ(talk->GetLineState(), TTalk::kLinePlaying);

    // Moving on to another area ends the talk at once.
    game().SetVar("Trigger", 4);
    ASSERT_TRUE(runUntil([&] { return talk->GetLineState() == TTalk::kIdle; }, 20));
}

} // namespace
