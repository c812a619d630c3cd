// The experience of the sample game played by pad alone: the first mission's orbs gathered in the fight, the
// result's roll-up, the level-up allocation spending the points, and the status page after a restart.
#include "Game/Context/GameCom.h"
#include "Game/Scene/ResultScene.h"
#include "Menu/PauseUiCtrl.h"
#include "Menu/Result/LevelUpPanel.h"
#include "Menu/Result/ResultUiCtrl.h"
#include "SampleGame/LevelContent.h"
#include "SampleGame/ModeRoads.h"
#include "SampleGame/SampleRoads.h"
#include "SampleGame/SampleStageTree.h"
#include "SampleGame/Writers/SaveImageWriter.h"
#include "tests/PlayThrough/RoadHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Road;
using TestSupport::kLevelUpSpent;

// The experience the heroine has gathered while the fight is still on ("MissionSuccess" not yet set);
// Whether the device drew each of the texts in the frame.
bool drawnNow(const Look& look, const std::vector<std::string>& texts) {
    return look.screen != nullptr && look.screen->shows(texts);
}

// what the level-up panel shows each time it changes, once the device has drawn it: its points and the
// three statuses' gauge texts; and the status page's level and statuses.
Looker levelLooker() {
    auto last = std::make_shared<std::string>();
    return [last](const Look& look) {
        std::string shown;
        if (look.sceneName == "stage" && look.game->GetVar("MissionSuccess") == 0) {
            look.figure("expInFight", look.game->GetVar("ResultExp"));
        } else if (auto* result = dynamic_cast<TResultScene*>(look.scene)) {
            const CLevelUpPanel& panel = result->GetResultUi().GetLevelUpPanel();
            if ((panel.GetState() == CLevelUpPanel::kAllocating ||
                 panel.GetState() == CLevelUpPanel::kSpent) &&
                drawnNow(look, {panel.GetPointsText(), panel.GetGaugeText(0), panel.GetGaugeText(1),
                                panel.GetGaugeText(2)})) {
                shown = std::string("levelup ") + panel.GetPointsText() + " | " + panel.GetGaugeText(0) +
                        " " + panel.GetGaugeText(1) + " " + panel.GetGaugeText(2);
            }
        } else if (const CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
                   look.sceneName == "menu" && pause != nullptr &&
                   pause->status.state == CStatusScreen::kRingSlots &&
                   drawnNow(look, {pause->status.heroineName.data(), pause->status.levelText.data(),
                                   pause->status.gaugeText[0].data(), pause->status.gaugeText[1].data(),
                                   pause->status.gaugeText[2].data()})) {
            const CStatusScreen& status = pause->status;
            shown = std::string("status ") + status.heroineName.data() + " " + status.levelText.data() +
                    " | " + status.gaugeText[0].data() + " " + status.gaugeText[1].data() + " " +
                    status.gaugeText[2].data();
        }
        if (!shown.empty() && shown != *last) {
            *last = shown;
            look.note(shown);
        }
    };
}

// The missions' stored results the menu finds after a result (difficulty 1), each once.
Looker missionLooker() {
    auto seen = std::make_shared<std::string>();
    return [seen](const Look& look) {
        if (look.sceneName != "menu") {
            return;
        }
        std::string stored;
        for (int mission = 0; mission < 3; ++mission) {
            char name[40];
            std::snprintf(name, sizeof name, "ResultMissionScore%02d_1", mission);
            if (const int score = look.game->GetVar(name); score > 0) {
                stored += "mission " + std::to_string(mission) + " score " + std::to_string(score);
            }
        }
        if (!stored.empty() && stored != *seen) {
            *seen = stored;
            look.note(stored);
        }
    };
}

bool drawn(const RunReport& run, const std::string& text) {
    return std::find(run.texts.begin(), run.texts.end(), text) != run.texts.end();
}

std::vector<std::string> notesFrom(const RunReport& run, const std::string& prefix) {
    std::vector<std::string> found;
    std::copy_if(run.notes.begin(), run.notes.end(), std::back_inserter(found),
                 [&](const std::string& note) { return note.rfind(prefix, 0) == 0; });
    return found;
}

// After the first chapter's clear (its zombies drop nothing: experience 0), the first mission by pad
// alone: every foe's orb is gathered before the fight ends, the mission is won and its result rolls the
// experience up to the third level; its panel spends the six points as the road chooses; the save holds
// them and the mission's stored result, and after a restart the status page shows them.
TEST(LevelRoad, OrbsGatheredInAMissionRaiseTheLevelThePointsAreSpentAndTheStatusPageShowsThemAfterARestart) {
    GameFolder folder;
    const RunReport chapter =
        playInProcess(folder.root, TestSupport::kFirstChapterRoad, 2500, {levelLooker()});
    ASSERT_TRUE(endedInOrder(chapter)) << tail(chapter.log);
    EXPECT_EQ(chapter.figures.at("exp"), 0) << "the story's zombies drop no orbs";
    EXPECT_EQ(notesFrom(chapter, "levelup"), std::vector<std::string>{}) << chapter.raw;

    const RunReport run =
        playInProcess(folder.root, TestSupport::kMissionLevelRoad, TestSupport::kMissionLevelRoadFrames,
                      {levelLooker(), missionLooker()});
    ASSERT_TRUE(endedInOrder(run)) << tail(run.log);
    EXPECT_EQ(undeclaredNames(run.log), std::vector<std::string>{});
    EXPECT_EQ(refusals(run.log), kNotCarriedYet);
    EXPECT_EQ(missingContent(run.log), std::vector<std::string>{});
    EXPECT_EQ(run.scenes, (std::vector<std::string>{"notice", "title", "menu", "stage", "result", "menu"}));
    EXPECT_EQ(run.enemiesDead, TestSupport::kMissionFoeCount);

    const int earned = TestSupport::kMissionFoeCount * static_cast<int>(TestSupport::kMissionFoeExperience);
    ASSERT_EQ(run.figures.count("expInFight"), 1u) << run.raw;
    EXPECT_EQ(run.figures.at("expInFight"), earned) << "she picks every orb up as she fights";
    EXPECT_EQ(run.figures.at("exp"), earned);
    // The result's experience panel and the level it reaches (100 a level), through the font shaders.
    EXPECT_TRUE(drawn(run, std::to_string(earned))) << run.raw;
    EXPECT_TRUE(drawn(run, "Lv 3")) << run.raw;
    EXPECT_TRUE(drawn(run, "Eko learned a new skill")) << run.raw;

    // Two levels gained: six points, spent 3, 1 and 2 on the statuses shown 1 of 99.
    EXPECT_EQ(notesFrom(run, "levelup"),
              (std::vector<std::string>{
                  "levelup 6 points left | 1/99 1/99 1/99", "levelup 5 points left | 2/99 1/99 1/99",
                  "levelup 4 points left | 3/99 1/99 1/99", "levelup 3 points left | 4/99 1/99 1/99",
                  "levelup 2 points left | 4/99 2/99 1/99", "levelup 1 points left | 4/99 2/99 2/99",
                  "levelup 0 points left | 4/99 2/99 3/99"}))
        << run.raw;
    for (const char* text : {"Eko reached level 3", "Raise your statuses", "6 points left", "0 points left",
                             "4/99", "2/99", "3/99", "Health", "Power", "Defence", "Keep these statuses?"}) {
        EXPECT_TRUE(drawn(run, text)) << text << "\n" << run.raw;
    }

    // The save: her level index, experience and the three statuses (words 0 to 4 of her record).
    const std::vector<std::int32_t> record = {2, earned, kLevelUpSpent[0], kLevelUpSpent[1],
                                              kLevelUpSpent[2]};
    for (int word = 0; word < 5; ++word) {
        EXPECT_EQ(TestSupport::SaveImageWriter::recordWordOf(run.save, 0, word), record[word]) << word;
    }

    // The mission won as a player sees it: its result shows its title and score, pays on top of the
    // chapter's money, and stores the mission's result, which the menu finds afterwards.
    ASSERT_EQ(run.figures.count("score"), 1u) << run.raw;
    const int score = run.figures.at("score");
    EXPECT_GT(score, 0) << run.raw;
    EXPECT_TRUE(drawn(run, "Mission title 1 Normal")) << run.raw;
    const int paid = chapter.figures.at("money") + run.figures.at("money");
    EXPECT_EQ(notesFrom(run, "progress").back(),
              "progress " + std::to_string(paid) + " " + std::to_string(earned))
        << run.raw;
    EXPECT_EQ(notesFrom(run, "mission"), std::vector<std::string>{"mission 1 score " + std::to_string(score)})
        << run.raw;

    const RunReport again =
        playInProcess(folder.root, TestSupport::kStatusRoad, TestSupport::kStatusRoadFrames, {levelLooker()});
    EXPECT_TRUE(endedInOrder(again)) << tail(again.log);
    EXPECT_EQ(undeclaredNames(again.log), std::vector<std::string>{});
    for (const std::string& refused : refusals(again.log)) {
        EXPECT_NE(std::find(kNotCarriedYet.begin(), kNotCarriedYet.end(), refused), kNotCarriedYet.end())
            << refused;
    }
    EXPECT_EQ(notesFrom(again, "status"), std::vector<std::string>{"status Eko Lv 3 | 4 2 3"}) << again.raw;
}

} // namespace
