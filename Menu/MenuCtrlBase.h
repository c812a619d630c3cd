#pragma once

#include <cstdint>
#include <string>

class CFileCatalog;

// The screen controller base of the menu screens: Init, Release, Load (catalogue, screen name), Setup
// and Update (time step). Least form: remembers the screen it loaded, sets its built flag on Setup and
// counts its updates and hides; the screens' elements and menu scripts come with the menu screens.
// Update thread.
class CMenuCtrlBase {
public:
    virtual ~CMenuCtrlBase() = default;

    void Load(CFileCatalog* catalog, const char* screen) {
        _catalog = catalog;
        screenName = screen != nullptr ? screen : "";
    }
    void Setup() { built = !screenName.empty(); }
    virtual void Update(float step) {
        lastStep = step;
        ++updates;
    }
    // Hides every element of the screen.
    void HideAll() {
        shown = false;
        ++hides;
    }

    bool IsBuilt() const { return built; }

    std::string screenName;
    bool built = false;
    bool shown = false;
    std::int32_t updates = 0;
    std::int32_t hides = 0;
    float lastStep = 0.0f;

private:
    CFileCatalog* _catalog = nullptr;
};

// A screen controller registered as its screen's global instance while initialised (Init until Release
// or destruction).
template <typename Screen> class CMenuScreen : public CMenuCtrlBase {
public:
    ~CMenuScreen() override { Release(); }

    void Init() { s_instance = this; }
    // Stops being the global instance; the screen is no longer built.
    void Release() {
        if (s_instance == this) {
            s_instance = nullptr;
        }
        built = false;
    }
    static Screen* GetInstance() { return static_cast<Screen*>(s_instance); }

private:
    inline static CMenuScreen* s_instance = nullptr;
};

// The common shape of a screen that a task opens and the player closes: open flag, sub-state and a state
// that becomes -1 when the player has closed the screen.
struct CMenuScreenState {
    bool open = false;
    std::int32_t subState = -1;
    std::int32_t state = -1;
    std::int32_t opens = 0;
};
