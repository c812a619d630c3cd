#pragma once
// The menu scene: loads the menu screens, shows the unlock notices, runs the main menu and starts a
// mode task for each entry; a mode reports back to return to the main menu (13) or to start play (9
// to 12), when the scene hands over to the scene controller. first -> 3 load -> 4 build -> 5, 6 open
// -> 7 notices -> 8 main menu (state 3) -> 14-22 modes -> 13 back, or 9-12 play, 1 quit, 0 end.
// Update thread.

#include "Game/Scene/SceneBase.h"
#include "Game/Scene/SceneEventHub.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdint>

class TMenuScene : public CSceneTask {
public:
    static constexpr std::uint64_t kCatalogArenaBytes = 0x40000000; // 1 GiB
    static constexpr const char* kMenuMusic = "bgm_10";

    TMenuScene(CGameCom* game, std::int32_t returnEvent);
    ~TMenuScene() override;

    std::int32_t first() override;
    std::int32_t update() override;
    void sync() override {}
    void draw() override {}
    std::int32_t event(std::int32_t number) override;

    // The state a main-menu selection leads to (3: nothing chosen; 13: leaving).
    static std::int32_t StateOfSelection(std::int32_t selection);

    std::int32_t GetState() const { return _state; }
    CMainMenuUiCtrl& GetMainMenu() { return _mainMenu; }
    CQuestUiCtrl& GetQuestUi() { return _questUi; }
    COptionUiCtrl& GetOptionUi() { return _optionUi; }
    CSceneEventHub& SceneHub() { return _sceneHub; }

private:
    void startMode(std::int32_t event);
    void writeGameMode(std::int32_t mode);
    std::int32_t startPlay(bool openInfoWindow);
    void releaseScreens();
    void postStep(std::int32_t step);

    std::int32_t _state = 0;
    CQuestUiCtrl _questUi;
    CMainMenuUiCtrl _mainMenu;
    COptionUiCtrl _optionUi;
    CFileCatalog _catalog;
    CSceneEventHub _sceneHub;
    bool _stepPending = false;
};
