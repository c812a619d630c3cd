#include "Game/Boot/TFirstLoad.h"

#include "Common/GameText.h"
#include "Game/Boot/Load.h"
#include "Game/Boot/TUpdateColorGrading.h"
#include "Game/Character/ActionManagerComponent.h"
#include "Game/Pawn/EquipSlots.h"
#include "Game/Presentation/DecalComponents.h"
#include "Game/Presentation/EffectTextures.h"
#include "Game/Presentation/ScreenBlood.h"
#include "Game/Save/FirstSaveRead.h"
#include "Game/Save/SaveDataManager.h"
#include "Game/Scene/ControlScene.h"
#include "Game/Stage/GameExit.h"
#include "PostEffect/Yebis.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"
#include "Runtime/Private/Obj/Component/Base/ComponentCreate.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Ui/UiBound.h"
#include "Ui/UiResources.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileRequest.h"
#include "Xellib/Source/Resource/SelecterScript.h"
#include "Xellib/Source/Resource/System.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/MissingName.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Step 2's files, in request order.
constexpr const char* kStep2Files[] = {
    "game_text_ja", "game_text_en",    "game_text_zh-TW",    "game_text_zh-CN", "game_text_ko",
    "demo_text_ja", "demo_text_en",    "demo_text_zh-TW",    "demo_text_zh-CN", "demo_text_ko",
    "ui_script",    "ui_scene_script", "ui_behavior_script", "menu_script",     "resultscore_list",
    "flow_index",   "system_icon",     "demo_info",
};
constexpr const char* kTextLanguages[] = {"ja", "en", "zh-TW", "zh-CN", "ko"};
constexpr std::size_t kEffectPackEntries = 3;
constexpr const char* kLooseDocumentFolder = "GameData/Debug/Xml/";

void logError(const std::string& text) {
    Xellib::DebugLog::getInstance().printError(tsd::string(text.c_str()));
}

const Xellib::Texture* findColorGrading(const CFileCatalog& catalog, const std::string& name) {
    const CFileCatalog::Entry* pack = catalog.Find(CHashWrap("color_grading"));
    if (pack == nullptr || !pack->dataPackHandle.isLoaded()) {
        return nullptr;
    }
    const auto& textures = pack->GetDataPack().GetTextures();
    const auto found = textures.find(CHashWrap(name.c_str()));
    return found != textures.end() ? found->second : nullptr;
}

} // namespace

TFirstLoad::TFirstLoad(IEvent* applicationHub) : _applicationHub(applicationHub) {
    _game.SetCatalog(&_catalog);
    _game.eventObject = applicationHub;
    _game.bootHub = &_bootHub;
    CGameCom::SetGlobal(&_game);
    if (applicationHub != nullptr) {
        applicationHub->AddChild(&_binding);
        _binding.Bind(CHashWrap("GetGameCom"), [this](void* data) {
            if (data != nullptr) {
                *static_cast<CGameCom**>(data) = &_game;
            }
            return false;
        });
    }
    _bootHub.AddChild(&_uiBinding);
    ReleaseGameText();
    _startSettings = std::make_unique<CStartSettingsReader>(&_catalog);
    CStartSettingsReader::SetGlobal(_startSettings.get());
    _coolFinish = std::make_unique<CCoolFinishScript>();
    CCoolFinishScript::SetGlobal(_coolFinish.get());
    CQuest::SetGlobal(&_quest);
    CSkillCommand::SetGlobal(&_skillCommand);
}

const C2DCamera* TFirstLoad::GetUiCamera() const {
    return _uiTask != nullptr ? _uiTask->GetCamera() : nullptr;
}

TFirstLoad::~TFirstLoad() {
    Yebis::setColorGradingTexture(nullptr);
    ClearScreenBloodComponents();
    ClearDecalComponents();
    DestroyBloodDecalRenderer();
    ReleaseEffectTextures();
    CStartSettingsReader::SetGlobal(nullptr);
    _startSettings.reset();
    CCoolFinishScript::SetGlobal(nullptr);
    _coolFinish.reset();
    ReleaseItemPawnScripts();
    CFileManager::SetGlobal(nullptr);
    CXmlReader::SetSystemDocumentPack(nullptr);
    if (CFlowIndex::GetGlobal() == &_flowIndex) {
        CFlowIndex::SetGlobal(nullptr);
    }
    // Effect instances point into the registered packs: every effect object stops before the packs go.
    if (XelEngine::ComponentManager* manager = XelEngine::findComponentManager()) {
        for (XelEngine::Component::ComponentBase* effect : manager->getComponents("EffectObject")) {
            effect->setActive(false);
        }
    }
    XelEngine::EffectManager::getInstance()->unregisterAll();
    ReleaseGameText();
    if (GetUiResourceCatalog() == &_catalog) {
        SetUiResourceCatalog(nullptr);
    }
    if (CResultScoreList::GetGlobal() == &_resultScores) {
        CResultScoreList::SetGlobal(nullptr);
    }
    if (CSkillCommand::GetGlobal() == &_skillCommand) {
        CSkillCommand::SetGlobal(nullptr);
    }
    if (CQuest::GetGlobal() == &_quest) {
        CQuest::SetGlobal(nullptr);
    }
    if (CSystemSound::GetGlobal() == &_systemSound) {
        CSystemSound::SetGlobal(nullptr);
    }
    _uiBinding.RemoveAllHandlers();
    _bootHub.RemoveChild(&_uiBinding);
    _binding.RemoveAllHandlers();
    if (_applicationHub != nullptr) {
        _applicationHub->RemoveChild(&_binding);
    }
    if (CGameCom::GetGlobal() == &_game) {
        CGameCom::SetGlobal(nullptr);
    }
}

std::int32_t TFirstLoad::first() {
    _catalog.Initialize(kCatalogArenaBytes);
    return event(0);
}

std::int32_t TFirstLoad::event(std::int32_t step) {
    // The controller posts 0 when it ends; booting a second time would duplicate every resident task.
    if (step == 0 && _started) {
        return Idle;
    }
    // A miss an earlier step answered itself is not this step's.
    Xellib::takeMissingName();
    try {
        switch (step) {
        case 0:
            _started = true;
            step0();
            break;
        case 1:
            step1();
            break;
        case 2:
            step2();
            break;
        case 3:
            step3();
            break;
        case 4:
            step4();
            break;
        case 5:
            step5();
            break;
        case 6:
            step6();
            break;
        default:
            return Idle;
        }
        _stepsRun.push_back(step);
    } catch (const std::exception& error) {
        // The boot data and the file list do not match: without a scene the program has nothing to run.
        // Said on the standard error whatever the log's channels, as the program's start-up failures are.
        failBoot(step, error.what());
    }
    return Idle;
}

void TFirstLoad::childTakenOut(Xellib::Task&) {
    failBoot(_stepsRun.empty() ? 0 : _stepsRun.back() + 1, "its loading was taken out");
}

void TFirstLoad::failBoot(std::int32_t step, const std::string& why) {
    // The files that did not load are what the user can mend: the line names them.
    std::vector<std::string> failed = _catalog.FailedFiles();
    if (_xmlScript.failed) {
        failed.insert(failed.begin(), "XmlScript.cat");
    }
    std::string files;
    for (const std::string& name : failed) {
        files += (files.empty() ? "" : ", ") + name;
    }
    // The throw's own text names no key: the look-up that missed noted what it looked for.
    const std::string missing = Xellib::takeMissingName();
    std::fprintf(stderr, "sabrelune: boot step %d failed: %s%s%s%s%s; the run ends\n", step, why.c_str(),
                 missing.empty() ? "" : "; missing: ", missing.c_str(),
                 files.empty() ? "" : "; files missing or damaged: ", files.c_str());
    std::fflush(stderr);
    Xellib::Framework::requestQuit(kFailedExitStatus);
}

void TFirstLoad::request(const char* name) {
    try {
        CFileRequest(CHashWrap(name), &_catalog).Issue();
    } catch (const std::out_of_range&) {
        Xellib::noteMissingName(std::string("file \"") + name + "\" (not in the file list)");
        throw;
    }
}

template <typename Load> void TFirstLoad::guarded(const char* what, Load&& load) {
    try {
        load();
    } catch (const std::exception& error) {
        logError(std::string(what) + " refused: " + error.what());
    }
}

template <typename Reader> void TFirstLoad::readDocument(Reader& reader) {
    guarded("boot document", [&reader] { reader.Load(); });
}

void TFirstLoad::step0() {
    TLoad* load = CreateLoadTask(this, 1);
    _xmlScript.owner = _catalog.GetSystem();
    if (_xmlScript.owner != nullptr) {
        _xmlScript.dataPackHandle = _xmlScript.owner->loadDataPack("XmlScript.cat");
    }
    _xmlScript.failed = _xmlScript.dataPackHandle.empty();
    load->AddLoader(new CLoader<CFileResource>(&_xmlScript));
}

void TFirstLoad::step1() {
    _xmlScript.done = true;
    CXmlReader::SetSystemDocumentPack(&_xmlScript);
    CXmlReader::SetLooseDocumentFolder(kLooseDocumentFolder);
    _fileList.Parse("All", "FileAccess");
    CFileManager::SetGlobal(&_fileList);
    request("script_variable");
    CSystemSound::SetGlobal(&_systemSound);
    LoadSystemVoiceList(&_catalog);
    try {
        _startSettings->Load();
    } catch (const std::exception& error) {
        logError(std::string("start settings refused: ") + error.what());
    }
    readDocument(*_coolFinish);
    CSelecterScript::Load();
    SetActionSelecterScript(CSelecterScript::GetGlobal());
    CreateLoadTask(this, 2)->AddCacheResource(&_catalog);
}

void TFirstLoad::step2() {
    for (const char* name : kStep2Files) {
        request(name);
    }
    CreateLoadTask(this, 3)->AddCacheResource(&_catalog);
}

void TFirstLoad::step3() {
    _catalog.MarkAllDone();
    _game.BindRegions();
    if (_game.HasVariable("ContinueGame")) {
        _game.SetFlag("ContinueGame", 0);
    }
    LoadGameText(nullptr, _catalog);
    for (const char* language : kTextLanguages) {
        LoadGameText(language, _catalog);
    }
    LoadDemoText(nullptr, _catalog);
    for (const char* language : kTextLanguages) {
        LoadDemoText(language, _catalog);
    }
    SetUiResourceCatalog(&_catalog);

    _controlScene = new TControlScene(&_game);
    appendChild(_controlScene);
    _controlScene->suspendTree();
    _uiTask = new TUiBound(&_game);
    appendChild(_uiTask);
    _saveManager = new TSaveDataManager(&_game, &_catalog);
    appendChild(_saveManager);

    readDocument(_inventory.GetRingBuffScript());
    readDocument(_unlocks.GetTable());
    guarded("quest progress", [this] { _quest.Load(); });
    guarded("command-skill list", [this] { _skillCommand.Load(); });
    guarded("result score list", [this] { _resultScores.Load(_catalog); });
    readDocument(_resultScores.GetLevelReader());
    CResultScoreList::SetGlobal(&_resultScores);
    ApplyFixedKeyBindings();
    readDocument(_touchAreas);

    appendChild(new TGameExit(&_game, 1));
    LoadFlowIndex(&_flowIndex, _catalog);

    _uiTask->BindHandlers(_uiBinding);
    _saveManager->BindHandlers(_applicationHub);
    bindApplicationHandlers();

    _uiTask->LoadCommon(&_catalog);
    CreateLoadTask(this, 4)->AddCacheResource(&_catalog);
}

void TFirstLoad::bindApplicationHandlers() {
    if (_applicationHub == nullptr) {
        return;
    }
    const auto reload = [this](const char* event, const char* data) {
        _binding.Bind(CHashWrap(event), [this, data](void*) {
            ReloadSoundData(data);
            return false;
        });
    };
    reload("LoadSystemVoice", "system_voice");
    reload("LoadSystemSe", "system");
    reload("LoadBgm", "bgm");
    reload("LoadRichDemoSound", "rich_demo");
    reload("LoadRichDemoSound", "prologue");
}

void TFirstLoad::ReloadSoundData(const char* name) {
    const CHashWrap hash(name);
    if (const CFileCatalog::Entry* entry = _catalog.Find(hash)) {
        // One still loading stays; requesting it again returns that entry.
        if (entry->HasArrived() || entry->HasFailed()) {
            _catalog.Release(hash);
        }
    }
    _soundReloads.emplace_back(name);
    try {
        request(name);
    } catch (const std::out_of_range&) {
        logError(std::string("sound data not in the file list: ") + name);
    }
}

void TFirstLoad::sendSoundReloads() {
    if (_applicationHub == nullptr) {
        return;
    }
    for (const char* event : {"LoadSystemVoice", "LoadSystemSe", "LoadBgm", "LoadRichDemoSound"}) {
        _applicationHub->Send(CHashWrap(event), nullptr);
    }
}

void TFirstLoad::step4() {
    _catalog.MarkAllDone();
    _uiTask->CreateCamera();
    guarded("common screen", [this] { _uiTask->BuildCommon(); });
    sendSoundReloads();
    try {
        _systemSound.Init(&_catalog, &_game);
    } catch (const std::exception& error) {
        // A voice list without its tables leaves the system voices silent.
        logError(std::string("system voice list refused: ") + error.what());
    }
    for (const char* name : {"game_common", "ui_common", "color_grading", "effect_texture"}) {
        request(name);
    }
    try {
        LoadItemPawnScripts(&_catalog);
    } catch (const std::exception& error) {
        logError(std::string("pick-up scripts refused: ") + error.what());
    }
    _uiTask->GetPauseUi().Init();
    _uiTask->GetPauseUi().Load(&_catalog, "Pause");
    CreateLoadTask(this, 5)->AddCacheResource(&_catalog);
}

void TFirstLoad::registerEffectPack(const char* name) {
    const CFileCatalog::Entry* entry = _catalog.Find(CHashWrap(name));
    if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
        logError(std::string("effect pack not loaded: ") + name);
        return;
    }
    const std::vector<DataPack::Span>& entries = entry->GetDataPack().GetBinaryList();
    // Without its block, texture pack and model pack the effects of the pack cannot play.
    if (entries.size() < kEffectPackEntries) {
        logError(std::string("effect pack without its three entries: ") + name);
        return;
    }
    const XelEngine::EffectData data{.image = entries[0].address,
                                     .size = static_cast<std::uint32_t>(entries[0].size),
                                     .texturePack = entries[1].address,
                                     .modelPack = entries[2].address,
                                     .texturePackSize = static_cast<std::uint32_t>(entries[1].size),
                                     .modelPackSize = static_cast<std::uint32_t>(entries[2].size)};
    XelEngine::EffectManager::getInstance()->registerEffectData(data, name);
}

void TFirstLoad::step5() {
    _catalog.MarkAllDone();
    if (_applicationHub != nullptr) {
        _applicationHub->Send(CHashWrap("UpdateResidentResource"), &_catalog);
    }
    guarded("effect textures", [this] { LoadEffectTextures(&_catalog); });
    InitDewBloodSetting();
    readDocument(_game.nameLists);
    registerEffectPack("game_common");
    registerEffectPack("ui_common");
    if (_applicationHub != nullptr) {
        _binding.Bind(CHashWrap("UpdateColorGrading"), [this](void* data) {
            onUpdateColorGrading(data != nullptr ? *static_cast<const std::string*>(data) : std::string());
            return false;
        });
    }
    // A damaged pause screen is refused: the game runs without its pause menu.
    guarded("pause screen", [this] { _uiTask->GetPauseUi().Setup(); });
    appendChild(new TFirstSaveRead(_applicationHub, kLastStep));
}

void TFirstLoad::step6() {
    _game.saveReady = 1;
    guarded("third heroine", [this] { _game.RefreshCharacter02Open(); });
    _game.RefreshPlayerSlots();
    guarded("language settings", [this] { _game.ApplyLanguageSettings(); });
    guarded("option settings", [this] { _game.ApplyOptionSettings(); });
    guarded("weapon new-flags", [this] { _skillCommand.ReadWeaponNewFlags(); });
    sendSoundReloads();
    if (_applicationHub != nullptr) {
        _applicationHub->Send(CHashWrap("StartPlayTime"), nullptr);
    }
    _controlScene->resumeTree();
    // A headless run shows where its boot stands.
    std::printf("Boot data loaded.\n");
    std::fflush(stdout);
}

void TFirstLoad::onUpdateColorGrading(const std::string& name) {
    appendChild(new TUpdateColorGrading(findColorGrading(_catalog, name)));
}
