#pragma once
// The equipment mode: the main menu's preparation panel, and from it the character list, the shop or
// the player status page of the status screen; back to the panel when a page closes, out when the
// panel is left. first -> 1 -> 2 -> 3 panel -> 4, 5 running -> 6 -> 7, 8, 9 pages (-> 3) ; 10 -> 11
// -> 0 report. Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/ScreenUiCtrls.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TEquip : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;
    ~TEquip() override;

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    CFileCatalog _catalog;
    CEquipUiCtrl _equip;
    std::int32_t _choice = -1;
};
