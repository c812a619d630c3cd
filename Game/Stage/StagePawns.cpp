// The pawns the play task builds: the field, the players, the practice enemies.
#include "Common/SystemSound.h"
#include "Common/WorldFrameStep.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/PlayerStatusBindings.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Pawn/Pawn.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Placement/EventPack/PlacementEvents.h"
#include "Game/Player/PlayerController.h"
#include "Game/Scene/GameScene.h"
#include "Game/Stage/GameAction.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/System/BasicString.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include "Platform/Rand.h"
#include <functional>
#include <stdexcept>
#include <string>

namespace {

constexpr float kStagePi = 3.14159265358979f;
constexpr std::int32_t kStagePractice = 4;
constexpr std::int32_t kPracticeSituation = 3;
constexpr float kPracticeGameOverDelay = 5.0f;

// A group the start settings do not list is left out with a log line; the stage goes on.
void sendGroup(TPawn* pawn, const char* event, const char* group) {
    CHashWrap name(group);
    try {
        pawn->Send(event, &name);
    } catch (const std::out_of_range& error) {
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("group \"") + group + "\" not listed: " + error.what()).c_str()));
    }
}

// The AI reads its data's name as the framework's string.
void sendAIScript(TPawn* pawn, const char* name) {
    tsd::string text(name != nullptr ? name : "");
    pawn->Send("SetAIScript", &text);
}

void sendLevel(TPawn* pawn, const std::int32_t (&words)[4]) {
    std::int32_t block[4] = {words[0], words[1], words[2], words[3]};
    pawn->Send("SetLevel", block);
}

void startAIControl(TPawn* pawn) {
    pawn->Send("AddAIControl", pawn);
    pawn->Send("StartAIControl", nullptr);
}

// The practice stage's music: the chosen one of its situation, else an empty name.
void playPracticeMusic() {
    CSystemSound* sound = CSystemSound::GetGlobal();
    if (sound == nullptr) {
        return;
    }
    const std::int32_t chosen = sound->GetChosenBgm(kPracticeSituation);
    if (chosen == -1) {
        sound->PlaySituationBgm("", kPracticeSituation);
        return;
    }
    const char* name = BgmList()[static_cast<std::size_t>(chosen)];
    if (!IsSystemBgmPlaying(name)) {
        sound->PlayBgm(name);
    }
}

} // namespace

bool IsTwoPartStage(const CGameCom& game) {
    return game.gameMode == 1 && game.StoryStartKind() != 2 && game.GetSelectingStageId() == 23;
}

void SetUpPlayerPawn(const CGameActionSetting& setting, TPawn* pawn, CPawnScript* script, CPlayerSlot& slot,
                     const float* position) {
    CGameCom* game = setting.game;
    if (script != nullptr) {
        BuildPawnFromScript(script, pawn);
    }
    std::int32_t level[4];
    if (slot.characterIndex >= 0 && slot.characterIndex <= 2) {
        const std::int32_t* record = game->GetPlayerRecord(game->GetSaveSlot(), slot.characterIndex);
        level[0] = record[0];
        level[1] = record[2];
        level[2] = record[3];
        level[3] = record[4];
    } else {
        for (std::int32_t& word : level) {
            word = game->practice.enemyLevel;
        }
    }
    sendLevel(pawn, level);
    BindPlayerStatusEvents(slot, *game, *pawn);
    pawn->Send("StartNeutral", nullptr);
    startAIControl(pawn);
    sendAIScript(pawn, game->GetAIDataName(slot.characterName.GetString()));
    if (game->gameMode != kStagePractice) {
        if (setting.eventPack != nullptr) {
            if (const CStartPointEvent* start = setting.eventPack->GetStartPoint()) {
                pawn->SetTrans(start->GetPosition());
                pawn->SetRotate(start->GetRotation());
            }
        }
        return;
    }
    if (position != nullptr) {
        pawn->SetTrans(Xellib::Vector4{position[0], position[1], position[2], 1.0f});
    }
    pawn->Send("ClearGroupe", nullptr);
    sendGroup(pawn, "NewGroupe", "Player");
    sendGroup(pawn, "NewAttackGroupe", "Enemy");
    ApplyPracticeSettings(game->practice, *pawn);
    playPracticeMusic();
}

void SetUpPracticeEnemy(const CGameActionSetting& setting, TPawn* pawn) {
    CGameCom* game = setting.game;
    if (setting.scene != nullptr && setting.scene->GetPracticeEnemyScript() != nullptr) {
        BuildPawnFromScript(setting.scene->GetPracticeEnemyScript(), pawn);
    }
    const std::int32_t level = game->practice.enemyLevel;
    sendLevel(pawn, {level, level, level, level});
    pawn->Send("StartNeutral", nullptr);
    const int first = Crt::rand();
    const int second = Crt::rand();
    const float x = 2.0f * static_cast<float>(second % 1000) * 0.001f - 1.0f;
    const float z = 2.0f * static_cast<float>(first % 1000) * 0.001f - 1.0f;
    pawn->SetTrans(Xellib::Vector4{x, 0.1f, z, 1.0f});
    pawn->SetRotateY(kStagePi);
    pawn->Send("ClearGroupe", nullptr);
    sendGroup(pawn, "NewGroupe", "Enemy");
    sendGroup(pawn, "NewAttackGroupe", "Player");
    pawn->Send("EndStickToSpeed", nullptr);
    if (game->gameMode == kStagePractice) {
        if (game->practice.enemyIdle != 1) {
            startAIControl(pawn);
        }
        if (game->practice.mode == 2 || game->practice.mode == 3) {
            pawn->Send("LockHealth", nullptr);
        }
    } else {
        startAIControl(pawn);
    }
    const char* enemyName = game->practice.enemyName.GetString();
    sendAIScript(pawn, game->GetAIDataName(enemyName));
    std::int32_t index = game->FindCharacterIndex(enemyName);
    pawn->Send("SetCharacterID", &index);
    pawn->Send("StartFallDead", nullptr);
    if (setting.enemyManager != nullptr) {
        setting.enemyManager->AddEnemy(0, 0, index, pawn);
    }
}

TPawn* TGameAction::SpawnPawn() {
    TPawn* pawn = _pawnManager->SpawnChildPawn();
    if (_gameMode != kStagePractice) {
        CGameCom* game = _setting.game;
        pawn->Bind("StartStun", [game](void*) {
            const std::int32_t count = game->GetVar("RecordBreakAttack");
            if (count < CGameCom::kCounterCap) {
                game->SetVar("RecordBreakAttack", count + 1);
            }
            return false;
        });
    }
    return pawn;
}

TPawn* TGameAction::setUpPlayer(CPawnScript* script, CPlayerSlot& slot, const float* practicePosition) {
    TPawn* pawn = _pawnManager->SpawnChildPawn();
    pawn->SetController(_playerController);
    SetUpPlayerPawn(_setting, pawn, script, slot, _gameMode == kStagePractice ? practicePosition : nullptr);
    _playerController->AddPlayer(pawn);
    return pawn;
}

void TGameAction::bindGameOver() {
    _appEvents.Bind("GameOver", [this](void*) {
        if (_gameOverHandled != 0) {
            return false;
        }
        _gameOverHandled = 1;
        if (_gameMode == kStagePractice) {
            if (_playerController != nullptr) {
                _playerController->RestoreCamera();
            }
            auto* timer = TTimerEvent<PostOnlyCallable>::Create(PostOnlyCallable{}, kPracticeGameOverDelay,
                                                                false, nullptr, 8, true);
            timer->timeSource = &GetGameTimerDeltaTime;
            appendChild(timer);
        } else {
            _setting.game->SetVar("MissionFailed", 1);
        }
        return false;
    });
}

void TGameAction::CreatePlayers() {
    CGameCom* game = _setting.game;
    TGameScene* scene = _setting.scene;
    static const float kFirstPosition[3] = {-1.0f, 0.0f, -10.0f};
    static const float kSecondPosition[3] = {1.0f, 0.0f, -10.0f};
    setUpPlayer(scene != nullptr ? scene->GetPlayerScript(0) : nullptr, game->player1, kFirstPosition);
    bindGameOver();
    _gameOverHandled = 0;
    if (game->player2.characterIndex != -1 && game->player2.characterIndex != game->player1.characterIndex) {
        setUpPlayer(scene != nullptr ? scene->GetPlayerScript(1) : nullptr, game->player2, kSecondPosition);
    }
    game->ApplyKeyConfig();
}

void TGameAction::SpawnPracticeEnemy() {
    if (_practiceSpawned >= _practiceLimit) {
        return;
    }
    TPawn* pawn = SpawnPawn();
    SetUpPracticeEnemy(_setting, pawn);
    pawn->Bind("Dead", [this, pawn](void*) {
        if (_enemyManager != nullptr) {
            _enemyManager->OnEnemyDead(pawn);
        }
        _practiceDefeated += 1;
        if (_practiceDefeated == _practiceLimit) {
            sendApp("GameOver");
        }
        return true;
    });
    _practiceSpawned += 1;
}

void TGameAction::BuildField() {
    TPawn* field = CreatePawnTask(_pawnManager, _pawnManager->GetSystemEvent());
    BindRunSelecterHandler(field->ManagerEvent(), _pawnManager, field);
    field->SetOwner(_pawnManager);
    if (_setting.scene != nullptr && _setting.scene->GetCurrentFieldScript() != nullptr) {
        BuildPawnFromScript(_setting.scene->GetCurrentFieldScript(), field);
    }
    _appEvents.Bind("FieldDestruct", [field](void*) {
        field->Send("Disappear", nullptr);
        return true;
    });
}
