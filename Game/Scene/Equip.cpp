#include "Game/Scene/Equip.h"

#include "Game/Boot/Load.h"
#include "Menu/MainMenuUiCtrl.h"
#include "Menu/PauseUiCtrl.h"

#include <cstdio>

namespace {

constexpr std::uint64_t kEquipArenaBytes = 0x4000000; // 64 MiB

} // namespace

TEquip::~TEquip() {
    _equip.Release();
}

std::int32_t TEquip::first() {
    std::printf("Equipment: opened.\n");
    std::fflush(stdout);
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
        if (menu == nullptr || !menu->IsBuilt()) {
            PostStep(10);
            return Idle;
        }
        menu->HideAll();
        CloseInfoWindowIfShown();
        menu->PlaySidePanel(true);
        menu->subScreen = CMainMenuUiCtrl::kPreparation;
        menu->preparationPanel.Open();
        menu->ResetSidePanel();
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
        // The pause screen lends its pages: entry 0 the status page, 1 the shop, 2 the skill list.
        if (pause == nullptr || !pause->IsBuilt()) {
            PostStep(3);
            return Running;
        }
        Shows(pause);
        pause->equipMode = true;
        if (number == 7) {
            pause->state = CPauseUiCtrl::kStatus;
            pause->status.OpenStatus(true);
        } else if (number == 8) {
            pause->state = CPauseUiCtrl::kShop;
            pause->status.OpenShop(true);
        } else {
            pause->state = CPauseUiCtrl::kSkillList;
            pause->skillListPage.Open(true);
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

void TEquip::CloseBorrowedScreens() {
    CPauseUiCtrl* pause = CPauseUiCtrl::GetInstance();
    if (pause == nullptr || _state < 7 || _state > 9) {
        return;
    }
    pause->status.Close();
    pause->skillListPage.state = CSkillListPage::kClosed;
    pause->HideAll();
    pause->state = CPauseUiCtrl::kClosed;
    pause->open = false;
    pause->equipMode = false;
}

std::int32_t TEquip::update() {
    if (_state == 5) {
        CMainMenuUiCtrl* menu = CMainMenuUiCtrl::GetInstance();
        if (menu == nullptr) {
            PostStep(10);
            return Running;
        }
        Shows(menu);
        menu->Update(DisplayFrameStep());
        if (menu->preparationPanel.state == CPreparationPanel::kClosed) {
            _choice = menu->preparationPanel.result;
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
        Shows(pause);
        pause->Update(DisplayFrameStep());
        const std::int32_t closed = _state == 9 ? pause->skillListPage.state : pause->status.state;
        if (closed == -1) {
            PostStep(3);
        }
    }
    return Running;
}
