#include "Game/Scene/ResultScene.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Common/TextTag.h"
#include "Game/Boot/Load.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Scene/CharacterSelect.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Stage/GameAction.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/Result/ResultScoreList.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/Pause/SkillCommand.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/TTimerEvent.h"
#include "Xellib/Source/System/TimerDeltaTime.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr std::uint64_t kResultSceneArenaBytes = 0x8000000; // 128 MiB
constexpr std::int32_t kLastChapter = 24;
constexpr std::int32_t kMaxLevelIndex = 98;
constexpr std::int32_t kResultTrigger = 0;
constexpr std::int32_t kMessageSize = 256;

// The record position of the context's flow script in the flow index, -1 when absent.
std::int32_t flowIndexPosition(const CGameCom& game) {
    const CFlowIndex* index = CFlowIndex::GetGlobal();
    if (index == nullptr) {
        return -1;
    }
    const std::uint32_t wanted = game.GetFlowScriptName().GetHash();
    for (std::int32_t record = 0; record < index->GetRecordCount(); ++record) {
        const auto name = index->GetScriptName(record);
        if (name && CHashWrap(name->c_str()).GetHash() == wanted) {
            return record;
        }
    }
    return -1;
}

const char* textOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

TResultScene::TResultScene(CGameCom* game, std::int32_t returnEvent)
    : CSceneTask(game, returnEvent), _resultUi(game) {}

TResultScene::~TResultScene() = default;

std::int32_t TResultScene::first() {
    // The level table and the time scores, read when the scene starts rather than when the controller
    // makes it.
    _record.Init(GetGameCom());
    _catalog.Initialize(kResultSceneArenaBytes);
    PostEventAfter(this, 0.0f, 4);
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->questClear.checking = 0;
    }
    return Idle;
}

void TResultScene::computeResult() {
    CGameCom& game = *GetGameCom();
    _twoPartStage = IsTwoPartStage(game);
    _chapter = std::max(0, game.currentChapter);
    CGameInventory* inventory = CGameInventory::GetGlobal();
    _record.Compute(_chapter, inventory != nullptr ? inventory->GetMoney() : 0);
    // Without its record a damaged score list would give a result of nothing, saved over what the player
    // had: the result is refused before it touches the game (the net takes the scene out). The list serves
    // the story's chapters alone (played in order or chosen); other modes have no record in it.
    const bool scoredByTheList = game.gameMode == 1 || game.gameMode == 5;
    if (const CResultScoreList* list = CResultScoreList::GetGlobal();
        _record.scoreInfo == nullptr && scoredByTheList && (list == nullptr || !list->IsWhole())) {
        throw std::runtime_error("the result score list was refused or cut short; the result is not counted");
    }
    const std::int32_t time = static_cast<std::int32_t>(_record.playTime);
    // The one line a headless run shows of the result; the ranks' letters are those of its images.
    std::printf("Result: time %d s, score %d, rank %c, money %d.\n", time, _record.totalScore,
                "CBASV"[std::clamp(_record.rank, 0, 4)], _record.moneyEarned);
    std::fflush(stdout);
    StoreResults(game.gameMode == 1, _chapter, game.difficulty, _record.totalScore, time, _record.rank);
    if (game.gameMode == 4) {
        return;
    }
    if (inventory != nullptr) {
        inventory->AddMoney(_record.moneyEarned);
    }
    if (game.GetVar("NoDamageClearCount") != 0) {
        game.AddRecord(11); // "RecordNoDamage"
    }
    if (_record.rank == 4) {
        game.AddRecord(15); // "RecordGetGrandRank"
    }
    if (CSkillCommand* skills = CSkillCommand::GetGlobal()) {
        const CPlayerSlot* slots[2] = {&game.player1, &game.player2};
        for (std::size_t i = 0; i < 2; ++i) {
            const std::int32_t character = slots[i]->characterIndex;
            if (character < 0) {
                continue;
            }
            // A damaged level word (2^31 - 1) must not overflow into a negative level.
            const std::int32_t stored =
                std::clamp(game.GetPlayerRecord(game.GetSaveSlot(), character)[0], 0, kMaxLevelIndex);
            const std::int32_t reached = LevelIndexOf(_record.levelExp, _record.players[i].expAfter);
            skills->UpdateUnlocks(character, reached + 1, stored + 1);
        }
    }
}

void TResultScene::StoreResults(bool story, std::int32_t chapter, std::int32_t difficulty, std::int32_t score,
                                std::int32_t time, std::int32_t rank) {
    CGameCom& game = *GetGameCom();
    RecordClearTime(chapter, time);
    if (story) {
        game.SetFlag("ContinueGame", 0);
        if (chapter + 1 <= kLastChapter) {
            game.SetSelectingStageId(chapter + 1);
            game.SetChapterScript(chapter + 2, game.difficulty);
            game.SetVar("StoryChapter", flowIndexPosition(game));
            game.SetVar("StoryFlowIndex", 1);
            game.SetVar("StoryRestartEvent", 0);
            game.SetVar("StoryArea", 0);
            game.continueFlowStep = 1;
            game.continueEvent = 0;
            game.continueArea = 0;
        }
        game.SetChapterResult(chapter, difficulty, score, time, rank);
    } else if (game.gameMode == 3) {
        const std::int32_t reached = game.GetVar("NowSurvivalWave") + 1;
        const std::int32_t record = game.GetVar("SurvivalMissionRecord");
        const bool better =
            reached > record || (reached == record && game.GetVar("ResultMissionScore00_1") < score);
        if (reached > record) {
            game.SetVar("SurvivalMissionRecord", reached);
        }
        if (better) {
            game.SetVar("ResultMissionTime00_1", time);
            game.SetVar("ResultMissionScore00_1", score);
            game.SetVar("ResultMissionRank00_1", rank);
        }
    } else if (game.gameMode == 5) {
        game.SetChapterResult(chapter, difficulty, score, time, rank);
    } else if (game.gameMode == 2) {
        game.SetMissionResult(chapter, difficulty, score, time, rank);
    }
    if (CUnlockManager* unlocks = CUnlockManager::GetGlobal()) {
        unlocks->CollectUnlocks(kResultTrigger);
    }
}

void TResultScene::RecordClearTime(std::int32_t chapter, std::int32_t time) {
    CGameCom& game = *GetGameCom();
    const bool fromStart = game.gameMode == 1 && game.continued == 0;
    if (!(fromStart || game.gameMode == 5) || game.difficulty != 3) {
        return;
    }
    const VariableName name = FormatVariableName("DLCUnlockClearTime%02d", chapter);
    const std::int32_t stored = game.GetVar(name.text);
    if (stored == 0 || stored >= time) {
        game.SetVar(name.text, time);
    }
}

void TResultScene::levelUp() {
    CGameCom& game = *GetGameCom();
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->PlayBgm("jin_00");
    }
    const CPlayerSlot* slots[2] = {&game.player1, &game.player2};
    const char* exc3[2] = {"EnablePlayer1EXC3", "EnablePlayer2EXC3"};
    const char* exc2[2] = {"EnablePlayer1EXC2", "EnablePlayer2EXC2"};
    const std::int32_t lv3 = game.GetVar("ExcLv3OpenLevel");
    const std::int32_t lv2 = game.GetVar("ExcLv2OpenLevel");
    for (std::size_t i = 0; i < 2; ++i) {
        ResultPlayerStatus status;
        const std::int32_t character = slots[i]->characterIndex;
        if (character >= 0) {
            const CResultRecord::Player& player = _record.players[i];
            // A result that handled no player (a stage without score settings) gained her nothing: what
            // the screen writes back is the experience she had saved, not an empty one.
            const std::int32_t saved = std::clamp(game.GetPlayerRecord(game.GetSaveSlot(), character)[1], 0,
                                                  CResultUiCtrl::kMaxExperience);
            const std::int32_t experience =
                std::min(player.id >= 0 ? player.expAfter : saved, _record.levelExp[98]);
            const std::int32_t level = LevelIndexOf(_record.levelExp, experience);
            // A damaged level word (2^31 - 1) must not overflow into a negative level.
            const std::int32_t stored =
                std::clamp(game.GetPlayerRecord(game.GetSaveSlot(), character)[0], 0, kMaxLevelIndex);
            const auto crosses = [&](std::int32_t at) { return level >= at && stored < at; };
            status.character = character;
            status.levelledUp = player.levelUp ? 1 : 0;
            status.levelIndex = level;
            status.experience = experience;
            status.statusPoints = 3 * std::max(0, level - stored);
            status.excLevel = game.GetFlag(exc3[i]) != 0 || crosses(lv3)   ? 2
                              : game.GetFlag(exc2[i]) != 0 || crosses(lv2) ? 1
                                                                           : 0;
        }
        _statuses[i] = status;
    }
    buildMessages();
    if (_resultUi.IsBuilt()) {
        try {
            _resultUi.Start(_record, _statuses, _messages, _chapter);
        } catch (const std::out_of_range& error) {
            // The menu title the screen had put up goes with it.
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->menuTitle.Close();
            }
            refuseScreen(error);
        }
    }
    if (!_resultUi.IsBuilt()) {
        // Without its screen the result leaves for the menu by itself; the heroines keep the experience
        // they gained, and the levels it brings wait for the next result that shows.
        for (std::size_t i = 0; i < 2; ++i) {
            if (_statuses[i].character >= 0) {
                game.GetPlayerRecord(game.GetSaveSlot(), _statuses[i].character)[1] =
                    std::clamp(_statuses[i].experience, 0, CResultUiCtrl::kMaxExperience);
            }
        }
        _state = kIdle;
        PostEventAfter(this, 0.0f, 15);
        return;
    }
    PostEventAfter(this, 0.0f, 9);
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->questClear.shown = 1;
        common->questClear.checking = 1;
    }
}

void TResultScene::buildMessages() {
    CGameCom& game = *GetGameCom();
    _messages.clear();
    const std::int32_t lv3 = game.GetVar("ExcLv3OpenLevel");
    const std::int32_t lv2 = game.GetVar("ExcLv2OpenLevel");
    CSkillCommand* skills = CSkillCommand::GetGlobal();
    for (std::size_t i = 0; i < 2; ++i) {
        const ResultPlayerStatus& status = _statuses[i];
        if (status.levelledUp == 0) {
            continue;
        }
        const std::int32_t id = _record.players[i].id;
        const char* name = id >= 0 ? textOrEmpty(GetGameText(1, "PLAYER_NAME", id)) : "";
        const auto add = [&](const char* key, int subIndex) {
            char text[kMessageSize];
            const FormatArgument argument(name);
            FormatText(text, kMessageSize, textOrEmpty(GetGameText(0, key, subIndex)), &argument, 1);
            _messages.emplace_back(text);
        };
        if (skills != nullptr && skills->HasNewCommand(status.character)) {
            add("STATUSUP_MESSAGE_SKILL_NEW", 0);
        }
        if (_record.CrossesLevel(static_cast<std::int32_t>(i), lv3)) {
            add("STATUSUP_MESSAGE_EXC", 1);
        }
        if (_record.CrossesLevel(static_cast<std::int32_t>(i), lv2)) {
            add("STATUSUP_MESSAGE_EXC", 0);
        }
    }
}

void TResultScene::refuseScreen(const std::exception& error) {
    Xellib::DebugLog::getInstance().printError(
        tsd::string((std::string("Result refused: ") + error.what()).c_str()));
    _resultUi.Release();
}

std::int32_t TResultScene::report(std::int32_t choice) {
    GetGameCom()->ResultReturnChoice() = choice;
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->StopBgm();
    }
    return End();
}

std::int32_t TResultScene::event(std::int32_t number) {
    std::printf("TResultScene::event %d\n", number);
    std::fflush(stdout);
    CGameCom& game = *GetGameCom();
    switch (number) {
    case 0:
        _state = kIdle;
        if (parent() != nullptr) {
            parent()->postEvent(0);
        }
        return Finished;
    case 1:
        _state = kIdle;
        _resultUi.HideAll();
        if (parent() != nullptr) {
            parent()->postEvent(1);
        }
        return Idle;
    case 4:
        computeResult();
        if (_twoPartStage) {
            PostEventAfter(this, 0.0f, 17);
        } else if (game.gameMode == 4) {
            _state = kIdle;
            PostEventAfter(this, 0.0f, 15);
        } else {
            _state = kLoading;
            PostEventAfter(this, 0.0f, 5);
        }
        return Idle;
    case 5:
        _resultUi.Init();
        _resultUi.Load(&_catalog, "Result");
        _state = kLoading;
        CreateLoadTask(this, 6)->AddCacheResource(&_catalog);
        return Idle;
    case 6:
        _catalog.MarkAllDone();
        try {
            _resultUi.Setup();
        } catch (const std::out_of_range& error) {
            refuseScreen(error);
        }
        _state = kBuilt;
        PostEventAfter(this, 0.0f, 7);
        return Idle;
    case 7:
        if (CSystemSound* sound = CSystemSound::GetGlobal()) {
            sound->StopBgm();
        }
        _state = kMusicStopped;
        PostEventAfter(this, 0.0f, 8);
        return Idle;
    case 8:
        _state = kRunning;
        levelUp();
        return Idle;
    case 9:
        _state = kRunning;
        return Running;
    case 12:
        _resultUi.HideAll();
        _state = kIdle;
        if (CResultUiCtrl::HasNextChapter(game, _chapter)) {
            return report(kNext);
        }
        return event(15);
    case 13:
        _resultUi.Hide();
        _state = kIdle;
        CreateCharacterSelect(this, &game, {.confirmEvent = 12, .cancelEvent = 18, .missionFlag = 0});
        return Idle;
    case 14:
    case 15:
    case 16:
        _resultUi.HideAll();
        _state = kIdle;
        game.ResultReturnChoice() = number - 12;
        game.RequestWriteSave();
        return report(number - 12);
    case 17:
        _resultUi.HideAll();
        _state = kIdle;
        if (CResultUiCtrl::HasNextChapter(game, _chapter)) {
            game.SetChapterScript(25, game.difficulty);
            game.SetSelectingStageId(24);
            return report(kNext);
        }
        return event(15);
    case 18:
        _resultUi.Resume();
        PostEventAfter(this, 0.0f, 9);
        return Idle;
    default:
        return state();
    }
}

std::int32_t TResultScene::update() {
    if (_state != kRunning) {
        return Running;
    }
    _resultUi.Update(GetTimerDeltaTime());
    const std::int32_t decision = _resultUi.decision;
    if (decision >= 0 && decision <= 4) {
        GetGameCom()->survivalBossCount = 0;
        _state = kIdle;
        postEvent(12 + decision);
    }
    return Running;
}
