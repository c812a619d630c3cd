#pragma once

#include "Ui/CommonWindow.h"

#include <string>

class CGameCom;

// Least form: the common screen controller's global pointer, its game context, its common window, the
// save indicator's shown state and animation, and the screen it loaded and the priority it was built
// at; the screens come with the UI framework. Update thread.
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

    // Remembers the screen to build ("Common").
    void Load(const char* screen) { loadedScreen = screen != nullptr ? screen : ""; }
    // Builds the loaded screen at a priority.
    void Setup(int priority) {
        built = !loadedScreen.empty();
        buildPriority = priority;
    }

    CGameCom* gameCom = nullptr;
    std::string loadedScreen;
    bool built = false;
    int buildPriority = 0;
    CCommonWindow commonWindow;
    bool saveIndicatorShown = false;
    std::string saveIndicatorAnimation;
};
