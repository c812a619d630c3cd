#pragma once
// The boot loader: owns the game context and the resident global objects, loads the global data in
// seven steps (each step's files waited for by a loading task that posts the next step), creates the
// UI task, the save data manager, the exit task and the suspended scene controller, has the save read
// and finally releases the scene controller. It then stays idle for the rest of the run.
// Steps and handlers on the Update thread; TUpdateColorGrading children apply on the Sync thread.

#include "Common/StartSettingsReader.h"
#include "Common/SystemSound.h"
#include "Game/Boot/BootDocuments.h"
#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Presentation/C2DCamera.h"
#include "Game/Script/FlowIndex.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/Quest/Quest.h"
#include "Menu/Result/ResultScoreList.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/Pause/SkillCommand.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Resource/FileCatalog.h"
#include "Xellib/Source/Resource/FileManager.h"
#include "Xellib/Source/System/CTask.h"
#include "Xellib/Source/System/Event.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TControlScene;
class TSaveDataManager;
class TUiBound;

// Boots the game in seven steps and then holds its resident state. A step that fails (the boot data
// and the file list do not match) ends the run with kFailedExitStatus and one log line.
class TFirstLoad : public CTask {
public:
    static constexpr std::uint64_t kCatalogArenaBytes = 0xA000000; // 160 MiB
    static constexpr std::int32_t kLastStep = 6;
    static constexpr int kFailedExitStatus = 2;

    explicit TFirstLoad(IEvent* applicationHub);
    ~TFirstLoad() override;

    // Initialises the boot catalogue and runs step 0.
    std::int32_t first() override;
    std::int32_t update() override { return state(); }
    // One boot step; 3 (idle) after every step and for any other number. Step 0 runs once only.
    std::int32_t event(std::int32_t step) override;
    // A boot load or the first save read taken out over damaged data: the boot cannot finish, the run
    // ends with kFailedExitStatus and one line. The scene controller and the resident tasks report
    // nothing here.
    void childTakenOut(Xellib::Task& child) override;

    // "UpdateColorGrading": the table of that name in the loaded "color_grading" pack, or none when the
    // pack or the name is absent ("None"), goes to the kit through a TUpdateColorGrading child.
    void onUpdateColorGrading(const std::string& name);
    // Releases a finished entry of that sound data and requests it again through the file list.
    void ReloadSoundData(const char* name);

    CFileCatalog& GetCatalog() { return _catalog; }
    CGameCom& GetGameCom() { return _game; }
    const CQuest& GetQuest() const { return _quest; }
    const CSkillCommand& GetSkillCommand() const { return _skillCommand; }
    const CResultScoreList& GetResultScoreList() const { return _resultScores; }
    CEvent& GetBootHub() { return _bootHub; }
    TControlScene* GetControlScene() const { return _controlScene; }
    TSaveDataManager* GetSaveDataManager() const { return _saveManager; }
    TUiBound* GetUiTask() const { return _uiTask; }
    const C2DCamera* GetUiCamera() const;
    // The steps run so far, in order.
    const std::vector<std::int32_t>& GetStepsRun() const { return _stepsRun; }
    // The sound data requested again by the sound events, in order.
    const std::vector<std::string>& GetSoundReloads() const { return _soundReloads; }

private:
    // Ends the run with kFailedExitStatus and one line: the step, why, and the files that did not load.
    void failBoot(std::int32_t step, const std::string& why);
    void step0();
    void step1();
    void step2();
    void step3();
    void step4();
    void step5();
    void step6();
    void bindApplicationHandlers();
    void registerEffectPack(const char* name);
    void sendSoundReloads();
    // Requests a named file through the file list.
    void request(const char* name);
    // Runs one load; data that is missing or damaged is refused with a log line and the boot goes on.
    template <typename Load> void guarded(const char* what, Load&& load);
    // Reads one document through its reader's Load, guarded.
    template <typename Reader> void readDocument(Reader& reader);

    CFileCatalog _catalog;
    CFileCatalogEntry _xmlScript;
    CFileManager _fileList;
    CGameCom _game;
    CGameInventory _inventory{_game};
    CEvent _bootHub;
    CFlowIndex _flowIndex;
    // Every handler bound on the application hub goes with it.
    CEventDeleter _binding;
    // The UI task's handlers on the boot-loader hub go with it.
    CEventDeleter _uiBinding;
    CSystemSound _systemSound;
    CUnlockManager _unlocks{_game};
    CQuest _quest{&_game};
    CSkillCommand _skillCommand{&_game};
    // With the level-experience table.
    CResultScoreList _resultScores;
    CUiTouchReader& _touchAreas = *CUiTouchReader::GetInstance();
    std::unique_ptr<CStartSettingsReader> _startSettings;
    std::unique_ptr<CCoolFinishScript> _coolFinish;
    TControlScene* _controlScene = nullptr;
    TUiBound* _uiTask = nullptr;
    TSaveDataManager* _saveManager = nullptr;
    IEvent* _applicationHub;
    bool _started = false;
    std::vector<std::int32_t> _stepsRun;
    std::vector<std::string> _soundReloads;
};
