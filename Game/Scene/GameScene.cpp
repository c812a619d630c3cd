#include "Game/Scene/GameScene.h"

#include "Common/EffectGrid.h"
#include "Common/Fade.h"
#include "Common/SystemSound.h"
#include "Game/Boot/Load.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/EnemyManager.h"
#include "Game/Movie/PlayMovie.h"
#include "Game/Pawn/PawnIterator.h"
#include "Game/Pawn/PawnManager.h"
#include "Game/Pawn/PawnScript.h"
#include "Game/Presentation/ScreenBlood.h"
#include "Game/Scene/ResultScene.h"
#include "Game/Script/FlowController.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Script/FlowSet.h"
#include "Game/Stage/GameAction.h"
#include "Game/Stage/StageServices.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/LoadingScreen.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/NetworkSub.h"
#include "Xellib/Source/System/TTimerEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace {

constexpr std::uint64_t kGameArena = 0x2C400000;
constexpr std::uint64_t kEnemyArena = 0x18000000;
constexpr std::uint64_t kAiArena = 0x200000;
constexpr std::uint64_t kFieldArena = 0x1C400000;
constexpr std::int32_t kTwoPartStage = 23;
constexpr float kFadeSeconds = 0.3f;
constexpr float kFadeHold = 0.05f;
constexpr float kAwakeDelay = 0.1f;

void logRefused(const std::string& what, const std::exception& error) {
    Xellib::DebugLog::getInstance().printError(tsd::string((what + ": " + error.what()).c_str()));
}

// Requests a listed file; a name the file list lacks is logged and nothing is requested.
void requestInto(CFileCatalog* catalog, const char* name) {
    try {
        CFileRequest(CHashWrap(name), catalog).Issue();
    } catch (const std::exception& error) {
        logRefused(std::string("stage file \"") + name + "\" not requested", error);
    }
}

// Reads a pawn script and requests its files; a missing or damaged document leaves the script empty.
bool loadScript(CPawnScript& script, const char* name) {
    try {
        script.Load(name);
        script.LoadResources();
        return true;
    } catch (const std::exception& error) {
        logRefused(std::string("pawn script \"") + (name != nullptr ? name : "") + "\" refused", error);
        return false;
    }
}

// Without a common screen there is no loading screen to drive.
void setProgress(float progress) {
    if (CLoadingScreen* loading = CLoadingScreen::GetInstance()) {
        loading->progress = progress;
    }
}

// Deactivates and hands to the component manager every root game object of a class.
void deleteGameObjects(XelEngine::ComponentManager* manager, const char* className) {
    for (XelEngine::Component::ComponentBase* object : manager->getComponents(className)) {
        manager->deleteComponent(object);
    }
}

// The same for every component of a class wherever it hangs: an effect player below a pawn's model is
// no root, though its class is a game object's.
void deleteComponents(XelEngine::ComponentManager* manager, const char* className) {
    const std::uint32_t hash = Xellib::hashName(className);
    for (XelEngine::Component::ComponentBase* component : manager->getAllComponents()) {
        if (component->hasClassHash(hash)) {
            manager->deleteComponent(component);
        }
    }
}

} // namespace

// One of the two flow scripts of a stage with what it loads.
struct TGameScene::StageSet {
    StageSet(CGameCom* game, CFileCatalog* gameCatalog, CFileCatalog* field)
        : flow(game, gameCatalog, &lists), enemies(&lists, game),
          fieldScript(std::make_unique<CPawnScript>(field)) {}

    PlacementLists lists;
    CFlowController flow;
    CEnemyManager enemies;
    std::vector<std::unique_ptr<CPawnScript>> enemyScripts;
    std::unique_ptr<CPawnScript> fieldScript;
};

TGameScene::TGameScene(CGameCom* game, std::int32_t endEvent)
    : CSceneTask(game, endEvent), _player1(std::make_unique<CPawnScript>(&_gameCatalog)),
      _player2(std::make_unique<CPawnScript>(&_gameCatalog)),
      _practiceEnemy(std::make_unique<CPawnScript>(&_enemyCatalog)),
      _set1(std::make_unique<StageSet>(game, &_gameCatalog, &_field)),
      _gadgets1(&_set1->lists, game, &_gameCatalog), _sceneHub(game->eventObject),
      _set2(std::make_unique<StageSet>(game, &_gameCatalog, &_field)),
      _gadgets2(&_set2->lists, game, &_gameCatalog) {
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        _fieldSound.root = CFieldSound::CreateRoot(manager, _ambienceRoot);
    }
    if (game->bootHub != nullptr) {
        game->bootHub->AddChild(&_bootEvents);
    }
    if (game->eventObject != nullptr) {
        game->eventObject->AddChild(&_appEvents);
    }
    _currentFlow = &_set1->flow;
    _currentLists = &_set1->lists;
    if (game->gameMode == 1 && game->HasVariable("ContinueGame") && game->GetFlag("ContinueGame") != 0) {
        const CFlowIndex* index = CFlowIndex::GetGlobal();
        if (index != nullptr && game->HasVariable("StoryChapter")) {
            if (const auto name = index->GetScriptName(game->GetVar("StoryChapter"))) {
                game->SetFlowScriptName(name->c_str());
            }
        }
    }
    sendBoot("StartGame");
    SetStageDataPackMap(&_aiPacks);
}

TGameScene::~TGameScene() {
    sendBoot("EndGame");
    float reverb = 0.0f;
    sendApp("SetReverbPower", &reverb);
    // Nothing may reach the managers, the field sound or the events through the published pointers
    // once they start to go.
    ClearStageServices();
    if (GetStageDataPackMap() == &_aiPacks) {
        SetStageDataPackMap(nullptr);
    }
    for (StageSet* set : {_set1.get(), _set2.get()}) {
        if (set->enemies.GetPawnManager() != nullptr) {
            set->enemies.SetPawnManager(nullptr);
        }
    }
    _barriers.DisappearAll();
    _fieldSound.Release();
    _bootEvents.RemoveAllHandlers();
    _appEvents.RemoveAllHandlers();
    // The stage's pawns went before it, but their components wait for the engine's next deletion
    // point, and some hold packs of this scene's catalogues (the AI reads its data in place): they go
    // now, while the catalogues that loaded those packs are still here. The reap runs this while the
    // frame's workers wait, so no engine phase is under way.
    if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
        manager->deleteQueued();
    }
    // No cutscene stays registered after its stage.
    TDemoTheater::unregistAllDemos();
}

const char* TGameScene::PrologueMovie(std::int32_t textLanguage) {
    switch (textLanguage) {
    case 0:
        return "Prologue";
    case 2:
        return "TW_Prologue";
    case 3:
        return "CH_Prologue";
    case 4:
        return "KO_Prologue";
    default:
        return "EN_Prologue";
    }
}

std::string TGameScene::SecondPartScriptName(std::int32_t difficulty) {
    std::int32_t level = 0;
    switch (difficulty) {
    case 2:
    case 4:
        level = 1;
        break;
    case 3:
        level = 2;
        break;
    default:
        level = 0;
        break;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "cp25_lv%02dspt", level);
    return name;
}

void TGameScene::sendApp(const char* name, void* data) {
    _appEvents.GetParent()->Send(CHashWrap(name), data);
}

void TGameScene::sendBoot(const char* name, void* data) {
    _bootEvents.GetParent()->Send(CHashWrap(name), data);
}

void TGameScene::next(std::int32_t event, float delay) {
    PostEventAfter(this, delay, event);
}

void TGameScene::waitFor(std::int32_t event, CFileCatalog* first, CFileCatalog* second) {
    TLoad* load = CreateLoadTask(this, event);
    load->AddCacheResource(first);
    if (second != nullptr) {
        load->AddCacheResource(second);
    }
}

CFileCatalog* TGameScene::GetCatalogue(const char* name) {
    const std::string text = name != nullptr ? name : "";
    if (text == "Enemy") {
        return &_enemyCatalog;
    }
    if (text == "AI") {
        return &_aiCatalog;
    }
    if (text == "Field") {
        return &_field;
    }
    return &_gameCatalog;
}

void TGameScene::RequestFile(const char* name) {
    requestInto(&_gameCatalog, name);
}

CPawnScript* TGameScene::GetCurrentFieldScript() const {
    return _secondPart != 0 ? _set2->fieldScript.get() : _set1->fieldScript.get();
}

CEnemyManager* TGameScene::GetEnemyManager(int set) const {
    return set == 2 ? &_set2->enemies : &_set1->enemies;
}

void TGameScene::ResetFieldScripts() {
    try {
        _field.Initialize(kFieldArena);
    } catch (const std::exception& error) {
        logRefused("field catalogue not rebuilt", error);
    }
    _set1->fieldScript = std::make_unique<CPawnScript>(&_field);
    if (IsTwoPartStage(*GetGameCom()) || _secondPart != 0) {
        _set2->fieldScript = std::make_unique<CPawnScript>(&_field);
    }
}

void TGameScene::loadEnemyScripts(StageSet& set) {
    CGameCom* game = GetGameCom();
    std::vector<std::int32_t> kinds;
    CollectPlacementKinds(0, kinds, set.lists);
    for (const std::int32_t kind : kinds) {
        set.enemyScripts.push_back(std::make_unique<CPawnScript>(&_enemyCatalog));
        CPawnScript* script = set.enemyScripts.back().get();
        if (!loadScript(*script, game->GetXmlNameAt(kind))) {
            // What a refused document read before its error builds nothing: the kind is left out.
            Xellib::DebugLog::getInstance().printError(
                tsd::string(("enemy kind " + std::to_string(kind) + " left out").c_str()));
            set.enemyScripts.pop_back();
            continue;
        }
        const char* aiData = game->GetAIDataNameAt(kind);
        set.enemies.RegisterPawnScript(kind, script);
        set.enemies.RegisterAIDataName(kind, aiData);
        if (aiData != nullptr && aiData[0] != '\0') {
            requestInto(&_aiCatalog, aiData);
            _aiDataNames.emplace_back(aiData);
        }
    }
}

void TGameScene::LoadEnemyScripts() {
    loadEnemyScripts(*_set1);
}

void TGameScene::LoadGadgetScripts() {
    std::vector<std::int32_t> kinds;
    CollectPlacementKinds(1, kinds, _set1->lists);
    for (const std::int32_t kind : kinds) {
        _gadgets1.LoadGadgetScript(kind);
    }
}

void TGameScene::loadField(CPawnScript* script, const char* fieldName) {
    if (fieldName == nullptr) {
        return;
    }
    loadScript(*script, fieldName);
    _sceneHub.SetPostEffectName(fieldName);
}

void TGameScene::refreshAIData() {
    for (const std::string& name : _aiDataNames) {
        const CFileCatalog::Entry* entry = _aiCatalog.Find(CHashWrap(name.c_str()));
        if (entry != nullptr && !entry->dataPackHandle.empty()) {
            _aiPacks[CHashWrap(name.c_str())] = entry->dataPackHandle;
        }
    }
}

std::int32_t TGameScene::currentAreaField() const {
    return _currentFlow->GetFieldNumber(GetGameCom()->currentArea).value_or(-1);
}

void TGameScene::publish(StageSet& set) {
    PublishStageServices({.gadgets = &set == _set1.get() ? &_gadgets1 : &_gadgets2,
                          .fieldSound = &_fieldSound,
                          .enemies = &set.enemies,
                          .navMesh = &_navMesh,
                          .barriers = &_barriers,
                          .events = &_eventPack});
}

void TGameScene::ApplyFieldReverb(std::int32_t fieldNumber) {
    (void)fieldNumber;
    // The field sound table carries no "FieldReverbPower" column, so there is no power to look up:
    // every field plays dry.
    float power = 0.0f;
    sendApp("SetReverbPower", &power);
}

void TGameScene::startActionTask(CEnemyManager* enemies, const std::int32_t (&events)[5], bool continueFlag) {
    CGameCom* game = GetGameCom();
    _navMesh.Clear();
    _barriers.DisappearAll();
    if (const CFileCatalog::Entry* touch = _gameCatalog.Find(CHashWrap("barrier_touch"))) {
        _barriers.SetTouchData(touch);
    }
    if (!continueFlag) {
        game->BindTmpVariables();
    }
    sendBoot("ResetGame");
    ApplyFieldReverb(_fieldNumber);
    _continueFlag = 0;
    _sceneHub.RefreshPostEffect();
    XelEngine::WorldManager::getInstance()->setPause(false);

    CGameActionSetting setting;
    setting.game = game;
    setting.scene = this;
    setting.flow = _currentFlow;
    setting.eventPack = &_eventPack;
    setting.enemyManager = enemies;
    setting.gameCatalog = &_gameCatalog;
    setting.enemyCatalog = &_enemyCatalog;
    setting.sceneHub = &_sceneHub;
    setting.readyEvent = events[0];
    setting.restartEvent = events[1];
    setting.stageEndEvent = events[2];
    setting.areaChangeEvent = events[3];
    setting.nextWaveEvent = events[4];
    setting.continueFlag = continueFlag ? 1 : 0;
    _action = new TGameAction(setting);
    appendChild(_action);
}

void TGameScene::EndActionTask(std::int32_t nextEvent) {
    if (_action != nullptr) {
        // The play task's pawns go at the next reap, before the task itself: nothing may reach them
        // through the enemy manager or the context from now on.
        if (CEnemyManager* enemies = _action->Setting().enemyManager) {
            enemies->SetPawnManager(nullptr);
        }
        GetGameCom()->playerPawn = nullptr;
        _action->setState(Finished);
        _action = nullptr;
    }
    XelEngine::WorldManager::getInstance()->setPause(false);
    sendApp("UnregisterPostEffect", &_sceneHub.ScenePostEffect());
    _afterActionEvent = nextEvent;
    next(17, 0.5f);
}

void TGameScene::clearStage() {
    ClearStageServices();
}

std::int32_t TGameScene::first() {
    bindHandlers();
    CGameCom* game = GetGameCom();
    const bool continueGame = game->HasVariable("ContinueGame") && game->GetFlag("ContinueGame") != 0;
    const bool prologue = game->gameMode == 1 && game->StoryStartKind() == 0 &&
                          game->GetSelectingStageId() == 0 && !continueGame;
    next(prologue ? 11 : 12);
    game->playerDamaged = 0;
    return Idle;
}

void TGameScene::startSurvivalWave() {
    CGameCom* game = GetGameCom();
    const std::int32_t wave = game->GetVar("NowSurvivalWave") + 1;
    _currentFlow->ReleaseScript();
    ClearPlacement(*_currentLists);
    _set1->enemies.Reset(false);
    _set1->enemyScripts.clear();
    _aiDataNames.clear();
    _aiPacks.clear();
    _enemyCatalog.Rebuild();
    game->SetVar("NowSurvivalWave", wave);
    const std::int32_t script = wave > 149 ? (wave - 150) % 50 + 100 : wave;
    if (game->playerDamaged == 0) {
        if (wave == 8) {
            NetworkSub::UnlockAchievement("ClearSurvival8NoDamage");
        } else if (wave == 23) {
            NetworkSub::UnlockAchievement("ClearSurvival23NoDamage");
        } else if (wave == 31) {
            NetworkSub::UnlockAchievement("ClearSurvival31NoDamage");
        }
    }
    if (wave == 51) {
        NetworkSub::UnlockAchievement("ClearSurvival51");
    }
    game->SetSurvivalScript(script + 1);
    try {
        _currentFlow->LoadCurrentScript();
    } catch (const std::exception& error) {
        logRefused("survival script not loaded", error);
    }
    waitFor(27, &_gameCatalog);
    // The index data of the new script is already known: a new field means the old one goes now.
    const CFlowIndex* index = CFlowIndex::GetGlobal();
    const CFlowIndex::Script* entry = index != nullptr ? index->Find(game->GetFlowScriptName()) : nullptr;
    std::int32_t newField = -1;
    // Two words per area, the field number first.
    const std::uint64_t offset = std::uint64_t(std::max(game->currentArea, 0)) * 8;
    if (entry != nullptr && offset + 4 <= entry->indexData.size) {
        std::memcpy(&newField, entry->indexData.address + offset, 4);
    }
    if (newField != _fieldNumber) {
        if (_action != nullptr) {
            // The contacts of the receive volumes leave before the field under them goes.
            if (TPawnManager* pawns = _action->GetPawnManager()) {
                CSendToPawn visitor{CHashWrap("Action"), CHashWrap("RemoveEventVolume")};
                pawns->Send(CHashWrap("RunSelecter"), &visitor);
            }
            _action->FreezePawns();
        }
        sendApp("FieldDestruct");
        _navMesh.Clear();
    }
}

std::int32_t TGameScene::OnEvent(std::int32_t argument) {
    CGameCom* game = GetGameCom();
    CLoadingScreen* loading = CLoadingScreen::GetInstance();
    const bool practice = game->gameMode == 4;
    const bool twoPart = IsTwoPartStage(*game);
    switch (argument) {
    case 0: {
        if (loading != nullptr) {
            loading->StartBloodIcon();
        }
        setProgress(0.1f);
        try {
            _gameCatalog.Initialize(kGameArena);
            _enemyCatalog.Initialize(kEnemyArena);
            _aiCatalog.Initialize(kAiArena);
        } catch (const std::exception& error) {
            logRefused("stage catalogues not initialised", error);
        }
        ResetFieldScripts();
        try {
            _set1->flow.LoadCurrentScript();
        } catch (const std::exception& error) {
            logRefused(std::string("flow script \"") + game->GetFlowScriptName().GetString() +
                           "\" not loaded",
                       error);
        }
        if (twoPart) {
            try {
                _set2->flow.LoadScript(SecondPartScriptName(game->difficulty).c_str());
            } catch (const std::exception& error) {
                logRefused("second part's flow script not loaded", error);
            }
        }
        _currentFlow = &_set1->flow;
        _currentLists = &_set1->lists;
        RequestFile("barrier_touch");
        RequestFile("talk_pack");
        const bool continueGame = game->HasVariable("ContinueGame") && game->GetFlag("ContinueGame") != 0;
        game->currentArea = game->gameMode == 1 && continueGame ? game->continueArea : 0;
        waitFor(1, &_gameCatalog);
        break;
    }
    case 1:
        _gameCatalog.MarkAllDone();
        for (const char* name : {"common_se", "ambience", "demo_voice", "demo_illust"}) {
            RequestFile(name);
        }
        waitFor(2, &_gameCatalog);
        break;
    case 2:
        _gameCatalog.MarkAllDone();
        setProgress(0.5f);
        _set1->flow.Setup();
        _eventPack.Load(_set1->lists, game->currentArea);
        if (game->gameMode == 1 && game->HasVariable("UseInitialCharacter") &&
            game->GetFlag("UseInitialCharacter") != 0) {
            game->ApplyFlowPlayerCharacters();
        }
        if (twoPart) {
            _set2->flow.Setup();
        }
        publish(*_set1);
        game->ApplyAutoCostumeChange();
        // Each heroine on her own: a refused script leaves only her without parts.
        _playerLoaded = {};
        for (int player = 0; player < 2; ++player) {
            CPlayerSlot& slot = player == 0 ? game->player1 : game->player2;
            if (player == 1 &&
                (slot.characterIndex == -1 || slot.characterIndex == game->player1.characterIndex)) {
                break;
            }
            try {
                game->LoadPlayerAIData(slot, player == 0 ? *_player1 : *_player2, &_aiCatalog);
                _playerLoaded[static_cast<std::size_t>(player)] = true;
                // Her AI (a partner's, an automatic heroine's) finds its data in the stage's map too.
                if (const char* aiData = game->GetAIDataName(slot.characterName.GetString())) {
                    _aiDataNames.emplace_back(aiData);
                }
            } catch (const std::exception& error) {
                logRefused(std::string("player ") + std::to_string(player + 1) + "'s pawn script refused",
                           error);
            }
        }
        try {
            CFieldSound::GetFieldSoundData(&_gameCatalog);
        } catch (const std::exception& error) {
            logRefused("field sound not requested", error);
        }
        waitFor(3, &_gameCatalog);
        break;
    case 3:
        _gameCatalog.MarkAllDone();
        sendBoot("StartGameLoad", &_gameCatalog);
        waitFor(4, &_gameCatalog);
        break;
    case 4:
        _gameCatalog.MarkAllDone();
        _aiCatalog.MarkAllDone();
        refreshAIData();
        next(5);
        break;
    case 5: {
        if (twoPart) {
            const char* secondField = _set2->flow.GetFieldName(0);
            loadEnemyScripts(*_set2);
            std::vector<std::int32_t> kinds;
            CollectPlacementKinds(1, kinds, _set2->lists);
            for (const std::int32_t kind : kinds) {
                _gadgets2.LoadGadgetScript(kind);
            }
            if (secondField != nullptr) {
                loadScript(*_set2->fieldScript, secondField);
            }
        }
        _fieldNumber = currentAreaField();
        const char* fieldName = nullptr;
        if (practice) {
            fieldName = game->practice.stageName.GetString();
            _practiceLoaded = loadScript(*_practiceEnemy, game->practice.enemyName.GetString());
            if (const char* aiData = game->GetAIDataName(game->practice.enemyName.GetString())) {
                requestInto(&_aiCatalog, aiData);
                _aiDataNames.emplace_back(aiData);
            }
        } else {
            fieldName = game->GetFieldNameAt(_fieldNumber);
            LoadEnemyScripts();
            LoadGadgetScripts();
        }
        loadField(_set1->fieldScript.get(), fieldName);
        waitFor(6, &_field, &_enemyCatalog);
        break;
    }
    case 6:
        _field.MarkAllDone();
        _enemyCatalog.MarkAllDone();
        refreshAIData();
        sendBoot("EndGameLoad");
        setProgress(0.8f);
        next(9);
        break;
    case 7:
        if (loading == nullptr || loading->state == -1 || loading->state == 2) {
            if (_fade == nullptr) {
                FadeOutThen(13);
            } else {
                next(13);
            }
        } else {
            next(7);
        }
        break;
    case 9:
        _set1->enemies.Reset(true);
        startActionTask(&_set1->enemies, {7, 15, 31, 22, 26}, _continueFlag != 0);
        if (loading != nullptr) {
            loading->AwaitClose();
        }
        setProgress(1.0f);
        break;
    case 10:
        if (loading != nullptr) {
            loading->Close();
        }
        next(11, 0.1f);
        break;
    case 11:
        try {
            appendChild(new TPlayMovie(PrologueMovie(CGameCom::GetTextLanguageIndex()), game, 12));
        } catch (const std::exception& error) {
            logRefused("prologue left out", error);
            next(12);
        }
        break;
    case 12:
        if (loading != nullptr) {
            loading->StartBloodIcon();
        }
        appendChild(TTimerEvent<std::function<void()>>::Create([] { setProgress(0.2f); }, 1.0f, false,
                                                               nullptr, 0, true));
        break;
    case 13:
        if (loading != nullptr) {
            loading->Close();
        }
        next(14, 0.1f);
        break;
    case 14:
        try {
            _fieldSound.Setup(&_gameCatalog);
        } catch (const std::exception& error) {
            logRefused("field sound refused", error);
        }
        _ambienceField = currentAreaField();
        if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
            hud->Start();
        }
        sendBoot("StartActionGame");
        break;
    case 15:
        FadeOutThen(16);
        break;
    case 16:
        EndActionTask(_secondPart != 0 ? 21 : 9);
        if (practice) {
            game->continueFlag = 0;
        } else {
            if (CSystemSound* sound = CSystemSound::GetGlobal()) {
                sound->StopBgm();
            }
            game->continueFlag = 1;
            game->storyMusicFlag = 1;
            game->currentArea = game->continueArea;
        }
        break;
    case 17:
        if (XelEngine::ComponentManager* manager = XelEngine::getComponentManager()) {
            for (const char* name : {"AttackGameObject", "AttackBulletObject", "CTimeScaleComponent"}) {
                deleteGameObjects(manager, name);
            }
            for (const char* name : {"CFieldDecalComponent", "CEffectComponent"}) {
                deleteComponents(manager, name);
            }
        }
        CEffectGrid::Release();
        ClearScreenBloodComponents();
        next(18);
        break;
    case 18:
        next(_afterActionEvent);
        break;
    case 19:
        EndActionTask(20);
        break;
    case 20:
        publish(*_set2);
        if (const char* name = _currentFlow->GetFieldName(0)) {
            _sceneHub.SetPostEffectName(name);
        }
        _continueFlag = 0;
        next(21);
        break;
    case 21:
        _set2->enemies.Reset(true);
        _eventPack.Load(*_currentLists, 0);
        startActionTask(&_set2->enemies, {13, 15, 31, 22, 26}, false);
        break;
    case 22:
        sendBoot("EndActionGame");
        EndActionTask(23);
        break;
    case 23: {
        if (loading != nullptr) {
            loading->StartBloodIcon();
        }
        if (_secondPart != 0) {
            for (StageSet* set : {_set1.get(), _set2.get()}) {
                for (auto& script : set->enemyScripts) {
                    script->ReleaseResources();
                }
                set->enemyScripts.clear();
                set->enemies.Reset(false);
            }
            _enemyCatalog.Unload();
        }
        const std::int32_t oldField = currentAreaField();
        game->currentArea += 1;
        const std::int32_t newField = currentAreaField();
        if (newField == oldField) {
            next(25);
            break;
        }
        ResetFieldScripts();
        loadField(GetCurrentFieldScript(), _currentFlow->GetFieldName(game->currentArea));
        _fieldNumber = newField;
        waitFor(24, &_field);
        break;
    }
    case 24:
        _field.MarkAllDone();
        next(25, 0.5f);
        break;
    case 25:
        _eventPack.Load(*_currentLists, game->currentArea);
        _continueFlag = 1;
        appendChild(TTimerEvent<std::function<void()>>::Create(
            [] {
                if (CLoadingScreen* loading = CLoadingScreen::GetInstance()) {
                    loading->Close();
                }
            },
            0.5f, false, nullptr, 9, true));
        break;
    case 26:
        startSurvivalWave();
        break;
    case 27: {
        _gameCatalog.MarkAllDone();
        _currentFlow->Setup();
        _eventPack.Load(*_currentLists, 0);
        const std::int32_t newField = currentAreaField();
        if (newField == _fieldNumber) {
            next(29);
            break;
        }
        ResetFieldScripts();
        loadField(_set1->fieldScript.get(), game->GetFieldNameAt(newField));
        _fieldNumber = newField;
        waitFor(28, &_field);
        break;
    }
    case 28:
        _field.MarkAllDone();
        sendApp("FieldBuild");
        if (const char* name = _currentFlow->GetFieldName(game->currentArea)) {
            _sceneHub.SetPostEffectName(name);
        }
        _sceneHub.RefreshPostEffect();
        if (_action != nullptr) {
            _action->UnfreezePawns();
        }
        next(29);
        break;
    case 29:
        LoadEnemyScripts();
        waitFor(30, &_enemyCatalog, &_aiCatalog);
        break;
    case 30:
        _enemyCatalog.MarkAllDone();
        refreshAIData();
        if (_action != nullptr) {
            game->SetVar("FlowStep", 1);
            _action->StartNextSurvivalWave();
        }
        ApplyFieldReverb(_fieldNumber);
        game->playerDamaged = 0;
        break;
    case 31:
        FadeOutThen(32);
        break;
    case 32:
        sendBoot("EndActionGame");
        if (twoPart && game->GetVar("MissionSuccess") != 0 && _secondPart == 0) {
            _currentFlow = &_set2->flow;
            _currentLists = &_set2->lists;
            _secondPart = 1;
            appendChild(new TResultScene(game, 19));
        } else {
            EndActionTask(33);
        }
        break;
    case 33:
        clearStage();
        return End();
    default:
        break;
    }
    return Idle;
}

void TGameScene::bindHandlers() {
    Bind("restart", [this](void*) {
        next(9);
        return false;
    });
    Bind("GameFadeIn", [this](void*) {
        OnGameFade(true);
        return false;
    });
    Bind("GameFadeOut", [this](void*) {
        OnGameFade(false);
        return false;
    });
    _bootEvents.Bind("DeleteFileResource", [this](void* payload) {
        OnDeleteFileResource(payload);
        return false;
    });
    _appEvents.Bind("DeleteAllGadgetInstance", [this](void*) {
        _gadgets1.DisappearAll();
        return false;
    });
    for (const auto& [name, step] : {std::pair<const char*, std::int32_t>{"RegisterActionFade", 1},
                                     std::pair<const char*, std::int32_t>{"UnregisterActionFade", -1}}) {
        _appEvents.Bind(name, [this, step = step](void*) {
            const std::int32_t before = _fadeCount;
            _fadeCount += step;
            if (before == 0 && _fadeCount != 0) {
                sendApp("StartActionFade");
            } else if (before != 0 && _fadeCount == 0) {
                sendApp("EndActionFade");
            }
            return false;
        });
    }
    struct Gate {
        const char* name;
        std::uint8_t TGameScene::*byte;
        std::uint8_t value;
    };
    const Gate gates[] = {
        {"PlayActionGame", &TGameScene::_playing, 1},
        {"ClearActionGame", &TGameScene::_playing, 0},
        {"EndActionGame", &TGameScene::_playing, 0},
        {"StartActionFade", &TGameScene::_fadeBlocker, 1},
        {"EndActionFade", &TGameScene::_fadeBlocker, 0},
        {"StartDemo", &TGameScene::_demoBlocker, 1},
        {"EndDemo", &TGameScene::_demoBlocker, 0},
        {"StartActionTutorial", &TGameScene::_tutorialBlocker, 1},
        {"EndActionTutorial", &TGameScene::_tutorialBlocker, 0},
        {"SleepAction", &TGameScene::_sleepBlocker, 1},
        {"AwakeAction", &TGameScene::_sleepBlocker, 0},
    };
    for (const Gate& gate : gates) {
        _appEvents.Bind(gate.name, [this, byte = gate.byte, value = gate.value](void*) {
            setGate(this->*byte, value);
            return false;
        });
    }
}

void TGameScene::setGate(std::uint8_t& byte, std::uint8_t value) {
    byte = value;
    UpdateActionActive();
}

void TGameScene::UpdateActionActive() {
    const bool blocked =
        _fadeBlocker != 0 || _demoBlocker != 0 || _tutorialBlocker != 0 || _sleepBlocker != 0;
    const std::uint8_t active = blocked ? 0 : _playing;
    if (active == _active) {
        return;
    }
    _active = active;
    if (active != 0) {
        appendChild(TTimerEvent<std::function<void()>>::Create(
            [this] {
                if (_active != 0 && _awakeSent == 0) {
                    _awakeSent = 1;
                    sendApp("AwakeActionGame");
                    _fieldSound.PlayAmbience(_ambienceField);
                }
            },
            kAwakeDelay, false, nullptr, 0, false));
    } else if (_awakeSent != 0) {
        _awakeSent = 0;
        sendApp("SleepActionGame");
        StopAllAmbience();
    }
}

void TGameScene::FadeScene(float from, float to, std::int32_t reportEvent) {
    if (_fade != nullptr) {
        _fade->setState(Finished);
    }
    _fade = CreateFadeTask(this);
    _fade->Start(from, to, kFadeSeconds, reportEvent >= 0 ? reportEvent : 0);
    _fade->report = reportEvent >= 0;
    sendApp("RegisterActionFade");
    // Attached after the start, which ends the fade's earlier children.
    _fade->appendChild(new TTestamentTask(_fade, [this](Xellib::Task*) { sendApp("UnregisterActionFade"); }));
}

void TGameScene::FadeOutThen(std::int32_t event) {
    FadeScene(0.0f, 1.0f, event);
    _fade->hold = kFadeHold;
    _fade->finishWhenDone = false;
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->CloseStatus();
    }
}

void TGameScene::OnGameFade(bool fadeIn) {
    if (fadeIn) {
        FadeScene(1.0f, 0.0f, -1);
        // A fade that a later one replaced must not forget its successor.
        _fade->appendChild(new TTestamentTask(_fade, [this](Xellib::Task* fade) {
            if (_fade == fade) {
                _fade = nullptr;
            }
        }));
        return;
    }
    FadeOutThen(-1);
}

void TGameScene::OnDeleteFileResource(void* payload) {
    if (payload == nullptr) {
        return;
    }
    const auto* record = static_cast<const FlowCommand::DeleteFileResourceRecord*>(payload);
    CFileCatalog* catalog = GetCatalogue(record->catalogue);
    if (record->file == nullptr) {
        return;
    }
    const CHashWrap file(record->file);
    const CFileCatalog::Entry* entry = catalog->Find(file);
    if (entry == nullptr) {
        return;
    }
    // The flow runs its code inside "flow_data" and the placement points into the script's file.
    const auto heldBy = [&file](const std::unique_ptr<StageSet>& set) {
        return set != nullptr && set->flow.GetScriptFileHash() == file;
    };
    if (catalog == &_gameCatalog && (file == CHashWrap("flow_data") || heldBy(_set1) || heldBy(_set2))) {
        Xellib::DebugLog::getInstance().printError(tsd::string(
            (std::string("stage: \"") + record->file + "\" is held by the running flow and is not released")
                .c_str()));
        return;
    }
    // A request still in flight is left alone.
    if (entry->done || entry->failed || entry->HasArrived()) {
        catalog->Release(file);
    }
}
