#pragma once

class CGameCom;

// Least form: the action HUD controller's global pointer and its game context; the HUD itself comes
// with the UI framework. Update thread.
class CActUiCtrl {
public:
    CActUiCtrl() = default;
    CActUiCtrl(const CActUiCtrl&) = delete;
    CActUiCtrl& operator=(const CActUiCtrl&) = delete;
    // Clears the global pointer when it is this controller.
    ~CActUiCtrl();

    // Stores this controller in the global pointer.
    void Init();
    // Null until a controller ran Init.
    static CActUiCtrl* GetInstance();

    CGameCom* gameCom = nullptr;
};
