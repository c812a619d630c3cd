/*
 * Plays the result screen of a cleared stage as a chain of numbered phases. Setup looks up the
 * screen's elements and hangs frame hooks on them, Start binds one result and fills the texts, and
 * Update then moves from the score page over the bonus page to the money and experience roll-ups.
 * After the roll-ups the phase is -1 and Update does nothing until OpenNextChoice sets phase 8,
 * where the player's choice is read. The hooks run apart from Update and share its state: they
 * return at once while no result is bound, and otherwise push the current texts, styles and gauge
 * offsets into the elements.
 */
#include "Menu/Result/ResultPanel.h"

#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Menu/MenuPieces.h"
#include "Menu/Result/ResultData.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace MenuInput;

constexpr std::int32_t kResultTrack = 8;
// Serves as the user name given to the loop sound, not as its cue; stopRollSound finds the sound
// again by this name.
constexpr const char* kRollSound = "GameSoundSE_result_exp_loop";
constexpr std::int32_t kScrollArea = 242;
constexpr std::int32_t kWheelArea = 243;
// Travel of an experience gauge's end joint: an offset of -483 is an empty gauge, 0 a full one.
constexpr float kGaugeWidth = 483.0f;
constexpr float kBarLength = 347.0f;
// Counted in the units of Update's step. With a step of 1 the first frame that reads the choice is
// the 61st, as the sum has to exceed 60.
constexpr float kChoiceDelay = 60.0f;
// 98, the last valid index into the level thresholds; on screen it reads as level 99, because the
// texts show the index plus one.
constexpr std::int32_t kLastLevel = CResultData::kLevelCount - 1;
// Indexed by the rank, so the order from worst to best must stay; the letter also becomes part of
// the image names.
constexpr const char* kRankLetters[5] = {"c", "b", "a", "s", "v"};
constexpr const char* kCharaPictures[3] = {"ui_result_character_eko", "ui_result_character_venn",
                                           "ui_result_character_oru"};

bool decideOrCancelOrClick() {
    const Xellib::Pad pad(0);
    return (pad.pressed & (kDecide | kCancel)) != 0 ||
           (MenuInput::Clicks() & (kLeftClick | kRightClick)) != 0;
}

// Language index 1 gets smaller slot scales in the money, score and bonus texts.
bool isEnglish() {
    return CGameCom::GetTextLanguageIndex() == 1;
}

// A result sound on its own track, optionally named for a later stop.
void playResultSound(const char* cue, const char* userName = nullptr) {
    XelEngine::Component::ComponentBase* sound = SoundManager::CreateAudioPlay(cue, kResultTrack);
    // Without a sound component there is nothing to name, and the screen goes on silently.
    if (sound != nullptr && userName != nullptr) {
        sound->setUserName(userName);
    }
}

// Only the roll-up loop itself: a search by user name also finds names that merely contain it.
void stopRollSound() {
    XelEngine::ComponentManager* manager = XelEngine::getComponentManager();
    if (manager == nullptr) {
        return;
    }
    for (XelEngine::Component::ComponentBase* sound : manager->searchUserName(kRollSound)) {
        if (std::strcmp(sound->getUserName(), kRollSound) == 0) {
            manager->deleteComponent(sound);
        }
    }
}

// The player's character id is a picture only for the three heroines.
bool hasPicture(std::int32_t id) {
    // Also guards the index into kCharaPictures, so the bound must follow that array's size. An
    // absent player's id of -1 fails here too.
    return id >= 0 && id < 3;
}

void setJointImage(CScriptUi& element, const char* joint, const CFileCatalog* catalog, const char* pack,
                   const char* item) {
    element.SetJointImage(joint, FindPackImage(catalog, pack, item));
}

// "1234 POINT": the score with its thousands marked, then the unit text.
void formatScore(CResultPanel::Text& out, std::int32_t score) {
    // 1234 comes out as "1,234" with the unit text directly behind it: the format adds no blank. A
    // text too long for the buffer is cut, not overrun.
    std::snprintf(out.data(), out.size(), "%s%s", FormatWithCommas(score).c_str(), MenuText(0, "POINT", 0));
}

} // namespace

// Collects the digits from the lowest up and reverses them at the end. -1234567 is gathered as
// "765,432,1-" and returned as "-1,234,567".
std::string FormatWithCommas(std::int64_t value) {
    const bool negative = value < 0;
    // The magnitude as unsigned, so the most negative value has one too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits;
    std::int32_t group = 0;
    // The body runs once before the test, so 0 gives "0" and not an empty text.
    do {
        // The comma is written only when a further digit follows a full group of three, so 123
        // gets no leading comma while 1234 becomes "1,234".
        if (group == 3) {
            digits.push_back(',');
            group = 0;
        }
        digits.push_back(static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
        ++group;
    } while (magnitude != 0);
    if (negative) {
        digits.push_back('-');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// Prepares one player's bar for the roll from the experience before the stage to that after it.
// The result is kept by pointer and read again in each Step, so it has to outlive the roll.
void CResultPanel::EXP_BAR::Init(const CResultData& result, std::int32_t at) {
    position = at;
    data = &result;
    const CResultData::Player& player = result.players.at(static_cast<std::size_t>(at));
    // Both ends of the roll are capped at the last threshold, so experience beyond the level table
    // is not rolled or shown.
    const std::int32_t last = result.levelExp[kLastLevel];
    playerId = player.id;
    targetExp = std::min(player.expAfter, last);
    shownExp = std::min(player.expBefore, last);
    // The starting level is taken from the result; from the first Step on it is derived from the
    // shown experience instead.
    level = player.levelBefore;
    levelUp = player.levelUp;
    gauge = result.LevelGauge(level, shownExp);
    targetGauge = result.LevelGauge(level, targetExp);
}

// Advances the shown experience by one frame and derives level and gauges from it. Returns true
// when the level rose in this call, once even if several levels were passed, so the caller plays a
// single sound.
bool CResultPanel::EXP_BAR::Step() {
    const std::int64_t rest = std::int64_t{targetExp} - shownExp;
    // A hundredth of the rest plus 3: with 1000 left the step is 13, with 50 left it is 3. The
    // fixed part keeps the roll from stalling near its end, and the minimum below stops it exactly
    // on the target.
    const std::int64_t step = 3 + static_cast<std::int64_t>(static_cast<double>(rest) * 0.01);
    shownExp = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{shownExp} + step, targetExp));
    const std::int32_t before = level;
    level = LevelIndexOf(data->levelExp, shownExp);
    gauge = data->LevelGauge(level, shownExp);
    // Measured against the current level, so the target gauge has to be renewed whenever the level
    // changes.
    targetGauge = data->LevelGauge(level, targetExp);
    return level > before;
}

// Must run before Start. The screen has to contain each element named here, since the pointers are
// used directly afterwards.
void CResultPanel::Setup(CGameCom* game, CUiCtrlBase* screen, CFileCatalog* catalog) {
    _game = game;
    _screen = screen;
    _catalog = catalog;
    _background = screen->GetElement("ui_result_bg", 0);
    _chara = screen->GetElement("ui_result_chara", 0);
    _scoreWindow = screen->GetElement("ui_result_wnd", 0);
    _bonusWindow = screen->GetElement("ui_result_wnd_killCount", 0);
    _moneyWindow = screen->GetElement("ui_result_wnd_exp", 0);
    _timePanel = screen->GetElement("ui_result_pnl_time", 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        _scorePanels[static_cast<std::size_t>(i)] = screen->GetElement("ui_result_pnl_score", i);
    }
    _rank = screen->GetElement("ui_result_rank", 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        _expPanels[static_cast<std::size_t>(i)] = screen->GetElement("ui_result_pnl_exp", i);
    }
    for (std::int32_t i = 0; i < kVisibleLines; ++i) {
        _bonusPanels[static_cast<std::size_t>(i)] = screen->GetElement("pnl_bonusScore", i);
    }
    // The hooks capture this panel by its address, so it must not be moved or destroyed while the
    // elements can still call them.
    _scoreWindow->SetHook(0, ElementHook([this](CScriptUi& e) { OnScoreWindowFrame(e); }));
    _chara->SetHook(0, ElementHook([this](CScriptUi& e) { OnCharaFrame(e); }));
    _timePanel->SetHook(0, ElementHook([this](CScriptUi& e) { OnTimeFrame(e); }));
    for (CScriptUi* panel : _scorePanels) {
        panel->SetHook(0, ElementHook([this](CScriptUi& e) { OnScoreFrame(e); }));
    }
    _bonusWindow->SetHook(0, ElementHook([this](CScriptUi& e) { OnBonusWindowFrame(e); }));
    for (CScriptUi* line : _bonusPanels) {
        line->SetHook(0, ElementHook([this](CScriptUi& e) { OnBonusLineFrame(e); }));
    }
    _moneyWindow->SetHook(0, ElementHook([this](CScriptUi& e) { OnMoneyWindowFrame(e); }));
    for (CScriptUi* panel : _expPanels) {
        panel->SetHook(0, ElementHook([this](CScriptUi& e) { OnExpPanelFrame(e); }));
    }
    // Items 0 to 2 are fixed captions in the slots of the same number. Item 3 of this text is the
    // amount format used by RefreshMoneyTexts, and slots 3 and 4 are filled by the window's frame
    // hook.
    for (std::int32_t i = 0; i < 3; ++i) {
        Text& caption = _moneyCaptions[static_cast<std::size_t>(i)];
        std::snprintf(caption.data(), caption.size(), "%s", MenuText(0, "RESULT_MONEY_AND_EXP", i));
        _moneyWindow->SetSlotString(caption.data(), i);
    }
    std::snprintf(_bonusTitle.data(), _bonusTitle.size(), "%s", MenuText(0, "RESULT_BONUS_TITLE", 0));
    _bonusWindow->SetSlotString(_bonusTitle.data(), 0);
}

// Binds a result and rewinds the panel to phase 0. The data is held by pointer, here and in the
// bars, and must stay alive as long as the panel shows it.
void CResultPanel::Start(const CResultData& data, std::int32_t chapter) {
    _scroll = 0;
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        if (common->IsInfoWindowShown()) {
            common->CloseInfoWindow();
        }
        common->SetMenuTitle(3, _background->GetPriority() - 1);
    }
    SortUiRoot();

    // From here on the frame hooks do their work, as a null pointer is what held them back.
    _data = &data;
    _chapter = chapter;
    _phase = 0;
    _choice = 0;
    _wait = 0.0f;
    _expRolling = false;
    // Chapter 24 or later in mode 1. HandleNextChoiceInput then ignores cancel and the two extra
    // choices.
    _finalStoryChapter = _game->gameMode == 1 && chapter > 23;

    _background->setRender(true, true);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The bars must be set before RefreshExpTexts below, which reads their level and
        // experience.
        _bars[static_cast<std::size_t>(i)].Init(data, i);
    }
    // Phase 0 of Update waits for this animation to end before it goes on.
    _scoreWindow->PlayAnim("in");
    _chara->PlayAnim("in");
    _rank->PlayAnim("in");
    for (CScriptUi* line : _bonusPanels) {
        line->PlayAnim("loop");
    }
    for (std::size_t i = 0; i < 2; ++i) {
        _playerIds[i] = data.players[i].id;
    }

    // The clamp keeps the rank inside the five letters: rank 3 gives "s" and the image
    // "ui_result_rank_s", while a rank of 7 would be treated as 4, "v".
    const char* letter = kRankLetters[std::clamp(data.rank, 0, 4)];
    const std::string rankImage = std::string("ui_result_rank_") + letter;
    setJointImage(*_rank, "rank", _catalog, "rank_icon", rankImage.c_str());
    setJointImage(*_rank, "rank_eff", _catalog, "rank_icon", rankImage.c_str());
    setJointImage(*_rank, "rank_frame", _catalog, "rank_icon",
                  (std::string("ui_result_rank_frame_") + letter).c_str());
    setJointImage(*_rank, "rank_text", _catalog, "rank_icon",
                  (std::string("ui_result_rank_text_") + letter).c_str());

    // One large picture stands for the whole team: player 0's character if the flag is set, else
    // player 1's.
    const std::int32_t pictured = _game->GetFlag("UsePlayer1") != 0 ? _playerIds[0] : _playerIds[1];
    if (hasPicture(pictured)) {
        setJointImage(*_chara, "player00", _catalog, "result_chara",
                      kCharaPictures[static_cast<std::size_t>(pictured)]);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (hasPicture(_playerIds[i])) {
            char icon[32];
            // The id is padded to two digits, so id 1 asks for "result_charaIcon_01".
            std::snprintf(icon, sizeof icon, "result_charaIcon_%02d", _playerIds[i]);
            setJointImage(*_expPanels[i], "chara_icon", _catalog, "expchara_Icon", icon);
        }
    }

    FillBonusLines();
    FillScoreTexts();
    // Start of the money roll: the full gain waits on one side and the old sum is shown on the
    // other. StepMoneyRollUp then moves the amount across.
    _moneyToRoll = data.moneyEarned;
    _moneyShown = data.moneyBefore;
    RefreshMoneyTexts();
    RefreshExpTexts();
    _background->SetJointVisible("title_frame", 0);
    _background->SetJointVisible("result", 0);
}

void CResultPanel::FillBonusLines() {
    const CResultData& data = *_data;
    const auto weight = [this](const char* pattern, std::int32_t number) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, number);
        return _game->GetVar(name);
    };
    for (std::int32_t j = 0; j < kBonusLines; ++j) {
        BONUS_LINE& line = _lines[static_cast<std::size_t>(j)];
        line.index = j;
        std::int64_t score = 0;
        if (j < 17) {
            line.count = _game->GetVar(CResultData::kViolentCounters[j]);
            // Widened before the multiplication, so a large count times a large weight cannot
            // overflow ahead of the clamp below.
            score = std::int64_t{line.count} * weight("ViolentScore%d", j);
        } else if (j == 17) {
            const bool extra = data.scoreInfo != nullptr && data.scoreInfo->clearKind == 2;
            // Without a clear of kind 2 the count is 0, which also makes the score 0. Otherwise
            // mode 3 counts its bosses and the other modes count one.
            line.count = !extra ? 0 : _game->gameMode == 3 ? _game->survivalBossCount : 1;
            score = std::int64_t{line.count} * data.GetExtraViolentScore();
        } else {
            line.count = _game->GetVar(CResultData::kCoolCounters[j - 18]);
            score = std::int64_t{line.count} * weight("CoolCombinationScore%d", j - 18);
        }
        // Weights and counts come from the save: the product is held to the 32-bit range.
        line.score = static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
        std::snprintf(line.name.data(), line.name.size(), "%s", MenuText(0, "RESULT_BONUS", j));
        FormatInto(line.countText, MenuText(0, "RESULT_BONUS_COUNT", 0), {line.count});
        std::snprintf(line.scoreText.data(), line.scoreText.size(), "%d", line.score);
    }
}

void CResultPanel::FillScoreTexts() {
    const CResultData& data = *_data;
    const std::int32_t mode = _game->gameMode;
    // Copied into the panel's own text, because the returned buffer is shared and changes with the
    // next call.
    std::snprintf(_playTime.data(), _playTime.size(), "%s", data.FormatPlayTime());
    // Mode 3 has a fixed text in place of a time score.
    if (mode == 3) {
        std::snprintf(_timeScore.data(), _timeScore.size(), "%s",
                      MenuText(0, "RESULT_SURVIVAL_NOTIMESCORE", 0));
    } else {
        formatScore(_timeScore, data.timeScore);
    }
    formatScore(_coolScore, data.coolScore);
    formatScore(_violentScore, data.violentScore);
    formatScore(_totalScore, data.totalScore);
    // Caption 0 belongs to the time panel, 1 and 2 to the cool and violent panels and 3 to the
    // total in the score window.
    for (std::int32_t i = 0; i < 4; ++i) {
        Text& caption = _scoreCaptions[static_cast<std::size_t>(i)];
        std::snprintf(caption.data(), caption.size(), "%s", MenuText(0, "RESULT_SCORE_LIST", i));
    }
    _timePanel->SetSlotString(_scoreCaptions[0].data(), 0);
    _timePanel->SetSlotString(_playTime.data(), 1);
    _timePanel->SetSlotString(_timeScore.data(), 2);
    _scorePanels[0]->SetSlotString(_scoreCaptions[1].data(), 0);
    _scorePanels[0]->SetSlotString(_coolScore.data(), 1);
    _scorePanels[1]->SetSlotString(_scoreCaptions[2].data(), 0);
    _scorePanels[1]->SetSlotString(_violentScore.data(), 1);

    // Picks the stage title's text name by mode: chapter 5 in mode 1 looks up "CHAPTER_TITLE_005".
    // A mode outside these four has no format and leaves the title empty.
    const char* format = mode == 1 || mode == 5   ? "CHAPTER_TITLE_%03d"
                         : mode == 2 || mode == 3 ? "SURVIVAL_TITLE_%03d"
                                                  : nullptr;
    _title[0] = '\0';
    if (format != nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, format, _chapter);
        const char* stage = MenuText(5, name, 0);
        // Mode 3 shows the stage name alone; the others add the difficulty after a blank.
        if (mode == 3) {
            std::snprintf(_title.data(), _title.size(), "%s", stage);
        } else {
            std::snprintf(_title.data(), _title.size(), "%s %s", stage,
                          MenuText(0, "DIFFICULT", _game->difficulty));
        }
    }
    _scoreWindow->SetSlotString(_title.data(), 0);
    _scoreWindow->SetSlotString(_scoreCaptions[3].data(), 1);
    _scoreWindow->SetSlotString(_totalScore.data(), 2);
}

// Has to be called after a change to either amount, since the window's hook passes on the
// formatted texts and not the numbers.
void CResultPanel::RefreshMoneyTexts() {
    const char* format = MenuText(0, "RESULT_MONEY_AND_EXP", 3);
    FormatInto(_moneyToRollText, format, {_moneyToRoll});
    FormatInto(_moneyShownText, format, {_moneyShown});
}

void CResultPanel::RefreshExpTexts() {
    for (std::size_t i = 0; i < 2; ++i) {
        const EXP_BAR& bar = _bars[i];
        // The level is an index from 0, so index 0 is shown as 1; the lower bound keeps a negative
        // index from showing less than 1.
        FormatInto(_levelTexts[i], MenuText(0, "RESULT_EXPBAR_LEVEL", 0), {std::max(bar.level + 1, 1)});
        std::snprintf(_expTexts[i].data(), _expTexts[i].size(), "%d", bar.shownExp);
        CScriptUi& panel = *_expPanels[i];
        // This runs on each frame of the roll, so a panel already in "up" or "upLoop" is left
        // alone; otherwise the animation would restart every time. ShowBonus puts the panels back
        // to "loop", and the first refresh of the roll then starts "up" again.
        if (bar.levelUp && !panel.IsCurrentAnim("up") && !panel.IsCurrentAnim("upLoop")) {
            panel.PlayAnim("up");
        }
    }
}

// Runs one frame of the current phase. Phases 1 and 8 wait for the player, the others advance by
// animation or roll-up. Leaving the switch by break applies the text scales, while a return skips
// them.
void CResultPanel::Update(float step) {
    switch (_phase) {
    case 0:
        if (_scoreWindow->IsCurrentAnim("in") && !_scoreWindow->IsEndAnim()) {
            for (CScriptUi* element :
                 {_scoreWindow, _timePanel, _scorePanels[0], _scorePanels[1], _chara, _rank}) {
                element->setRender(true, true);
            }
        } else {
            for (CScriptUi* element : {_timePanel, _scorePanels[0], _scorePanels[1]}) {
                element->PlayAnim("effect");
            }
            const std::int32_t rank = _data->rank;
            // Ranks up to 0 get the first sound, 1 to 3 the second, and 4 and above the third.
            PlayMenuSe(rank <= 0 ? "sys_result_1" : rank >= 4 ? "sys_result_3" : "sys_result_2");
            _phase = 1;
        }
        break;
    case 1:
        WaitScoreInput();
        break;
    case 2:
        // True only until the windows are first rendered, so this happens once. A player without
        // an id gets no experience panel.
        if (!_moneyWindow->isRendered()) {
            _bonusWindow->setRender(true, true);
            _moneyWindow->setRender(true, true);
            for (std::size_t i = 0; i < 2; ++i) {
                _expPanels[i]->setRender(_playerIds[i] >= 0, true);
            }
        }
        // Both windows must have reached "loop" before the money starts to roll.
        if (_bonusWindow->IsCurrentAnim("loop") && _moneyWindow->IsCurrentAnim("loop")) {
            _phase = 3;
        }
        break;
    case 3:
        playResultSound("sys_result_roll_start", kRollSound);
        _phase = 4;
        break;
    case 4:
        // The skip has to come before the step: it adds the whole rest at once, and the step then
        // applies the money limit and renews the texts in the same frame.
        SkipMoneyRollUp();
        StepMoneyRollUp();
        if (_moneyToRoll <= 0) {
            const CGameInventory* inventory = CGameInventory::GetGlobal();
            // Checked when the roll ends, and against the money in the inventory rather than the
            // amount on screen.
            if (inventory != nullptr && inventory->GetMoney() >= _game->GetVar("MoneyAchieveGoal")) {
                NetworkSub::UnlockAchievement("Money1000000Z");
            }
            playResultSound("sys_result_roll_end");
            _phase = 5;
        }
        break;
    case 5:
    case 6:
        // Phase 5 is only the entry into 6: it starts the loop sound and goes straight on to the
        // first step of the bars in the same frame.
        if (_phase == 5) {
            playResultSound("sys_result_roll_start", kRollSound);
            _phase = 6;
            _expRolling = true;
        }
        SkipExpRollUp();
        for (EXP_BAR& bar : _bars) {
            if (bar.Step()) {
                playResultSound("sys_result_levelup");
            }
        }
        RefreshExpTexts();
        // Both bars must arrive. An absent player's bar goes from 0 to 0 and so does not hold up
        // the other.
        if (_bars[0].shownExp == _bars[0].targetExp && _bars[1].shownExp == _bars[1].targetExp) {
            _phase = 7;
        }
        break;
    case 7:
        // Removes every sound that still carries the loop's name, whether phase 3 or phase 5
        // started it.
        stopRollSound();
        playResultSound("sys_result_roll_end");
        // Parks the panel: Update returns early and the money window's hook no longer sets its
        // amounts. OpenNextChoice is what wakes it again.
        _phase = -1;
        break;
    case 8: {
        const auto reached = [this](std::int32_t heroine) {
            // Compares with 98, the index that is displayed as level 99.
            return _game->GetPlayerRecord(_game->GetSaveSlot(), heroine)[0] >= kLastLevel;
        };
        if (reached(0)) {
            NetworkSub::UnlockAchievement("EkoLevel99");
        }
        if (reached(1)) {
            NetworkSub::UnlockAchievement("VennLevel99");
        }
        if (reached(0) && reached(1)) {
            NetworkSub::UnlockAchievement("EkoAndVennLevel99");
        }
        _wait += step;
        // Holds back input for a moment, so a press meant for the step before does not pick a
        // choice by accident.
        if (_wait <= kChoiceDelay) {
            return;
        }
        HandleNextChoiceInput();
        // Once a choice is made, the help panel and title close and the panel parks again. The
        // choice itself stays in _choice until the next Start or OpenNextChoice.
        if (_choice >= 1 && _choice <= 4) {
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->CloseHicPanel();
                common->menuTitle.Close();
                if (common->menuTitle.element != nullptr) {
                    common->menuTitle.element->SkipAnimToEnd();
                }
            }
            _phase = -1;
        }
        break;
    }
    default:
        return;
    }
    ApplyTextScales();
}

void CResultPanel::ApplyTextScales() {
    // English shrinks the captions further, from 0.66 to 0.495.
    const float money = 0.66f * (isEnglish() ? 0.75f : 1.0f);
    for (std::int32_t slot = 0; slot < 3; ++slot) {
        SetSlotScale(*_moneyWindow, slot, money);
    }
    for (CScriptUi* panel : _expPanels) {
        SetSlotScale(*panel, 1, 0.65f);
    }
}

void CResultPanel::WaitScoreInput() {
    if (decideOrCancelOrClick()) {
        ShowBonus();
    }
}

// Swaps the score page for the bonus page. Phase 2 renders the new windows on the next Update and
// waits for their "in" to lead into "loop".
void CResultPanel::ShowBonus() {
    _phase = 2;
    _bonusWindow->PlayAnim("in");
    _moneyWindow->PlayAnim("in");
    for (CScriptUi* panel : _expPanels) {
        panel->PlayAnim("loop");
    }
    _scoreWindow->PlayAnim("out");
}

// Moves a hundredth of the rest plus 7 from the waiting amount to the shown one: with 1000 left,
// 17 move and 983 remain. With 5 left the step is cut to 5, so the rest ends exactly at 0.
void CResultPanel::StepMoneyRollUp() {
    const std::int64_t rest = _moneyToRoll;
    const std::int64_t step = std::min<std::int64_t>(rest / 100 + 7, rest);
    const std::int64_t shown = std::int64_t{_moneyShown} + step;
    _moneyToRoll = static_cast<std::int32_t>(rest - step);
    // The shown sum stops at the limit while the rest still runs down to 0, so the phase ends even
    // when the purse is full.
    _moneyShown = static_cast<std::int32_t>(std::min<std::int64_t>(shown, _game->GetVar("MoneyMax")));
    RefreshMoneyTexts();
}

void CResultPanel::SkipMoneyRollUp() {
    if (!decideOrCancelOrClick()) {
        return;
    }
    const std::int64_t shown = std::int64_t{_moneyShown} + _moneyToRoll;
    _moneyShown = static_cast<std::int32_t>(std::clamp<std::int64_t>(shown, INT32_MIN, INT32_MAX));
    _moneyToRoll = 0;
}

// Puts both bars on their targets. The extra Step moves nothing further but derives level and
// gauges from the new value and reports a level gained by the jump; the regular Step after it then
// sees no rise.
void CResultPanel::SkipExpRollUp() {
    if (!decideOrCancelOrClick()) {
        return;
    }
    for (EXP_BAR& bar : _bars) {
        bar.shownExp = bar.targetExp;
        if (bar.Step()) {
            playResultSound("sys_result_levelup");
        }
    }
}

// Starts phase 8 with no choice made and the input delay reset. The help text depends on what can
// be chosen: in mode 1 item 1 when the story ends here, 3 when the final chapter is cleared, else
// 0; mode 3 uses 4 and other modes 2.
void CResultPanel::OpenNextChoice(bool storyContinues) {
    _choice = 0;
    _phase = 8;
    _wait = 0.0f;
    const std::int32_t mode = _game->gameMode;
    std::int32_t help = 2;
    if (mode == 1) {
        help = !storyContinues ? 1 : _game->IsFinalChapterCleared() ? 3 : 0;
    } else if (mode == 3) {
        help = 4;
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        CHicPanel::TEXT text;
        text.text0 = MenuText(0, "RESULT_NEXT_HELP", 0);
        text.text1 = MenuText(0, "RESULT_NEXT_KEYHELP", help);
        common->hicPanel.Open(text);
    }
}

// Reads one frame of input for the choice and for scrolling the bonus list. Decide gives 1 in mode
// 1, cancel 2, and triangle and square 3 and 4 once the final chapter is cleared. In other modes
// triangle gives 1, except in mode 3.
void CResultPanel::HandleNextChoiceInput() {
    const Xellib::Pad pad(0);
    const std::uint32_t clicks = MenuInput::Clicks();
    const bool cancel = (pad.pressed & kCancel) != 0 || (clicks & kRightClick) != 0;
    const auto choose = [this](std::int32_t choice, const char* sound) {
        _choice = choice;
        PlayMenuSe(sound);
    };
    if (_game->gameMode == 1) {
        if ((pad.pressed & kDecide) != 0) {
            choose(1, "sys_decision_2");
        }
        if (!_finalStoryChapter) {
            if (cancel) {
                choose(2, "sys_cancel_1");
            } else if (_game->IsFinalChapterCleared()) {
                if ((pad.pressed & kTriangle) != 0) {
                    choose(3, "sys_decision_2");
                } else if ((pad.pressed & kSquare) != 0) {
                    choose(4, "sys_decision_2");
                }
            }
        }
    } else if ((pad.pressed & kTriangle) != 0 && _game->gameMode != 3) {
        choose(1, "sys_decision_2");
    } else if (cancel) {
        choose(2, "sys_cancel_1");
    }

    const std::int32_t before = _scroll;
    const CUiHitArea wheel(kWheelArea, kWheelArea, kWheelArea);
    const CUiScrollArea bar(kScrollArea, static_cast<float>(kVisibleLines) / static_cast<float>(kBonusLines));
    // One source moves the list per frame, in this order: up, down, a page right, a page left,
    // then the held bar. Since a left click comes last, dragging the bar does not count as a
    // choice.
    if ((pad.repeated & kUp) != 0 || wheel.IsWheelUp()) {
        --_scroll;
    } else if ((pad.repeated & kDown) != 0 || wheel.IsWheelDown()) {
        ++_scroll;
    } else if ((pad.repeated & kRight) != 0) {
        _scroll += kVisibleLines;
    } else if ((pad.repeated & kLeft) != 0) {
        _scroll -= kVisibleLines;
    } else if (bar.IsHeld()) {
        _scroll = static_cast<std::int32_t>(std::lround(bar.GetScrollRate() * kLastScroll));
    } else if ((clicks & kLeftClick) != 0 && !CUiHitArea(kScrollArea, kWheelArea, 0).IsClicked()) {
        choose(1, "sys_decision_2");
    }
    // The clamp comes before the comparison, so pressing up at the top goes from 0 to -1 and back
    // to 0 without a cursor sound.
    _scroll = std::clamp(_scroll, 0, kLastScroll);
    if (_scroll != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

void CResultPanel::OnScoreWindowFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    SetSlotStyle(element, 0, "PopFury36OutRed");
    SetSlotStyle(element, 2, "ResultTotal");
}

void CResultPanel::OnCharaFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    element.SetJointVisible("player00", _playerIds[0] >= 0 ? 1 : 0);
}

void CResultPanel::OnTimeFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    SetSlotStyle(element, 0, "NoOutline");
    SetSlotStyle(element, 1, "BasicOutBlue");
    SetSlotStyle(element, 2, "BasicOutBlue");
    SetSlotScale(element, 2, isEnglish() ? 0.8f : 1.0f);
}

void CResultPanel::OnScoreFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    SetSlotStyle(element, 0, "NoOutline");
    SetSlotStyle(element, 1, "BasicOutBlue");
    SetSlotScale(element, 1, isEnglish() ? 0.8f : 1.0f);
}

void CResultPanel::OnBonusWindowFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    SetSlotStyle(element, 0, "PopFury36OutRed");
    SetSlotStyle(element, 1, "PopFury36Red");
    for (const char* joint : {"scbar_base", "scbar_white", "frame_shita", "frame_ue"}) {
        element.SetJointVisible(joint, 1);
    }
    // Both ends of the bar are placed by their share of the list. At scroll 0 the top end has no
    // offset and the lower end is raised by the share of lines below the view; with half the lines
    // above the view, the top end sits at -173.5.
    const float p = static_cast<float>(_scroll);
    const float lines = static_cast<float>(kBonusLines);
    element.OffsetJoint("sc_bar_end", 0.0f, kBarLength - (p + kVisibleLines) / lines * kBarLength, 0.0f);
    element.OffsetJoint("sc_bar_top", 0.0f, -p / lines * kBarLength, 0.0f);
}

void CResultPanel::OnBonusLineFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    const std::int32_t at = std::clamp(_scroll + element.GetIndex(), 0, kBonusLines - 1);
    BONUS_LINE& line = _lines[static_cast<std::size_t>(at)];
    element.SetSlotString(line.name.data(), 0);
    element.SetSlotString(line.countText.data(), 1);
    element.SetSlotString(line.scoreText.data(), 2);
    SetSlotStyle(element, 0, "BonusName");
    SetSlotStyle(element, 1, "BonusCount");
    SetSlotStyle(element, 2, "NoOutline");
    SetSlotScale(element, 0, isEnglish() ? 0.58f : 0.8f);
}

void CResultPanel::OnMoneyWindowFrame(CScriptUi& element) {
    if (_data == nullptr || _phase == -1) {
        return;
    }
    element.SetSlotString(_moneyToRollText.data(), 3);
    element.SetSlotString(_moneyShownText.data(), 4);
}

void CResultPanel::OnExpPanelFrame(CScriptUi& element) {
    if (_data == nullptr) {
        return;
    }
    const std::size_t i = static_cast<std::size_t>(std::clamp(element.GetIndex(), 0, 1));
    const bool player = _playerIds[i] >= 0;
    // Set on each frame, so the panel appears and disappears with the money window and stays
    // hidden for an absent player.
    element.setRender(player && _moneyWindow->isRendered(), true);
    if (!player) {
        return;
    }
    element.SetSlotString(_levelTexts[i].data(), 0);
    element.SetSlotString(_expTexts[i].data(), 1);
    const EXP_BAR& bar = _bars[i];
    // The offset pulls the gauge's end back from full: 0.5 gives -241.5, 1 gives 0.
    element.OffsetJoint("j_gaugeYellow_end", bar.gauge * kGaugeWidth - kGaugeWidth, 0.0f, 0.0f);
    // Until the experience starts rolling, the white target gauge is held at empty, so the coming
    // gain is not shown early.
    const float target = _expRolling ? bar.targetGauge * kGaugeWidth - kGaugeWidth : -kGaugeWidth;
    element.OffsetJoint("j_gaugeWhite_end", target, 0.0f, 0.0f);
}
