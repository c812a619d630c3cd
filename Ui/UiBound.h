#pragma once

#include "Menu/PauseUiCtrl.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CFileCatalog;
class CGameCom;
class CEvent;

// The UI task: the pause screen and the action HUD over the game context; owns the UI root; runs the
// common screen's frame every frame. Least form: answers the boot-loader hub's game events with the
// action HUD's steps, the pause screen's active state and the "endGame" line. Update thread.
class TUiBound : public CTask {
public:
    // The pause screen becomes the global one; with a component manager, the UI root is created under
    // its unique name.
    explicit TUiBound(CGameCom* game);
    // The UI root goes to the manager's deferred deletion.
    ~TUiBound() override;

    std::int32_t first() override { return Running; }
    // The common screen's frame, with the timer time step.
    std::int32_t update() override;

    // Binds "StartGame", "StartGameLoad", "EndGameLoad", "ResetGame", "StartActionGame",
    // "EndActionGame" and "EndGame" through an event object that is a child of the hub; they stay bound
    // until that object goes.
    void BindHandlers(CEvent& binding);

    CPauseUiCtrl& GetPauseUi() { return _pause; }
    CActUiCtrl& GetActUi() { return _actUi; }
    std::int32_t GetActionGames() const { return _actionGames; }

private:
    CGameCom* _game;
    CActUiCtrl _actUi;
    CPauseUiCtrl _pause;
    std::int32_t _actionGames = 0;
};
