#include "SampleGame/SampleStageTree.h"

#include "SampleGame/CharacterContent.h"
#include "SampleGame/CombatContent.h"
#include "SampleGame/CutsceneContent.h"
#include "SampleGame/EffectContent.h"
#include "SampleGame/EnemyAIContent.h"
#include "SampleGame/ExtrasContent.h"
#include "SampleGame/FaceContent.h"
#include "SampleGame/LevelContent.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/ModeContent.h"
#include "SampleGame/MovesRoad.h"
#include "SampleGame/MovieContent.h"
#include "SampleGame/OptionContent.h"
#include "SampleGame/PawnContent.h"
#include "SampleGame/PresentationContent.h"
#include "SampleGame/SampleContent.h"
#include "SampleGame/ScriptContent.h"
#include "SampleGame/ShopContent.h"
#include "SampleGame/StageChapterContent.h"
#include "SampleGame/StageFighters.h"
#include "SampleGame/Writers/DataPackWriter.h"
#include "SampleGame/Writers/DemoInfoWriter.h"
#include "SampleGame/Writers/DemoPackageWriter.h"
#include "SampleGame/Writers/FlowCodeWriter.h"
#include "SampleGame/Writers/QmoWriter.h"
#include "SampleGame/Writers/UnlockTableWriter.h"

#include <cstdio>
#include <iterator>

namespace TestSupport {

namespace {

// The cutscene's motion for her.
constexpr const char* kCutsceneMotion = "ev_eko_ready";

std::string cutscenePackageName() {
    return std::string("pkg_") + kSampleCutscene;
}

// The sample set's cutscene: its record, its package file and the actor's script.
void addSampleCutscene(StageDataTree& tree) {
    tree.boot.demoInfos.emplace_back(kSampleCutscene, SampleCutsceneInfo());
    tree.moreFiles.push_back(
        {cutscenePackageName(), "Demo/" + cutscenePackageName() + ".cat", SampleCutsceneFile()});
    FighterSpec cast{"pl00_eko", "Player", "Enemy"};
    cast.moreElements = &CastFaceElements;
    tree.moreDocuments.push_back({kCutsceneCast, "Pawn", FighterPawnScript(cast)});
    AddCastFace(tree);
    AddCutsceneContent(tree);
}

} // namespace

std::vector<std::uint8_t> SampleFightCode(bool fromTheStart) {
    using W = FlowCodeWriter;
    W code(6);
    if (fromTheStart) {
        CountStageFrames(code);
    } else {
        code.entry(0).add(W::kI32, "StageFrames", 1).end();
    }
    // The opening cutscene, without a loop fade; the flow stops while it plays (its last word is not 1).
    code.entry(1)
        .command(W::kPlayRealTimeDemo, {W::Arg::text(kSampleCutscene), 0, 0})
        .mov(W::kI32, "FlowStep", 4)
        .end();
    code.entry(4)
        .command(W::kIsPlayingRealTimeDemo)
        .ifJump(W::kI32, W::kEq, "ReturnValue", 0, "cutscene")
        .mov(W::kI32, "FlowStep", 5)
        .label("cutscene")
        .end();
    // Group 0, over no time (mode 0): every zombie at once.
    code.entry(5)
        .command(W::kSave, {0})
        .command(W::kAppearGroup, {0, 0, 0})
        .mov(W::kI32, "FlowStep", 2)
        .end();
    WinWhenAllAreGone(code);
    return code.build();
}

void WinWhenAllAreGone(FlowCodeWriter& code) {
    using W = FlowCodeWriter;
    code.entry(2)
        .command(W::kGetEnemyAllDisappear)
        .ifJump(W::kI32, W::kEq, "ReturnValue", 1, "fighting")
        .mov(W::kI32, "MissionSuccess", 1)
        .mov(W::kI32, "FlowStep", 3)
        .label("fighting")
        .end();
    code.entry(3).end();
}

StageDataTree SampleStageTree() {
    StageDataTree tree;
    tree.storyCode = SampleFightCode();
    // A first run's menu opens the story entry; the first chapter's clear opens the game modes, the
    // equipment mode and the shop, the quest and the gallery.
    UnlockTableWriter unlocks;
    AddModeUnlocks(unlocks);
    AddShopUnlocks(unlocks);
    AddShopContent(tree);
    AddExtrasUnlocks(unlocks);
    // The options are there from the first run.
    AddOptionUnlocks(unlocks);
    // The duel mission, open from the first chapter's clear.
    AddCombatUnlocks(unlocks);
    AddRelayUnlock(unlocks);
    AddEnemyAIUnlock(unlocks);
    AddPresentationUnlock(unlocks);
    AddEffectUnlock(unlocks);
    AddCharacterUnlock(unlocks);
    tree.moreDocuments.push_back({"Unlock", "Table", unlocks.build()});
    // The chapter a cleared first chapter leads to.
    tree.moreStoryScripts = {"cp02_lv00spt"};
    // The first chapter at the hard difficulty the first clear opens.
    // A new game after a clear finds the saved flow step at the chapter's end: this one starts over.
    tree.levelStoryScripts = {{"cp01_lv01spt", SampleFightCode(true)}};
    tree.boot.commonEffects = HitEffectBlock(CutsceneEffectNames());
    // The result counts a clear within the par time and every ten-hit combo.
    tree.scoreWeights = {{"TimeScore0", 1000},  {"TimeScore1", 800}, {"TimeScore2", 600},
                         {"TimeScore3", 400},   {"TimeScore4", 200}, {"TimeScore5", 100},
                         {"ViolentScore9", 300}};
    tree.boot.screens.emplace_back("MainMenu", MainMenuScreenWriter());
    tree.boot.screens.emplace_back("GameMode", GameModeScreenWriter());
    tree.boot.screens.emplace_back("Result", ResultScreenWriter());
    AddOptionContent(tree);
    addSampleCutscene(tree);
    tree.hudModels = true;
    tree.boot.screenModels = true;
    AddSampleContent(tree);
    AddMovieContent(tree);
    AddExtrasContent(tree);
    AddModeContent(tree);
    AddFeatureChapter(tree);
    AddCombatContent(tree);
    AddMovesContent(tree);
    AddPawnMission(tree);
    AddRelayMission(tree);
    AddEnemyAIMission(tree);
    AddPresentationMission(tree);
    AddEffectMission(tree);
    AddCharacterMission(tree);
    AddLevelContent(tree);
    PlaceSampleZombies(tree, kSampleEnemyCount);
    return tree;
}

void PlaceSampleZombies(StageDataTree& tree, int count) {
    tree.enemies.clear();
    // Three rows of ten, 8 to 14 metres in front of the start point (2, 0, 3), two metres apart.
    constexpr int kNear = 30;
    for (int n = 0; n < count && n < kNear; ++n) {
        const float x = -7.0f + 2.0f * static_cast<float>(n % 10);
        const float z = 11.0f + 3.0f * static_cast<float>(n / 10);
        tree.enemies.push_back(StageDataTree::ZombieEntry(x, 0.0f, z));
    }
    // More stand in rows of 28 across the floor (60 m square about the origin), four further in front
    // and six behind her, so that every one of up to 310 stands on it.
    constexpr float kRows[] = {20.0f, 23.0f, 26.0f, 29.0f, -14.0f, -17.0f, -20.0f, -23.0f, -26.0f, -29.0f};
    for (int n = kNear; n < count; ++n) {
        const int m = n - kNear;
        const float x = -27.0f + 2.0f * static_cast<float>(m % 28);
        const float z = kRows[static_cast<std::size_t>(m / 28) % std::size(kRows)];
        tree.enemies.push_back(StageDataTree::ZombieEntry(x, 0.0f, z));
    }
}

std::vector<std::uint8_t> SampleCutsceneInfo() {
    return DemoInfoWriter(cutscenePackageName()).fadeOnSkip(1).cast(kCutsceneCast, kCutsceneCast).build();
}

std::vector<std::uint8_t> SampleCutsceneFile() {
    using Q = QmoWriter;
    // Keys of the camera and the cast: unset channels (x = 239) are left alone.
    const std::vector<DemoVariable> keys{
        {"active", "BOOL", "1", "0"},       {"cast_target", "STRING", "", "0"},
        {"pos", "VECTOR3", "239,0,0", "0"}, {"rot", "VECTOR3", "239,0,0", "0"},
        {"scl", "VECTOR3", "239,0,0", "0"}, {"pos_curve", "INT", "5", "0"},
        {"rot_curve", "INT", "5", "0"},     {"scl_curve", "INT", "5", "0"},
        {"visible", "BOOL", "1", "0"},      {"play_action", "STRING", "", "0"}};
    DemoCastRow heroine;
    heroine.castName = kCutsceneCast;
    // A skip leaves her at the start point (2, 0, 3), as the last key does.
    heroine.lastPos = "2,0,3";
    heroine.lastRot = "0,0,0";
    heroine.lastScl = "1,1,1";
    const std::string on = kCutsceneCast;
    DemoPackageWriter package;
    package.length(static_cast<float>(kSampleCutsceneFrames))
        .cast(heroine)
        // She rolls her shoulders and looks about.
        .files("qmo_files", {{kCutsceneMotion, Q().frames(90)
                                                   .node("thorax")
                                                   .key(Q::kRy, 0, 0.0f)
                                                   .key(Q::kRy, 30, 0.6f)
                                                   .key(Q::kRy, 60, -0.6f)
                                                   .key(Q::kRy, 89, 0.0f)
                                                   .build()}})
        .eventType("CameraUpdate", 2, keys)
        .eventType("CastUpdate", 2, keys)
        .castMotionTypes()
        .event({"CastUpdate", 0.0f, 1.0f, {{"cast_target", on}, {"pos", "2,0,3"}, {"rot", "0,0,0"}}})
        // High and wide over the field, then down and in behind her.
        .event({"CameraUpdate", 0.0f, 90.0f, {{"pos", "2,6,-8"}, {"rot", "25,0,0"}}})
        .event({"CameraUpdate",
                90.0f,
                static_cast<float>(kSampleCutsceneFrames),
                {{"pos", "2,2,-1"}, {"rot", "8,0,0"}}})
        .event({"CastMotion",
                20.0f,
                -1.0f,
                {{"cast_target", on},
                 {"comp_motion$comp_target", "body"},
                 {"comp_motion$qmo", std::string("motion\\") + kCutsceneMotion + ".qmo2"}}});
    AddCutsceneEvents(package, on);
    DataPackWriter file;
    file.add(kSampleCutscene, "qdemopkg", package.build());
    return file.build();
}

std::string SampleCutsceneSkipScript(int frame) {
    return std::to_string(frame) + " Pad_L1+Pad_R1\n" + std::to_string(frame + 2) + " -\n";
}

std::string SampleFightScript(int rounds, int from) {
    static const float kDirections[8][2] = {{0, -1}, {0.7f, -0.7f}, {1, 0},  {0.7f, 0.7f},
                                            {0, 1},  {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f}};
    std::string text = std::to_string(from) + " -\n";
    char row[128];
    for (int round = 0, frame = from + 1; round < rounds; ++round, frame += kSampleFightRound) {
        const float* d = kDirections[round % 8];
        // Two frames of the stick turn her with hardly a step, so she stays in the crowd she faces.
        std::snprintf(row, sizeof row, "%d - %.2f %.2f\n%d -\n%d Pad_R_Left\n%d -\n%d Pad_R_Left\n%d -\n",
                      frame, d[0], d[1], frame + 2, frame + 6, frame + 8, frame + 16, frame + 18);
        text += row;
    }
    return text;
}

} // namespace TestSupport
