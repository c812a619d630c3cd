#pragma once

#include "Common/FieldSound.h"
#include "Game/Enemy/StageDataPackMap.h"
#include "Game/Placement/EventPack/EventPack.h"
#include "Game/Placement/Placement.h"
#include "Game/Scene/SceneBase.h"
#include "Game/Scene/SceneEventHub.h"
#include "Game/Stage/BarrierManager.h"
#include "Game/Stage/GadgetManager.h"
#include "Pomlib/Navi/NavMeshList.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/System/Event.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CEnemyManager;
class CFlowController;
class CPawnScript;
class TFade;
class TGameAction;

// The stage scene: loads a stage (flow script, placement, field, enemy and gadget pawn scripts,
// sounds) in numbered events, creates the play task and takes the stage through restarts, area
// changes, survival waves, the two-part stage and the end, then posts its end event to the scene
// controller. While a stage is loaded it publishes the stage services, gates the action game and
// counts the screen fades.
// first -> 12 (or 11 prologue -> 12) -> 0..6 loading -> 9 play task -> 7 ready -> 13 -> 14 play;
// restart 15 16 17 18 9; area change 22 17 18 23 (24) 25 9; wave 26 27 (28) 29 30; end 31 32 17 18 33.
// Update thread.
class TGameScene : public CSceneTask, public CEvent {
public:
    TGameScene(CGameCom* game, std::int32_t endEvent);
    ~TGameScene() override;

    std::int32_t first() override;
    std::int32_t event(std::int32_t argument) override { return OnEvent(argument); }
    std::int32_t OnEvent(std::int32_t argument);

    // "Game", "Enemy", "AI" or "Field"; any other name selects "Game".
    CFileCatalog* GetCatalogue(const char* name);
    // Requests a file of the global file list into the "Game" catalogue.
    void RequestFile(const char* name);
    void ResetFieldScripts();
    void LoadEnemyScripts();
    void LoadGadgetScripts();
    void EndActionTask(std::int32_t nextEvent);
    void ApplyFieldReverb(std::int32_t fieldNumber);

    // Fades and the gating of the action game.
    void FadeScene(float from, float to, std::int32_t reportEvent);
    void FadeOutThen(std::int32_t event);
    void OnGameFade(bool fadeIn);
    void OnDeleteFileResource(void* payload);
    void UpdateActionActive();

    // Null while the script has not loaded whole: nothing is built from a refused document.
    CPawnScript* GetPlayerScript(int player) const {
        return _playerLoaded[player == 0 ? 0 : 1] ? (player == 0 ? _player1.get() : _player2.get()) : nullptr;
    }
    CPawnScript* GetPracticeEnemyScript() const { return _practiceLoaded ? _practiceEnemy.get() : nullptr; }
    // The field script of the current stage set.
    CPawnScript* GetCurrentFieldScript() const;
    TGameAction* GetActionTask() const { return _action; }
    TFade* GetFade() const { return _fade; }
    CSceneEventHub& SceneHub() { return _sceneHub; }
    CFlowController* GetCurrentFlow() const { return _currentFlow; }
    CEnemyManager* GetEnemyManager(int set) const;
    CGadgetManager& GetGadgetManager() { return _gadgets1; }
    CBarrierManager& GetBarriers() { return _barriers; }
    CEventPack& GetEventPack() { return _eventPack; }
    std::int32_t GetFieldNumber() const { return _fieldNumber; }
    std::int32_t GetFadeCount() const { return _fadeCount; }
    bool IsActionActive() const { return _active != 0; }
    bool IsSecondPart() const { return _secondPart != 0; }
    bool GetContinueFlag() const { return _continueFlag != 0; }
    // The prologue movie of a text language index.
    static const char* PrologueMovie(std::int32_t textLanguage);
    // The second part's flow script for a difficulty.
    static std::string SecondPartScriptName(std::int32_t difficulty);

private:
    struct StageSet;
    void sendApp(const char* name, void* data = nullptr);
    void sendBoot(const char* name, void* data = nullptr);
    void next(std::int32_t event, float delay = 0.0f);
    void waitFor(std::int32_t event, CFileCatalog* first, CFileCatalog* second = nullptr);
    void bindHandlers();
    void setGate(std::uint8_t& byte, std::uint8_t value);
    void publish(StageSet& set);
    void startActionTask(CEnemyManager* enemies, const std::int32_t (&events)[5], bool continueFlag);
    void loadEnemyScripts(StageSet& set);
    void loadField(CPawnScript* script, const char* fieldName);
    void startSurvivalWave();
    void clearStage();
    void refreshAIData();
    std::int32_t currentAreaField() const;

    CFileCatalog _field;
    CFileCatalog _gameCatalog;
    CFileCatalog _enemyCatalog;
    CFileCatalog _aiCatalog;
    std::unique_ptr<CPawnScript> _player1;
    std::unique_ptr<CPawnScript> _player2;
    std::unique_ptr<CPawnScript> _practiceEnemy;
    std::array<bool, 2> _playerLoaded{};
    bool _practiceLoaded = false;
    std::unique_ptr<StageSet> _set1;
    CFlowController* _currentFlow = nullptr;
    PlacementLists* _currentLists = nullptr;
    CEventPack _eventPack;
    CGadgetManager _gadgets1;
    CFieldSound _fieldSound;
    XelEngine::GameObject* _ambienceRoot = nullptr;
    CNavMeshList _navMesh;
    CBarrierManager _barriers;
    CSceneEventHub _sceneHub;
    TGameAction* _action = nullptr;
    TFade* _fade = nullptr;
    std::int32_t _fadeCount = 0;
    std::int32_t _afterActionEvent = -1;
    std::int32_t _fieldNumber = -1;
    std::uint8_t _continueFlag = 0;
    std::unique_ptr<StageSet> _set2;
    CGadgetManager _gadgets2;
    std::uint8_t _secondPart = 0;
    CEvent _bootEvents;
    CEvent _appEvents;
    std::uint8_t _active = 0;
    std::uint8_t _playing = 0;
    std::uint8_t _fadeBlocker = 0;
    std::uint8_t _demoBlocker = 0;
    std::uint8_t _tutorialBlocker = 0;
    std::uint8_t _sleepBlocker = 0;
    std::uint8_t _awakeSent = 0;
    std::int32_t _ambienceField = 0;
    // The AI data files requested into the "AI" catalogue and the packs the enemy AI reads of them.
    std::vector<std::string> _aiDataNames;
    StageDataPackMap _aiPacks;
};
