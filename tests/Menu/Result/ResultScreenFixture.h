#pragma once
// The result screen's data on the screen kit: the scores panel's and the level-up panel's elements with
// short animations, the rank, character, icon and status pictures, the touch areas of the bonus list
// and the statuses, the texts the screen formats, the result variables and a level table of 100 per
// level, all reachable through the game's file list too (for the result scene's own catalogue). The
// common screen and the system sounds (with the result's track-8 cues) are the fixture's.

#include "Menu/Result/ResultScoreList.h"
#include "Menu/Result/ResultUiCtrl.h"
#include "SampleGame/Declarations.h"
#include "SampleGame/MenuScreenWriters.h"
#include "SampleGame/Writers/LevelExpTableWriter.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/support/ScreenKit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport {

class ResultScreenFixture : public ScreenFixture {
protected:
    static constexpr std::uint32_t kRight = 1u << 1;
    static constexpr std::uint32_t kLeft = 1u << 3;
    static constexpr std::uint32_t kCancel = 1u << 4;
    static constexpr std::uint32_t kTriangle = 1u << 5;
    static constexpr std::uint32_t kSquare = 1u << 6;
    static constexpr std::uint32_t kDecide = 1u << 7;
    static constexpr int kResultTrack = 8;

    void SetUp() override {
        ScreenFixture::SetUp();
        common.Init();
        const ResultScreenWriter writer;
        screen("Result", writer);
        // Statuses 239..241 side by side; the bonus list's bar 242 inside its wheel area 243.
        std::vector<std::array<std::int32_t, 4>> areas(244, {0, 0, 1, 1});
        for (int k = 0; k < 3; ++k) {
            areas[static_cast<std::size_t>(239 + k)] = {100 + 200 * k, 500, 280 + 200 * k, 600};
        }
        areas[242] = {1500, 200, 1540, 547};
        areas[243] = {1000, 200, 1540, 547};
        touchAreas(areas);

        DeclareResultVariables(variables);
        for (const ScreenWriter::Text& text : writer.texts) {
            (text.category == 1 ? nameTexts : systemTexts).add(text.name, text.text);
        }
        for (int c = 0; c < 26; ++c) {
            char name[32];
            std::snprintf(name, sizeof name, "CHAPTER_TITLE_%03d", c);
            stageTexts.add(name, "Chapter " + std::to_string(c + 1));
        }
        for (int stage = 1; stage <= 26; ++stage) {
            CResultScoreList::SCORE_INFO info;
            info.stageNo = stage;
            info.isStory = 1;
            info.difficultyMask = 0x1E;
            info.moneyBonus = 50;
            info.parTime = 100;
            info.rankScore[0] = 400;
            info.rankScore[1] = 300;
            info.rankScore[2] = 200;
            info.rankScore[3] = 100;
            scores.records.push_back(info);
        }
        const std::vector<std::uint8_t> table = LevelExpTable(99, 100);
        scores.GetLevelReader().Walk(table.data(), static_cast<std::uint32_t>(table.size()));
        CResultScoreList::SetGlobal(&scores);
    }
    void TearDown() override {
        CResultScoreList::SetGlobal(nullptr);
        sounds.reset();
        ScreenFixture::TearDown();
    }
    void releaseScreens() override {
        result.Release();
        common.Release();
    }

    // Loads the screen, lists its packs in the game's file list, loads the texts and makes the sounds.
    void loadResult() {
        loadScreens();
        for (const char* language : {"ja", "en"}) {
            texts.addGameTexts(language, {systemTexts, nameTexts, {}, {}, {}, stageTexts});
        }
        for (const std::string& pack :
             {std::string(kModels), std::string(kMotions), std::string("rank_icon"),
              std::string("result_chara"), std::string("expchara_Icon"), std::string("result_icon")}) {
            texts.addPack(pack, packs[pack]);
        }
        texts.boot();
        sounds = std::make_unique<ScreenSounds>(game, manager.get(), soundCues());
    }
    // The controller built on the fixture's catalogue.
    void setUpResult() {
        loadResult();
        result.Init();
        result.Load(&catalog, "Result");
        result.Setup();
        ASSERT_TRUE(result.IsBuilt());
    }
    static std::vector<CueSpec> soundCues() {
        std::vector<CueSpec> cues;
        for (const char* cue : {"sys_result_1", "sys_result_2", "sys_result_3", "sys_decision_2",
                                "sys_cancel_1", "sys_cursor_1", "sys_ng_1", "sys_window_open_1",
                                "sys_window_close_1", "sys_result_roll_end", "sys_result_levelup"}) {
            cues.push_back({cue, 1});
        }
        cues.push_back({"sys_result_roll_start", 100});
        return cues;
    }
    // Plays the screen as a player who confirms everything: decide through the scores, both roll-ups and
    // the messages, every point of an allocation on the first status and its question answered yes, until
    // the screen asks what to do next and takes input. Whether it got there.
    bool confirmThrough(CResultUiCtrl& screen, const std::function<void()>& tick) {
        for (int i = 0; i < 600 && screen.state != 5; ++i) {
            const std::int32_t phase = screen.GetPanel().GetPhase();
            const std::int32_t levelUp = screen.GetLevelUpPanel().GetState();
            if (phase == 1 || phase == 4 || phase == 6 || levelUp == CLevelUpPanel::kMessages ||
                levelUp == CLevelUpPanel::kSpent) {
                press(kDecide);
            } else if (levelUp == CLevelUpPanel::kAllocating) {
                repeat(kDecide);
            } else if (levelUp == CLevelUpPanel::kQuestion && common.commonWindow.mode == 1) {
                // YES is the first button.
                if (common.commonWindow.cursor != 0) {
                    repeat(kLeft);
                } else {
                    press(kDecide);
                }
            }
            tick();
        }
        for (int i = 0; i < 61 && screen.state == 5; ++i) {
            tick();
        }
        return screen.state == 5;
    }
    // The cues started on the result track, in order.
    std::vector<std::string> resultSounds() const { return sounds->audio->cuesOn(kResultTrack); }

    // The texts of categories 0, 1 and 5, loaded by loadResult.
    GameTextBlockWriter systemTexts;
    GameTextBlockWriter nameTexts;
    GameTextBlockWriter stageTexts;
    TextPackFolder texts;
    CResultScoreList scores;
    CCommonUiCtrl common;
    std::unique_ptr<ScreenSounds> sounds;
    CResultUiCtrl result{&game};
};

} // namespace TestSupport
