#pragma once

#include <cstdint>

class CFileCatalog;

// The status pages of the pause screen the equipment mode opens. Least form: the open flag, the page
// and the closing states (-1 when the player closed the page); the pages come with the menu screens.
struct CStatusScreen {
    void OpenCharacterList() { open(2); }
    void OpenShop() { open(1); }
    void OpenPlayerStatus() {
        open(14);
        playerStatusState = 0;
    }

    bool statusOpen = false;
    std::int32_t page = -1;
    // The character list and the shop share one state, the player status has its own.
    std::int32_t listState = -1;
    std::int32_t playerStatusState = -1;

private:
    void open(std::int32_t opened) {
        statusOpen = true;
        page = opened;
        if (opened != 14) {
            listState = 0;
        }
    }
};

// The global pause screen. Least form: initialised, loaded ("Pause") and built flags, the active
// state of its elements, the smartphone frame's zoom, its updates and its status pages; the screen
// itself comes with the menu screens. Update thread.
class CPauseUiCtrl {
public:
    ~CPauseUiCtrl() {
        if (s_instance == this) {
            s_instance = nullptr;
        }
    }
    // Also makes this the global pause screen.
    void Init() {
        _initialised = true;
        s_instance = this;
    }
    static CPauseUiCtrl* GetInstance() { return s_instance; }
    void Update(float) { ++updates; }
    void HideAll() { ++hides; }
    // The smartphone frame zoomed in around the music window (or the quest window) and out again.
    void OpenSmartphone(bool) { smartphone = 1; }
    void CloseSmartphone(bool) { smartphone = 0; }
    void OpenSmartphoneQuest() { smartphone = 2; }
    void CloseSmartphoneQuest() { smartphone = 0; }

    // The pause menu is shown.
    bool IsOpen() const { return open; }
    bool open = false;
    // 0 out, 1 zoomed onto the music window, 2 onto the quest window.
    std::int32_t smartphone = 0;
    std::int32_t updates = 0;
    std::int32_t hides = 0;
    CStatusScreen status;
    void Load(CFileCatalog* catalog, const char* screen) {
        _loaded = catalog != nullptr && screen != nullptr;
    }
    void Setup() { _built = _loaded; }
    void SetAllActive(bool active) { _active = active; }

    bool IsInitialised() const { return _initialised; }
    bool IsBuilt() const { return _built; }
    bool IsActive() const { return _active; }

private:
    bool _initialised = false;
    bool _loaded = false;
    bool _built = false;
    bool _active = true;
    inline static CPauseUiCtrl* s_instance = nullptr;
};
