/*
 * Runs the flow's presentation commands (music, fades, talk, cutscenes, saving, achievements, HUD
 * notices) as encoded blocks and checks what they leave behind. The fixture's run method encodes
 * the steps, closes them with an end and hands them to the processor, whose command set acts on
 * one shared game context. Effects show up as script variables and flags, as fields of the
 * context, or as events on the application and boot hubs, which the fixture logs in order. A
 * derived fixture adds an audio environment and a system sound player for the music commands.
 */
#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Boot/InstallGameServices.h"
#include "Game/Context/GameCom.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Script/FlowSet.h"
#include "Game/Script/Processor.h"
#include "Platform/Sound/Testing.h"
#include "Platform/Store/Testing.h"
#include "Runtime/Private/Audio/AppAudioSetup.h"
#include "Runtime/Private/Obj/AudioRootObject.h"
#include "SampleGame/Writers/ByteWriter.h"
#include "SampleGame/Writers/FilesAdfWriter.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/FlowIndexWriter.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "SampleGame/Writers/ScriptVariableWriter.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/ChapterClearUi.h"
#include "Ui/Action/InfoUi.h"
#include "Xellib/Source/Audio/AudioDevice.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"
#include "tests/Common/TextPackFolder.h"
#include "tests/Game/Placement/PlacementStage.h"
#include "tests/support/EngineAudioEnvironment.h"
#include "tests/support/StoreAchievements.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using TestSupport::FlowCodeWriter;
using Arg = FlowCodeWriter::Arg;

namespace {

// Each value is the command's position in the set counted from 0, which is what the code writer
// expects here.
enum Command : int {
    kCallIntention = 22,
    kCallIndicator = 25,
    kOutIndicator = 26,
    kControlRemainTimeUi = 30,
    kPlayBgm = 35,
    kStopBgm = 36,
    kPauseBgm = 37,
    kResumeBgm = 38,
    kPlayRealTimeDemo = 39,
    kCallTutorial = 40,
    kCallFade = 42,
    kSendMail = 46,
    kSave = 49,
    kTalk = 51,
    kSetClearFlow = 62,
    kOpenAction = 63,
    kCallClearEffect = 67,
    kEndOfStage = 69,
    kPlayBgm2 = 70,
    kUnlockAchieve = 71,
    kRequestChapterName = 72,
    kDeleteFileResource = 73,
    kSendEvent = 74,
};

// One command with its arguments.
struct Step {
    int command;
    std::vector<Arg> args;
};

// A stage's game context over its declared variables with its two hubs, the flow's command set and a
// processor that runs commands; records the events the hubs carry.
class PresentationFlow : public ::testing::Test {
protected:
    // The variables have to be declared and bound before a command runs, because the commands look
    // them up by name. The hubs are attached to the context here too, so that commands reach the
    // logging handlers bound below.
    void SetUp() override {
        TestSupport::ScriptVariablePackWriter pack;
        pack.region("play_var")
            .i32("FlowStep", 0)
            .i32("StoryChapter", 0)
            .i32("StoryFlowIndex", 0)
            .i32("StoryRestartEvent", 0)
            .i32("StoryArea", 0)
            .i32("BeatNum", 0)
            .i32("TotalKillEnemy", 0);
        pack.region("sys_var").i32("RecordKillEnemyMax", 99999);
        pack.region("play_flag").flag("ContinueGame", 0).flag("OpenShopItem01", 0);
        pack.region("tmp_var")
            .i32("MissionSuccess", 0)
            .i32("ClearSceneFlow", 0)
            .i32("TutorialEvent", 0)
            .flag("EnableLimitTime", 0)
            .flag("EnableMail", 0)
            .flag("IsDestinationUi", 0)
            .f32("DestinationPosX", 0.0f)
            .f32("DestinationPosY", 0.0f)
            .f32("DestinationPosZ", 0.0f)
            .flag("DemoLoopFade", 0)
            .flag("StopDemoFlow", 0);
        ASSERT_TRUE(pack.bind(game, catalog));
        game.eventObject = &appHub;
        game.bootHub = &bootHub;
        for (const char* name :
             {"SaveCheckPoint", "WriteSaveData", "ClearActionGame", "StartDemo", "Custom"}) {
            record(appHub, name);
        }
        for (const char* name : {"ShutdownTalk", "ActionFadeIn", "ActionFadeOut"}) {
            record(bootHub, name);
        }
        // This handler logs the payload with the name, so a test sees which talk was asked for and
        // not just that one was.
        bootHub.Bind(CHashWrap("StartTalk"), [this](void* data) {
            sent.push_back(std::string("StartTalk ") + static_cast<const char*>(data));
            return false;
        });
        // The payload is a record of two texts; they are logged as one string, for example
        // "DeleteFileResource Enemy zk00_zmbman".
        bootHub.Bind(CHashWrap("DeleteFileResource"), [this](void* data) {
            const auto* record = static_cast<const FlowCommand::DeleteFileResourceRecord*>(data);
            sent.push_back(std::string("DeleteFileResource ") + record->catalogue + " " + record->file);
            return false;
        });
    }

    // All steps go into a single block and run in one pass, so a step can influence the ones
    // behind it, as the cutscene test needs.
    void run(const std::vector<Step>& steps) {
        FlowCodeWriter writer;
        for (const Step& step : steps) {
            writer.command(step.command, step.args);
        }
        const auto code = writer.end().build();
        ASSERT_TRUE(processor.run({code.data(), static_cast<std::uint32_t>(code.size())}, code.data()));
    }
    void run(int command, const std::vector<Arg>& args = {}) { run({Step{command, args}}); }

    // A flow index whose second record is the context's flow script.
    void loadFlowIndex() {
        // The position of a record matters: cp02_lv00spt is record 1 counted from 0, and that
        // number is what a story save stores as its chapter.
        TestSupport::FlowIndexWriter writer;
        writer.script("cp01_lv00spt", "stage01")
            .script("cp02_lv00spt", "stage02")
            .script("global_behavior", "global");
        TestSupport::writeBytes("GameData/flow_index.cat", writer.build());
        // The pack has to be requested and polled until loaded before LoadFlowIndex, which fails
        // when the catalogue does not hold it.
        catalog.Request("flow_index", "cat", "flow_index.cat", true);
        ASSERT_TRUE(TestSupport::pollUntilLoaded(catalog));
        ASSERT_TRUE(LoadFlowIndex(&flowIndex, catalog));
        game.SetFlowScriptName("cp02_lv00spt");
    }

    // Declaration order is also construction order: the directory exists before the catalogue and
    // goes after it, game refers into context, set takes the addresses of the clocks, and
    // processor comes last because it uses set, table, the variables and the logger.
    TestSupport::TempDir dir{true};
    CFileCatalog catalog;
    std::unique_ptr<CGameCom> context = std::make_unique<CGameCom>();
    CGameCom& game = *context;
    CEvent appHub;
    CEvent bootHub;
    CFlowIndex flowIndex;
    std::vector<std::string> sent;
    float stepTime = 0.0f;
    float stageTime = 0.0f;
    FlowSet set{&game, &stepTime, &stageTime};
    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::detail::dontworking_logger logger;
    lamia::processor processor{table.data(), set, &game.GetVariables(), &logger};

private:
    void record(CEvent& hub, const char* name) {
        hub.Bind(CHashWrap(name), [this, text = std::string(name)](void*) {
            sent.push_back(text);
            return false;
        });
    }
};

// The current point is the same in all cases: record 1, flow step 4, area 2. With a saved chapter
// of 1 nothing has moved, so only the checkpoint event is sent. With 0 the chapter differs and the
// save goes through. The first case also differs but has saveReady clear, which alone holds the
// write back. Mode 2 writes the save without touching the story point.
TEST_F(PresentationFlow, SaveStoresTheContinuePointOnlyWhenTheStoryPointMoved) {
    loadFlowIndex();
    struct Case {
        const char* what;
        std::int32_t mode;
        std::uint8_t saveReady;
        std::int32_t savedChapter; // the saved story point: this chapter, flow step 4, area 2
        bool saves;
        bool storyPoint;
    };
    const Case cases[] = {
        {"save-ready clear", 1, 0, 0, false, false},
        {"the saved story point", 1, 1, 1, false, false},
        {"another chapter", 1, 1, 0, true, true},
        {"a mission", 2, 1, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.gameMode = c.mode;
        game.saveReady = c.saveReady;
        game.SetVar("StoryChapter", c.savedChapter);
        game.SetVar("StoryFlowIndex", 4);
        game.SetVar("StoryArea", 2);
        game.SetVar("StoryRestartEvent", 0);
        game.SetVar("FlowStep", 4);
        game.currentArea = 2;
        // The continue values start out different from the 4, 7 and 2 a save has to store, so
        // finding those later proves they were written.
        game.continueFlowStep = 1;
        game.continueEvent = 0;
        game.continueArea = 0;
        game.SetVar("BeatNum", 12);
        game.SetVar("TotalKillEnemy", 100);
        game.SetFlag("ContinueGame", 0);
        // A fill of 0xEE makes an untouched checksum recognisable: it must survive when nothing is
        // saved and must give way to the computed value when something is.
        std::memset(game.GetSaveImage() + TestSupport::SaveImageWriter::kChecksum, 0xEE, 4);
        sent.clear();

        run(kSave, {7});

        // The image is copied after the run, so both branches below inspect the bytes as the
        // command left them.
        const std::vector<std::uint8_t> image(game.GetSaveImage(),
                                              game.GetSaveImage() + TestSupport::SaveImageWriter::kSize);
        if (!c.saves) {
            EXPECT_EQ(sent, std::vector<std::string>{"SaveCheckPoint"});
            EXPECT_EQ(game.GetVar("BeatNum"), 12);
            EXPECT_EQ(game.GetFlag("ContinueGame"), 0);
            EXPECT_EQ(game.continueEvent, 0);
            EXPECT_EQ(image[TestSupport::SaveImageWriter::kChecksum], 0xEE) << "no checksum written";
            continue;
        }
        // The order counts here: the checkpoint event comes before the request to write the save
        // data.
        EXPECT_EQ(sent, (std::vector<std::string>{"SaveCheckPoint", "WriteSaveData"}));
        EXPECT_EQ(game.continueFlowStep, 4);
        EXPECT_EQ(game.continueEvent, 7);
        EXPECT_EQ(game.continueArea, 2);
        // The kills of the run are moved, not copied: 100 + 12 = 112, and BeatNum returns to 0, so
        // a later save cannot add the same 12 again.
        EXPECT_EQ(game.GetVar("TotalKillEnemy"), 112);
        EXPECT_EQ(game.GetVar("BeatNum"), 0);
        EXPECT_EQ(game.GetFlag("ContinueGame"), 1);
        std::uint32_t stored = 0;
        std::memcpy(&stored, image.data() + TestSupport::SaveImageWriter::kChecksum, 4);
        EXPECT_EQ(stored, TestSupport::SaveImageWriter::checksumOf(image));
        if (c.storyPoint) {
            EXPECT_EQ(game.GetVar("StoryChapter"), 1) << "the record of the flow script";
            EXPECT_EQ(game.GetVar("StoryFlowIndex"), 4);
            EXPECT_EQ(game.GetVar("StoryRestartEvent"), 7);
            EXPECT_EQ(game.GetVar("StoryArea"), 2);
        } else {
            EXPECT_EQ(game.GetVar("StoryChapter"), 0) << "only the story mode keeps a story point";
            EXPECT_EQ(game.GetVar("StoryRestartEvent"), 0);
        }
    }
}

// No index is loaded, so the script has no record number to store and the chapter keeps its 5.
// Step 2 differs from the stored 0, which is enough for the story point to count as moved.
TEST_F(PresentationFlow, AStorySaveWithoutAFlowIndexKeepsTheChapterAndStoresTheRest) {
    game.saveReady = 1;
    game.SetVar("StoryChapter", 5);
    game.SetVar("FlowStep", 2);
    run(kSave, {3});
    EXPECT_EQ(game.GetVar("StoryChapter"), 5);
    EXPECT_EQ(game.GetVar("StoryFlowIndex"), 2);
    EXPECT_EQ(game.GetVar("StoryRestartEvent"), 3);
    EXPECT_EQ(game.GetFlag("ContinueGame"), 1);
}

TEST_F(PresentationFlow, AchievementsChapterNamesAndClearLogosFollowTheirTables) {
    TestSupport::StoreAchievements store;
    // Indices 0 and 13 reach the store, while -1 and 14, just outside them, are ignored. The
    // expected list also fixes the order of the calls: 0 comes before 13.
    for (const std::int32_t index : {14, -1, 0, 13}) {
        run(kUnlockAchieve, {index});
    }
    EXPECT_EQ(Platform::Store::Testing::setAchievementCalls(),
              (std::vector<std::string>{"ClearChapter1", "KillBerserkOruInStory"}));

    struct NameCase {
        std::int32_t state;
        std::int32_t again;
        std::int32_t after;
    };
    // A request turns state 0 into 1. State 2 survives an ordinary request and returns to 1 only
    // when the argument is 1; state 1 stays as it is.
    for (const NameCase c : {NameCase{0, 0, 1}, NameCase{2, 0, 2}, NameCase{2, 1, 1}, NameCase{1, 1, 1}}) {
        game.chapterNameState = c.state;
        run(kRequestChapterName, {c.again});
        EXPECT_EQ(game.chapterNameState, c.after) << c.state << " " << c.again;
    }

    // Without a HUD the command must run through without touching one; the same call is repeated
    // once the HUD exists.
    run(kCallClearEffect, {1}); // no HUD: nothing
    CActUiBase holder;
    CActUiCtrl hud;
    hud.Init();
    CChapterClearUi& clear = *hud.GetChapterClearUi();
    run(kCallClearEffect, {1});
    EXPECT_EQ(clear.playing, 0) << "a logo outside the built HUD ends at once";
    // Being attached to a parent is what lets the logo keep playing, so the cases below work only
    // after this line.
    holder.attachChild(&clear);
    struct ClearCase {
        std::int32_t type;
        std::int32_t logo;
    };
    // Types 0 and 1 select the logo of the same number, and the values outside them, here 7 and
    // -1, fall back to logo 2. Clearing playing before each run shows that every command starts
    // the logo anew.
    for (const ClearCase c : {ClearCase{0, 0}, ClearCase{1, 1}, ClearCase{7, 2}, ClearCase{-1, 2}}) {
        clear.playing = 0;
        run(kCallClearEffect, {c.type});
        EXPECT_EQ(clear.clearType, c.logo) << c.type;
        EXPECT_EQ(clear.playing, 1);
    }
}

TEST_F(PresentationFlow, ACutsceneRequestSilencesTheTalkThatFollowsIt) {
    run(kTalk, {Arg::text("tk_gate")});
    EXPECT_EQ(sent, std::vector<std::string>{"StartTalk tk_gate"});

    sent.clear();
    // Both commands share one block. The cutscene first shuts down a running talk and then asks
    // for the demo; the talk behind it sends no StartTalk at all, although the same command did so
    // on its own above.
    run({{kPlayRealTimeDemo, {Arg::text("demo_gate"), 1, 0}}, {kTalk, {Arg::text("tk_gate")}}});
    EXPECT_EQ(sent, (std::vector<std::string>{"ShutdownTalk", "StartDemo"}));
    EXPECT_EQ(game.GetRequestedDemos(), std::vector<std::string>{"demo_gate"});
    EXPECT_EQ(game.GetFlag("DemoLoopFade"), 1);
    EXPECT_EQ(game.GetFlag("StopDemoFlow"), 1) << "keep-the-flow 0 stops it";

    sent.clear();
    // The demo is still in the queue, so the repeat changes nothing: DemoLoopFade stays 1 even
    // though this call passes 0 for it.
    run(kPlayRealTimeDemo, {Arg::text("demo_gate"), 0, 1});
    EXPECT_TRUE(sent.empty()) << "a queued name is not queued again";
    EXPECT_EQ(game.GetFlag("DemoLoopFade"), 1);
    // A new name is appended behind the first, and its last argument of 1 clears StopDemoFlow.
    run(kPlayRealTimeDemo, {Arg::text("demo_hall"), 0, 1});
    EXPECT_EQ(game.GetFlag("StopDemoFlow"), 0);
    EXPECT_EQ(game.GetRequestedDemos(), (std::vector<std::string>{"demo_gate", "demo_hall"}));
}

TEST_F(PresentationFlow, EventsAndVariablesOfTheStagesEndFadesAndHud) {
    std::vector<float> fadeFrames;
    for (const char* name : {"ActionFadeIn", "ActionFadeOut"}) {
        // The fixture already logs these two events by name. This second handler also runs on each
        // of them and collects the duration, so names and frame counts can be compared side by
        // side.
        bootHub.Bind(CHashWrap(name), [&fadeFrames](void* data) {
            fadeFrames.push_back(*static_cast<const float*>(data));
            return false;
        });
    }
    // An argument slot holds 32 bits, and the fade reads its second one as a float. The bit
    // pattern is passed instead of a converted integer; otherwise 12.5 would lose its fraction and
    // 30 would be read as a tiny number. Selector 1 fades in, while 0 and 2 both fade out.
    run({{kCallFade, {1, std::bit_cast<std::int32_t>(30.0f)}},
         {kCallFade, {0, std::bit_cast<std::int32_t>(12.5f)}},
         {kCallFade, {2, std::bit_cast<std::int32_t>(1.0f)}}});
    EXPECT_EQ(sent, (std::vector<std::string>{"ActionFadeIn", "ActionFadeOut", "ActionFadeOut"}));
    EXPECT_EQ(fadeFrames, (std::vector<float>{30.0f, 12.5f, 1.0f}));

    sent.clear();
    // The argument ends up in ClearSceneFlow, while MissionSuccess is set even for 0.
    run(kSetClearFlow, {0});
    EXPECT_EQ(game.GetVar("MissionSuccess"), 1);
    EXPECT_EQ(game.GetVar("ClearSceneFlow"), 0);
    run(kSetClearFlow, {1});
    EXPECT_EQ(game.GetVar("ClearSceneFlow"), 1);
    // MissionSuccess is put back to 0 so that the end-of-stage command has to raise it itself. The
    // three logged events are two from setting the clear flow and one from this command.
    game.SetVar("MissionSuccess", 0);
    run(kEndOfStage, {0});
    EXPECT_EQ(game.GetVar("MissionSuccess"), 1);
    EXPECT_EQ(sent, (std::vector<std::string>{"ClearActionGame", "ClearActionGame", "ClearActionGame"}));

    sent.clear();
    run({{kSendEvent, {Arg::text("Custom")}},
         {kDeleteFileResource, {Arg::text("Enemy"), Arg::text("zk00_zmbman")}}});
    EXPECT_EQ(sent, (std::vector<std::string>{"Custom", "DeleteFileResource Enemy zk00_zmbman"}));

    run({{kCallTutorial, {5}}, {kSendMail, {0, 0}}, {kControlRemainTimeUi, {1}}, {kOpenAction, {7}}});
    EXPECT_EQ(game.GetVar("TutorialEvent"), 5);
    EXPECT_EQ(game.GetFlag("EnableMail"), 1);
    EXPECT_EQ(game.GetFlag("EnableLimitTime"), 1);
    EXPECT_EQ(game.GetFlag("OpenShopItem01"), 1);
    // The same command switches the limit display both ways: 1 raised the flag above and 2 lowers
    // it.
    run(kControlRemainTimeUi, {2});
    EXPECT_EQ(game.GetFlag("EnableLimitTime"), 0);

    // The destination marker goes to a placement point and away again.
    const PlacementTest::PlacementStage stage({TestSupport::placementBlock(
        {TestSupport::PlacementEntryWriter().list(3).eventType(1).position(3.0f, 4.0f, 5.0f)})});
    CEventPack pack;
    pack.Load(stage.lists, 0);
    // The indicator command finds its point through the global pack. The pack is a local of this
    // test, so the pointer is cleared at the end, before the pack goes.
    CEventPack::SetGlobal(&pack);
    // The stage holds a single point, which answers to identifier 0. Asking for 8 finds nothing
    // and leaves the marker off; asking for 0 copies the position (3, 4, 5) into the three
    // variables and raises the flag.
    run(kCallIndicator, {8});
    EXPECT_EQ(game.GetFlag("IsDestinationUi"), 0) << "no point with that identifier";
    run(kCallIndicator, {0});
    EXPECT_EQ(game.GetFlag("IsDestinationUi"), 1);
    EXPECT_EQ(game.GetVarFloat("DestinationPosX"), 3.0f);
    EXPECT_EQ(game.GetVarFloat("DestinationPosY"), 4.0f);
    EXPECT_EQ(game.GetVarFloat("DestinationPosZ"), 5.0f);
    run(kOutIndicator);
    EXPECT_EQ(game.GetFlag("IsDestinationUi"), 0);
    CEventPack::SetGlobal(nullptr);
}

TEST(PresentationFlowText, AnIntentionShowsItsTwoInfoTextsForItsSeconds) {
    TestSupport::TextPackFolder texts;
    // Titles are information texts (category 5), the lines under them system texts (category 0).
    TestSupport::GameTextBlockWriter system;
    system.add("INT_GUARD", "Mind the guards");
    TestSupport::GameTextBlockWriter titles;
    titles.add("INT_GATE", "Open the gate");
    // Every language gets the same texts, so the outcome does not depend on which one is selected.
    for (const char* language : {"ja", "en", "zh-TW", "zh-CN", "ko"}) {
        TestSupport::GameTextBlockWriter none;
        // The place in this list is the category: system texts come first as 0, four empty blocks
        // fill 1 to 4, and the titles stand at 5.
        texts.addGameTexts(language, {system, none, none, none, none, titles});
    }
    texts.boot();

    const auto game = std::make_unique<CGameCom>();
    float clock = 0.0f;
    FlowSet set{game.get(), &clock, &clock};
    std::array<lamia::detail::instruction*, lamia::processor::kCapacity> table{};
    lamia::detail::dontworking_logger logger;
    lamia::processor processor{table.data(), set, &game->GetVariables(), &logger};
    // Two intentions in one block show that the later one replaces the earlier: afterwards the sub
    // key is NONE and not INT_GUARD, and the time comes from the 1 and not from the 3.
    const auto code = FlowCodeWriter()
                          .command(kCallIntention, {0, Arg::text("INT_GATE"), Arg::text("INT_GUARD"), 3})
                          .command(kCallIntention, {0, Arg::text("INT_GATE"), Arg::text("NONE"), 1})
                          .end()
                          .build();
    // The block only points into code, which therefore has to outlive both runs.
    const lamia::code_block block{code.data(), static_cast<std::uint32_t>(code.size())};

    ASSERT_TRUE(processor.run(block, code.data())) << "nothing without the HUD";
    CActUiCtrl hud;
    hud.Init();
    ASSERT_TRUE(processor.run(block, code.data()));
    // The window gets the keys and looks the texts up itself; the last intention shows.
    const CInfoUi& window = *hud.GetInfoUi();
    // The second intention left these keys. NONE was never added as a text, so its key is kept
    // while the text shown is empty.
    EXPECT_STREQ(window.mainKey, "INT_GATE");
    EXPECT_STREQ(window.subKey, "NONE");
    EXPECT_STREQ(window.GetMainText(), "Open the gate");
    EXPECT_STREQ(window.GetSubText(), "") << "a missing text shows empty";
    // The command's seconds become frames at 60 per second: 1 gives 60, where the first
    // intention's 3 would have given 180.
    EXPECT_EQ(window.displayTime, 60.0f);
    EXPECT_EQ(window.GetState(), CInfoUi::kDisplaying);
}

// The application audio with a sound on the music track, the system sound player and the context.
class PresentationFlowMusic : public PresentationFlow {
protected:
    void SetUp() override {
        // The base setup comes first, because the sound player below is given the context that it
        // prepares.
        PresentationFlow::SetUp();
        InstallGameServices();
        // Builds a voice list with no content: a zero word followed by one zero for each pairing
        // of voice group and kind, and an info block of one zero word. The music tests need a
        // working player but no voices.
        TestSupport::ByteWriter header;
        header.u32(0);
        for (int i = 0; i < CSystemSound::kVoiceGroups * CSystemSound::kVoiceKinds; ++i) {
            header.i32(0);
        }
        TestSupport::ByteWriter info;
        info.u32(0);
        sound = std::make_unique<CSystemSound>();
        CSystemSound::SetGlobal(sound.get());
        ASSERT_TRUE(sound->SetVoiceList({header.bytes().data(), static_cast<std::uint32_t>(header.size())},
                                        {info.bytes().data(), static_cast<std::uint32_t>(info.size())},
                                        &game));
    }
    void TearDown() override {
        // The global pointer is withdrawn before the player is destroyed, so it does not dangle in
        // between.
        CSystemSound::SetGlobal(nullptr);
        sound.reset();
    }

    // Goes from the engine's track to the native player behind it and asks the sound test
    // interface about each playback. One paused playback is enough for true; a track with no
    // playbacks gives false, so the answer means something only while music is on the track. A
    // track number out of range throws.
    bool trackPaused(int track) const {
        perid::audio::device* device = XelEngine::getAudioRoot()->getDevice();
        const SoundKit::Player* player =
            device->tracks().at(static_cast<std::size_t>(track))->native_handle();
        for (SoundKit::PlaybackId id : SoundKit::Testing::playbacksOf(player)) {
            if (SoundKit::Testing::playback(id).paused) {
                return true;
            }
        }
        return false;
    }

    TestSupport::EngineAudioEnvironment audio{{{"bgm_01", 100}, {"bgm_02", 100}, {"other", 100}}};
    std::unique_ptr<CSystemSound> sound;
};

TEST_F(PresentationFlowMusic, MusicCommandsPlayStopPauseAndResumeTheMusicTrack) {
    // Without a chosen field music the whole track stops, whatever plays on it.
    SoundManager::CreateAudioPlay("other", 2);
    ASSERT_EQ(audio.playingOn(2), "other");
    // The first request only stops the foreign sound. Its voice is released by the update that
    // follows, so the command has to be repeated before bgm_01 is heard.
    run(kPlayBgm, {Arg::text("bgm_01")});
    EXPECT_EQ(audio.playingOn(2), "") << "the track's one voice is free again the next frame";
    audio.manager.update(1.0f);
    run(kPlayBgm, {Arg::text("bgm_01")});
    EXPECT_EQ(audio.playingOn(2), "bgm_01");
    EXPECT_EQ(sound->GetCurrentSituation(), 0);
    EXPECT_STREQ(sound->GetSituationDefault(0), "bgm_01");
    // Once a field music is chosen, the change needs no update in between: bgm_02 takes over at
    // once.
    run(kPlayBgm, {Arg::text("bgm_02")});
    EXPECT_EQ(audio.playingOn(2), "bgm_02");

    // Once: only when the stage restarted from its continue point, and only once.
    run(kPlayBgm2, {Arg::text("bgm_01"), 0, Arg::text(""), 1});
    EXPECT_EQ(audio.playingOn(2), "bgm_02");
    EXPECT_EQ(game.storyMusicFlag, 0);
    game.storyMusicFlag = 1;
    run(kPlayBgm2, {Arg::text("bgm_01"), 0, Arg::text(""), 1});
    EXPECT_EQ(audio.playingOn(2), "bgm_01");
    EXPECT_EQ(game.storyMusicFlag, 0);
    // With a last argument of 0 the flag plays no part. The second argument is the situation,
    // which moves from 0 to 1.
    run(kPlayBgm2, {Arg::text("bgm_02"), 1, Arg::text(""), 0});
    EXPECT_EQ(audio.playingOn(2), "bgm_02");
    EXPECT_EQ(sound->GetCurrentSituation(), 1);

    // Pausing keeps the playback on the track and only marks it paused, which resuming undoes;
    // stopping leaves the track empty.
    run(kPauseBgm);
    EXPECT_TRUE(trackPaused(2));
    run(kResumeBgm);
    EXPECT_FALSE(trackPaused(2));
    run(kStopBgm);
    EXPECT_EQ(audio.playingOn(2), "");
}

} // namespace
