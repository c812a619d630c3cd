#pragma once

class CChapterClearUi;
class CGameCom;

// Least form: the action HUD controller's global pointer, its game context and its chapter-clear
// widget; the HUD itself comes with the UI framework. Update thread.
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
    // Null while the HUD has no chapter-clear widget.
    CChapterClearUi* chapterClearUi = nullptr;
};
