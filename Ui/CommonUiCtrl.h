#pragma once

#include "Ui/CommonWindow.h"

#include <string>

class CGameCom;

// Least form: the common screen controller's global pointer, its game context, its common window and
// the save indicator's shown state and animation; the screens come with the UI framework. Update thread.
class CCommonUiCtrl {
public:
    // Stores this controller in the global pointer; the destructor clears it.
    CCommonUiCtrl();
    ~CCommonUiCtrl();
    CCommonUiCtrl(const CCommonUiCtrl&) = delete;
    CCommonUiCtrl& operator=(const CCommonUiCtrl&) = delete;

    static CCommonUiCtrl* GetInstance();

    // The save indicator plays "all" while shown.
    void ShowSaveIndicator() {
        saveIndicatorShown = true;
        saveIndicatorAnimation = "all";
    }
    void HideSaveIndicator() { saveIndicatorShown = false; }

    CGameCom* gameCom = nullptr;
    CCommonWindow commonWindow;
    bool saveIndicatorShown = false;
    std::string saveIndicatorAnimation;
};
