#pragma once

#include "Menu/PauseUiCtrl.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class C2DCamera;
class CFileCatalog;
class CGameCom;
class CEvent;

// The UI task: owns the screens present for the whole run (the common screen, the action HUD and the
// pause screen, all over the game context), the UI root and the UI's 2D camera; runs the common screen
// every frame and answers the game's seven UI events. The boot loader creates it once.
// Threads: Update thread.
class TUiBound : public CTask {
public:
    static constexpr int kCameraLayers[] = {3, 4, 11, 12, 6};

    // With a component manager, the UI root is created under its unique name; the common screen is
    // initialised and published.
    explicit TUiBound(CGameCom* game);
    // Releases the screens; the root and the camera go to the manager's deferred deletion.
    ~TUiBound() override;

    std::int32_t first() override { return Running; }
    // The common screen's frame, with the timer time step.
    std::int32_t update() override;

    // Binds "StartGame", "StartGameLoad", "EndGameLoad", "ResetGame", "StartActionGame",
    // "EndActionGame" and "EndGame" through an event object that is a child of the hub; every handler
    // stays bound until that object goes.
    void BindHandlers(CEvent& binding);

    // The boot's UI steps: request the common screen's packs, create the camera for the UI layers once
    // they are there, then build the screen at priority 300.
    void LoadCommon(CFileCatalog* catalog);
    void CreateCamera();
    void BuildCommon();

    CCommonUiCtrl& GetCommonUi() { return _common; }
    CPauseUiCtrl& GetPauseUi() { return _pause; }
    CActUiCtrl& GetActUi() { return _actUi; }
    const C2DCamera* GetCamera() const { return _camera; }
    // The file catalogue of the stage being loaded ("StartGameLoad").
    CFileCatalog* GetGameCatalog() const { return _gameCatalog; }

private:
    CCommonUiCtrl _common;
    CActUiCtrl _actUi;
    CPauseUiCtrl _pause;
    C2DCamera* _camera = nullptr;
    CFileCatalog* _gameCatalog = nullptr;
    bool _updateRefused = false;
};
