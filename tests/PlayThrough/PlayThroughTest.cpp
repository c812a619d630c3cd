// The sample game's first two chapters played by input alone through the program's own WinMain, and
// damaged sample files met on the way.
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/ResultScene.h"
#include "Menu/Result/ResultData.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Road;
using TestSupport::kFirstChapterRoad;
using TestSupport::kNextChapterRoad;
using TestSupport::kRoadFightFrom;
using TestSupport::kRoadResultFrom;
using TestSupport::kRoadResultTo;
using TestSupport::kRoadSkipCutsceneAt;
// The first road quits well before its limit; the second plays until its own.
constexpr int kRoadLimit = 3000;
constexpr int kReloadLimit = 1400;

// A score as the result screen writes it: thousands set apart by commas, then " pt".
std::string pointsText(int score) {
    std::string digits = std::to_string(score);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits + " pt";
}

// The result screen's figures as the screen shows them: the frames on which the device drew the game's
// total score, clear time and money earned (from the result's own record), each as the screen writes it.
Looker resultTexts() {
    return [](const Look& look) {
        auto* result = dynamic_cast<TResultScene*>(look.scene);
        if (result == nullptr || look.screen == nullptr) {
            return;
        }
        const CResultRecord& record = result->GetRecord();
        const int seconds = static_cast<int>(record.playTime);
        char time[32];
        std::snprintf(time, sizeof time, "%2d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
        const std::pair<const char*, std::string> figures[] = {
            {"drawn-score", pointsText(record.totalScore)},
            {"drawn-time", time},
            {"drawn-money", moneyText(record.moneyEarned)}};
        const std::vector<ShownText> texts = look.screen->texts();
        for (const auto& [name, text] : figures) {
            const bool drawn = std::any_of(texts.begin(), texts.end(), [&](const ShownText& shown) {
                return shown.text == text && shown.alpha > 0.0f;
            });
            if (drawn) {
                (*look.figures)[name] += 1;
            }
        }
    };
}

// From a fresh folder, input alone: the notices and the title answer the decide button, the main
// menu's story entry (opened by the first run's unlock) and the new game lead into the first chapter,
// where the flow places the thirty zombies and the heroine's combos bring them all down; the chapter is
// cleared, the result shows its figures, the way back to the menu saves, and the menu's quit entry ends
// the program. A second program in the same folder reads that save: its menu shows the cleared chapter
// and the story's continue starts the next one.
TEST(PlayThrough, InputAloneClearsTheFirstChapterSavesQuitsAndTheNextRunGoesOnToTheSecond) {
    GameFolder folder;
    GameFolder again;
    // The same script played twice at once, each in a folder of its own.
    const pid_t first = startRun(folder.root, kFirstChapterRoad, kRoadLimit, {resultTexts()});
    const pid_t other = startRun(again.root, kFirstChapterRoad, kRoadLimit, {resultTexts()});
    const RunReport run = finishRun(first, folder.root);
    const RunReport second = finishRun(other, again.root);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    EXPECT_LT(run.frames, kRoadLimit) << "the menu's quit ends the program";
    EXPECT_EQ(run.log.find("Frame limit"), std::string::npos) << "not the frame limit";
    // The same script plays the same game: what the runs saw, their log lines (without the log's clock)
    // and their save files are the same.
    EXPECT_EQ(run.raw, second.raw);
    EXPECT_EQ(logLines(run.log), logLines(second.log));
    EXPECT_TRUE(run.save == second.save);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});

    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu"}));
    EXPECT_EQ(run.enemiesSeen, TestSupport::kSampleEnemyCount);
    EXPECT_EQ(run.maxLive, TestSupport::kSampleEnemyCount);
    EXPECT_EQ(run.enemiesDead, TestSupport::kSampleEnemyCount) << "the combos bring every zombie down";
    // The result's figures, and the purse and experience the menu finds after the save.
    for (const char* held : {"time", "score", "rank", "money", "exp"}) {
        ASSERT_EQ(run.figures.count(held), 1u) << held << "\n" << run.raw;
    }
    // Drawn by the result screen as the result holds them, from the score window's "in" to the way out.
    for (const char* drawn : {"drawn-score", "drawn-time", "drawn-money"}) {
        EXPECT_GT(run.figures.count(drawn) != 0 ? run.figures.at(drawn) : 0, 20)
            << "the result screen's " << drawn << " as the result holds it\n"
            << run.raw;
        EXPECT_LT(run.figures.count(drawn) != 0 ? run.figures.at(drawn) : 0, kRoadResultTo - kRoadResultFrom);
    }
    // The score window shows the score and the time together; the money rolls into the purse after.
    EXPECT_EQ(run.figures.count("drawn-score") != 0 ? run.figures.at("drawn-score") : 0,
              run.figures.count("drawn-time") != 0 ? run.figures.at("drawn-time") : 0);
    // The clock runs while she has control: from the skip to the last zombie's fall, in seconds.
    EXPECT_GT(run.figures.at("time"), 0);
    EXPECT_LT(run.figures.at("time"), (kRoadResultTo - kRoadSkipCutsceneAt) / 60);
    EXPECT_GT(run.figures.at("score"), 0) << "the sample set weighs the clear time and the ten-hit combos";
    EXPECT_GE(run.figures.at("rank"), 0);
    EXPECT_LE(run.figures.at("rank"), 4);
    EXPECT_GE(run.figures.at("money"), run.figures.at("score")) << "the score is paid out, with the bonus";
    EXPECT_GE(run.figures.at("exp"), 0);
    const std::string progress =
        "progress " + std::to_string(run.figures.at("money")) + " " + std::to_string(run.figures.at("exp"));
    EXPECT_EQ(run.notes, (std::vector<std::string>{"menu 0 open", "progress 0 0", "stage cp01_lv00spt",
                                                   "menu 1 cleared", progress}));
    std::vector<std::uint8_t> save = run.save;
    ASSERT_EQ(save.size(), 0x80000u);
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));

    // The purse the save holds, as the main menu's side panel of the second program draws it.
    const std::string purse = moneyText(run.figures.at("money"));
    const RunReport reload = playInProcess(
        folder.root, kNextChapterRoad, kReloadLimit, {[purse](const Look& look) {
            if (look.sceneName == "menu" && look.screen != nullptr && look.screen->shows({purse})) {
                (*look.figures)["purse-drawn"] += 1;
            }
        }});
    EXPECT_TRUE(endedInOrder(reload)) << tail(reload.log);
    EXPECT_EQ(undeclaredNames(reload.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(reload.log), kNotCarriedYet);
    EXPECT_EQ(reload.frames, kReloadLimit);
    EXPECT_NE(reload.log.find("Frame limit of 1400 frames reached: closing the window."), std::string::npos)
        << "the limit ends the second run, and says so";
    EXPECT_EQ(reload.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}));
    EXPECT_EQ(reload.notes, (std::vector<std::string>{"menu 1 cleared", progress, "stage cp02_lv00spt",
                                                      "paused", "resumed"}))
        << "the save holds the cleared chapter, the purse and the experience; Start, pressed before the play "
           "clock's first second, pauses and the pause ends by itself";
    EXPECT_EQ(missingContent(reload.log), std::vector<std::string>{});
    EXPECT_GT(reload.figures.count("purse-drawn") != 0 ? reload.figures.at("purse-drawn") : 0, 10)
        << "the menu shows the purse the first run saved, " << purse;
    EXPECT_EQ(reload.enemiesSeen, TestSupport::kSampleEnemyCount);
    save = reload.save;
    EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
}

// Damaged or missing sample files, each in a run of its own played by the same script: the code that
// owns the file refuses it with its own line, and the run goes on or stops in order, never crashing.
TEST(PlayThrough, DamagedSampleFilesAreRefusedAndTheRunEndsInOrder) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> damage;
        const char* refusal;
    };
    const auto cut = [](const std::filesystem::path& file) {
        std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3);
    };
    const Case cases[] = {
        {"the zombie's data pack cut short: its action data lost",
         [&](const std::filesystem::path& root) { cut(root / "GameData/Chara/zk00_zmbman_data.cat"); },
         "holds no action package"},
        {"the stage's placement pack missing",
         [](const std::filesystem::path& root) {
             std::filesystem::remove(root / "GameData/Stage/stage01.cat");
         },
         "the flow script cannot be set up"},
        {"a variable the chapter's flow counts in, left out of the declarations",
         [](const std::filesystem::path& root) {
             const std::filesystem::path file = root / "GameData/Boot/script_variable.cat";
             std::string pack = readFile(file);
             const std::size_t at = pack.find(std::string("StageFrames") + '\0');
             ASSERT_NE(at, std::string::npos);
             pack[at + 10] = 'z';
             std::ofstream(file, std::ios::binary) << pack;
         },
         "script variable \"StageFrames\" is not declared"},
        {"a save whose checksum is wrong",
         [](const std::filesystem::path& root) {
             std::filesystem::create_directories(root / "savedata");
             const std::vector<std::uint8_t> image =
                 TestSupport::SaveImageWriter().recordWord(0, 1, 500).forceChecksum(1).build();
             std::ofstream(root / "savedata/SAVEDATA", std::ios::binary)
                 .write(reinterpret_cast<const char*>(image.data()),
                        static_cast<std::streamsize>(image.size()));
         },
         "the save was refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder folder;
        c.damage(folder.root);
        // Into the stage and a little of it: the damage shows by then.
        const RunReport run = playInProcess(folder.root, kFirstChapterRoad, kRoadFightFrom + 200);
        EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
        EXPECT_NE(run.log.find(c.refusal), std::string::npos);
        EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage"}))
            << "the game goes on";
        // A save file left behind is whole: the broken one was answered and replaced by a new game's.
        std::vector<std::uint8_t> save = run.save;
        EXPECT_TRUE(TSaveDataManager::CheckSaveImage(save.data(), save.size()));
    }
}

// The sample set whose data lacks the variable the pause grid's decide writes: the player pauses in the
// stage and decides on the grid's first entry; the pause is taken out with one line as a resume, and the
// fight goes on.
TEST(PlayThrough, APauseTakenOutByDamagedDataResumesAndTheFightGoesOn) {
    GameFolder folder;
    TestSupport::StageDataTree damaged = TestSupport::SampleStageTree();
    damaged.boot.undeclared = {"ActivePauseMenuIdx"};
    damaged.write(folder.root);
    // Once the play clock has run a second (an earlier pause shows nothing), before the fight.
    constexpr int kPauseAt = 1320;
    const std::string script = "0 -\n" + TestSupport::RoadTaps("Pad_R_Down", 10, kRoadSkipCutsceneAt, 30) +
                               TestSupport::SampleCutsceneSkipScript(kRoadSkipCutsceneAt) +
                               TestSupport::RoadPush("Pad_Start", kPauseAt) +
                               TestSupport::RoadPush("Pad_R_Down", kPauseAt + 30) +
                               TestSupport::SampleFightScript(TestSupport::kRoadFightRounds, kPauseAt + 80);
    std::ofstream(folder.root / "roads/damaged-pause.txt") << script;
    const RunReport run = playInProcess(folder.root, "roads/damaged-pause.txt", TestSupport::kRoadResultFrom);
    EXPECT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_NE(run.log.find("task TGamePause (screen \"Pause\") taken out: invalid unordered_map<K, T> key"),
              std::string::npos)
        << tail(run.log);
    EXPECT_EQ(run.notes, (std::vector<std::string>{"menu 0 open", "progress 0 0", "stage cp01_lv00spt",
                                                   "paused", "resumed"}))
        << run.raw;
    EXPECT_GT(run.enemiesDead, 0) << "the fight goes on";
}

} // namespace
