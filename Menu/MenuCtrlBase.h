#pragma once

#include "Ui/UiCtrlBase.h"

#include <cstdint>

class CGameCom;

// A screen controller registered as its screen's global instance while initialised (Init until Release
// or destruction), with a shown flag the menu tasks read. Update thread.
template <typename Screen> class CMenuScreen : public CMenuCtrlBase {
public:
    explicit CMenuScreen(CGameCom* owner = nullptr) : CMenuCtrlBase(owner) {}
    ~CMenuScreen() override { CMenuScreen::Release(); }

    void Init() override {
        CMenuCtrlBase::Init();
        s_instance = this;
    }
    // Stops being the global instance; the screen's elements go.
    void Release() override {
        if (s_instance == this) {
            s_instance = nullptr;
        }
        CMenuCtrlBase::Release();
    }
    static Screen* GetInstance() { return static_cast<Screen*>(s_instance); }

    // Hides every element of the screen.
    void HideAll() {
        shown = false;
        for (auto& [key, element] : GetElements()) {
            element->setRender(false, true);
        }
    }

    bool shown = false;

private:
    inline static CMenuScreen* s_instance = nullptr;
};
