#pragma once
// The result screen's data on the screen kit: the scores panel's and the level-up panel's elements with
// short animations, the rank, character, icon and status pictures, the touch areas of the bonus list
// and the statuses, the texts the screen formats, the result variables and a level table of 100 per
// level, all reachable through the game's file list too (for the result scene's own catalogue). The
// common screen and the system sounds (with the result's track-8 cues) are the fixture's.

#include "Menu/Result/ResultScoreList.h"
#include "Menu/Result/ResultUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "tests/support/LevelExpTableWriter.h"
#include "tests/support/ResultVariables.h"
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
        const char* screen = "Result";
        const auto windowAnims = std::vector{Anim("in", 5), Anim("loop", 20, true), Anim("out", 5)};
        element(screen, {.name = "ui_result_bg", .joints = {"title_frame", "result"}});
        element(screen, {.name = "ui_result_chara", .joints = {"player00"}, .animations = {Anim("in", 5)}});
        element(screen, {.name = "ui_result_wnd", .animations = {Anim("in", 5), Anim("out", 5)}});
        element(screen, {.name = "ui_result_wnd_killCount",
                         .joints = {"scbar_base", "scbar_white", "frame_shita", "frame_ue", "sc_bar_end",
                                    "sc_bar_top"},
                         .animations = windowAnims});
        element(screen, {.name = "ui_result_wnd_exp", .animations = windowAnims});
        element(screen, {.name = "ui_result_pnl_time", .animations = {Anim("effect", 5)}});
        for (int i = 0; i < 2; ++i) {
            element(screen, {.name = "ui_result_pnl_score", .index = i, .animations = {Anim("effect", 5)}});
        }
        element(screen, {.name = "ui_result_rank",
                         .joints = {"rank", "rank_eff", "rank_frame", "rank_text"},
                         .animations = {Anim("in", 5)}});
        for (int i = 0; i < 2; ++i) {
            element(screen,
                    {.name = "ui_result_pnl_exp",
                     .index = i,
                     .joints = {"chara_icon", "j_gaugeYellow_end", "j_gaugeWhite_end"},
                     .animations = {Anim("loop", 20, true), Anim("up", 5), Anim("upLoop", 20, true)}});
        }
        for (int i = 0; i < 6; ++i) {
            element(screen, {.name = "pnl_bonusScore", .index = i, .animations = {Anim("loop", 20, true)}});
        }
        for (const char* window : {"ui_result_wnd_killCount", "ui_result_wnd_exp"}) {
            followUp(screen, window, "in", "loop");
        }
        followUp(screen, "ui_result_pnl_exp", "up", "upLoop");
        element(screen, {.name = "ui_result_levelUp_base",
                         .joints = {"j1"},
                         .animations = {Anim("in", 4), Anim("out", 4)}});
        element(screen, {.name = "ui_result_levelUp_layout_A",
                         .joints = {"j1"},
                         .animations = {Anim("loop", 4, true), Anim("hop", 4), Anim("out", 4)},
                         .parent = "ui_result_levelUp_base",
                         .parentJoint = "j1"});
        element(screen, {.name = "ui_result_levelUp_layout_B",
                         .joints = {"j1"},
                         .animations = {Anim("in", 4)},
                         .parent = "ui_result_levelUp_base",
                         .parentJoint = "j1"});
        for (int k = 0; k < 3; ++k) {
            element(screen,
                    {.name = "ui_result_levelUp_icon",
                     .index = k,
                     .joints = {"icon_base"},
                     .animations = {Anim("onLoop", 4, true), Anim("offLoop", 4, true), Anim("push", 4)}});
        }
        for (int k = 0; k < 3; ++k) {
            element(screen, {.name = "ui_result_levelUp_gauge",
                             .index = k,
                             .joints = {"gauge_end"},
                             .animations = {Anim("countUp", 4)}});
        }
        for (const char* file : {"rank_icon", "result_chara", "expchara_Icon", "result_icon"}) {
            screenFile(screen, file);
        }
        std::vector<std::string> ranks;
        for (const char* letter : rankLetters) {
            for (const char* kind : {"ui_result_rank_", "ui_result_rank_frame_", "ui_result_rank_text_"}) {
                ranks.push_back(std::string(kind) + letter);
            }
        }
        imagePack("rank_icon", ranks);
        imagePack("result_chara",
                  {"ui_result_character_eko", "ui_result_character_venn", "ui_result_character_oru"});
        imagePack("expchara_Icon", {"result_charaIcon_00", "result_charaIcon_01", "result_charaIcon_02"});
        imagePack("result_icon", {"levelUp_icon_00", "levelUp_icon_01", "levelUp_icon_02"});
        // Statuses 239..241 side by side; the bonus list's bar 242 inside its wheel area 243.
        std::vector<std::array<std::int32_t, 4>> areas(244, {0, 0, 1, 1});
        for (int k = 0; k < 3; ++k) {
            areas[static_cast<std::size_t>(239 + k)] = {100 + 200 * k, 500, 280 + 200 * k, 600};
        }
        areas[242] = {1500, 200, 1540, 547};
        areas[243] = {1000, 200, 1540, 547};
        touchAreas(areas);

        DeclareResultVariables(variables);
        GameTextBlockWriter& system = systemTexts;
        system.add("RESULT_MONEY_AND_EXP", "Money")
            .add("RESULT_MONEY_AND_EXP", "Total")
            .add("RESULT_MONEY_AND_EXP", "Experience")
            .add("RESULT_MONEY_AND_EXP", "%d G")
            .add("RESULT_BONUS_TITLE", "Bonus")
            .add("RESULT_BONUS_COUNT", "x%d")
            .add("POINT", " pt")
            .add("RESULT_SURVIVAL_NOTIMESCORE", "no time score")
            .add("RESULT_EXPBAR_LEVEL", "Lv %d")
            .add("RESULT_NEXT_HELP", "What next?")
            .add("STATUSUP_GAUGE", "%d/%d")
            .add("STATUSUP_TITLE", "%s reached level %d")
            .add("STATUSUP_TITLE", "Raise your statuses")
            .add("STATUSUP_TITLE", "%d points left")
            .add("STATUS_UP_CHECK", "Keep these statuses?");
        for (int j = 0; j < 23; ++j) {
            system.add("RESULT_BONUS", "bonus " + std::to_string(j));
        }
        for (const char* caption : {"Time", "Cool", "Violent", "Total"}) {
            system.add("RESULT_SCORE_LIST", caption);
        }
        for (int k = 0; k < 5; ++k) {
            system.add("RESULT_NEXT_KEYHELP", "keys " + std::to_string(k));
            system.add("DIFFICULT", "difficulty " + std::to_string(k));
        }
        nameTexts.add("PLAYER_NAME", "Eko").add("PLAYER_NAME", "Venn").add("PLAYER_NAME", "Oru");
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

    static constexpr const char* rankLetters[5] = {"c", "b", "a", "s", "v"};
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
