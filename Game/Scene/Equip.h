#pragma once
// The equipment mode: the main menu's preparation panel, and from it the status page, the shop or the
// skill list page of the pause screen in its equipment mode; back to the panel when a page closes, out
// when the panel is left. first -> 1 -> 2 -> 3 panel -> 4, 5 running -> 6 -> 7, 8, 9 pages (-> 3) ;
// 10 -> 11 -> 0 report. Without a built main menu the mode leaves at once. Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/EquipUiCtrl.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TEquip : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;
    ~TEquip() override;

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;
    // The pause screen's pages it opened.
    void CloseBorrowedScreens() override;

private:
    CFileCatalog _catalog;
    CEquipUiCtrl _equip;
    std::int32_t _choice = -1;
};
