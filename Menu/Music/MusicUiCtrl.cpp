/*
 * Ties the music table to the screen's elements and life cycle: Setup builds the elements before
 * the table looks them up, and UpdateScreen follows the table's state until it has closed.
 */
#include "Menu/Music/MusicUiCtrl.h"

#include "Ui/UiRoot.h"

#include <exception>

CMusicUiCtrl::~CMusicUiCtrl() {
    CMusicUiCtrl::Release();
}

void CMusicUiCtrl::Init() {
    CMenuCtrlBase::Init();
    s_instance = this;
    screenState = -1;
    // An owner watching the table's state finds a screen it never opened closed.
    table.state = CMusicTable::kClosed;
}

void CMusicUiCtrl::Release() {
    CMenuCtrlBase::Release();
    // A screen initialised later keeps its place as the global instance.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    _catalog = nullptr;
}

void CMusicUiCtrl::Setup() {
    Build(kPriority);
    try {
        table.Setup(_owner, _catalog, this);
    } catch (const std::exception&) {
        // The base Release is called directly because this class's own would also clear the
        // catalog.
        CMenuCtrlBase::Release();
        CMusicUiCtrl::Init(); // still the screen its owner finds, unbuilt
        throw;
    }
    SortUiRoot();
}

void CMusicUiCtrl::Open() {
    if (IsBuilt()) {
        table.Open();
    }
}

void CMusicUiCtrl::UpdateScreen(float) {
    if (screenState == 0) {
        if (table.state == CMusicTable::kClosed) {
            // The table still gets this frame's update; the next call goes idle.
            screenState = 1;
        }
    } else if (screenState == 1) {
        screenState = -1;
    }
    if (screenState != -1) {
        table.Update();
    }
}

void CMusicUiCtrl::HideAll() {
    if (!IsBuilt()) {
        return;
    }
    screenState = -1;
    for (auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}
