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
// state of its elements, the smartphone frame's zoom, its updates and its status pages, opening and
// closing the pause menu with its state (the sub-screen the player asked for), the restart and retire
// requests and the tutorial list's poll state; a zoom out ends at the next update. The screen itself
// comes with the menu screens. Update thread.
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
    void Update(float) {
        ++updates;
        if (state == kOptionClosing || state == kQuestClosing || state == kMusicClosing) {
            state = kMenu;
        }
    }
    void HideAll() { ++hides; }
    // The smartphone frame zoomed in around the music window (or the quest window) and out again; the
    // instant zoom (the character select's) leaves the pause state alone.
    void OpenSmartphone(bool instant) {
        smartphone = 1;
        if (!instant) {
            state = kMusic;
        }
    }
    void CloseSmartphone(bool instant) {
        smartphone = 0;
        if (!instant) {
            state = kMusicClosing;
        }
    }
    void OpenSmartphoneQuest() {
        smartphone = 2;
        state = kQuest;
    }
    void CloseSmartphoneQuest() {
        smartphone = 0;
        state = kQuestClosing;
    }
    // The options zoomed into the frame and out again.
    void OpenSmartphoneMenu() {
        smartphone = 3;
        state = kOption;
    }
    void CloseSmartphoneMenu() {
        smartphone = 0;
        state = kOptionClosing;
    }

    // Pause states: the menu, the sub-screen the player picked (tutorial list 3, options 6, quest 8,
    // music 10) and their zoom outs.
    enum PauseState : std::int32_t {
        kClosed = -1,
        kMenu = 0,
        kTutorialList = 3,
        kOption = 6,
        kOptionClosing = 7,
        kQuest = 8,
        kQuestClosing = 9,
        kMusic = 10,
        kMusicClosing = 11,
    };
    // Only on a built screen.
    void OpenPause() {
        if (!_built) {
            return;
        }
        open = true;
        state = kMenu;
        restartRequested = false;
        retireRequested = false;
        ++opens;
    }
    // Only on a built, open screen.
    void Close() {
        if (!_built || !open) {
            return;
        }
        open = false;
        state = kClosed;
        ++closes;
    }
    std::int32_t state = kClosed;
    bool restartRequested = false;
    bool retireRequested = false;
    std::int32_t opens = 0;
    std::int32_t closes = 0;
    // The tutorial list: 0 waiting, 1 chosen, -1 done; its result -2 cancelled, 1 chosen.
    struct TutorialList {
        std::int32_t pollState = 0;
        std::int32_t result = 0;
    } tutorialList;

    // The pause menu is shown.
    bool IsOpen() const { return open; }
    bool open = false;
    // 0 out, 1 zoomed onto the music window, 2 onto the quest window, 3 onto the options.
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
