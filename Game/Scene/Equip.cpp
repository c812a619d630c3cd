#include "Game/Scene/Equip.h"

#include "Game/Load.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/PauseUiCtrl.h"

namespace {

constexpr std::uint64_t kEquipArenaBytes = 0x4000000; // 64 MiB

} // namespace

TEquip::~TEquip() {
    _equip.Release();
}

std::int32_t TEquip::first() {
    _catalog.Initialize(kEquipArenaBytes);
    _equip.Init();
    PostStep(1);
    return Idle;
}

std::int32_t TEquip::Step(std::int32_t number) {
    CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
    CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    switch (number) {
    case 0:
        return Report();
    case 1:
        CreateLoadTask(this, 2)->AddCacheResource(&_catalog);
        return Idle;
    case 2:
        PostStep(3);
        return Idle;
    case 3:
        if (!IsInfoWindowSettled()) {
            PostStep(3);
            return Idle;
        }
        if (menu != nullptr) {
            menu->HideAll();
        }
        CloseInfoWindowIfShown();
        if (menu != nullptr) {
            menu->PlaySidePanel(true);
            menu->subScreen = CMainMenuUiCtrl::kPreparation;
        }
        _equip.ShowTopPanel();
        if (menu != nullptr) {
            menu->ResetSidePanel();
        }
        PostStep(4);
        return Idle;
    case 4:
        PostStep(5);
        return Idle;
    case 5:
        return Running;
    case 6:
        if (!IsInfoWindowSettled()) {
            PostStep(6);
            return Running;
        }
        if (menu != nullptr) {
            menu->HideAll();
        }
        CloseInfoWindowIfShown();
        PostStep(_choice == 0 ? 7 : _choice == 1 ? 8 : _choice == 2 ? 9 : 10);
        return Running;
    case 7:
    case 8:
    case 9:
        if (pause != nullptr) {
            pause->status.statusOpen = true;
            if (number == 7) {
                pause->status.OpenCharacterList();
            } else if (number == 8) {
                pause->status.OpenShop();
            } else {
                pause->status.OpenPlayerStatus();
            }
        }
        return Running;
    case 10:
        OpenInfoWindow(0);
        PostStep(11);
        return Idle;
    case 11:
        PostStep(0);
        return Idle;
    default:
        return state();
    }
}

std::int32_t TEquip::update() {
    if (_state == 5) {
        CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
        if (menu == nullptr) {
            PostStep(10);
            return Running;
        }
        menu->Update(DisplayFrameStep());
        if (!menu->preparationBusy) {
            _choice = menu->GetPreparationChoice();
            if (_choice >= 0 && _choice <= 2) {
                OpenInfoWindow(1);
                PostStep(6);
            } else {
                PostStep(10);
            }
        }
    } else if (_state >= 7 && _state <= 9) {
        CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
        if (pause == nullptr) {
            PostStep(3);
            return Running;
        }
        pause->Update(DisplayFrameStep());
        const std::int32_t closed = _state == 9 ? pause->status.playerStatusState : pause->status.listState;
        if (closed == -1) {
            PostStep(3);
        }
    }
    return Running;
}
