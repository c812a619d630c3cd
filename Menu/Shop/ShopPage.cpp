#include "Menu/Shop/ShopPage.h"

#include "Menu/MenuCommon.h"
#include "Xellib/Source/Input/Pad.h"

void CShopPage::Setup(CGameCom* game, CFileCatalog* catalog, CUiCtrlBase* controller, void (*leave)(void*),
                      void* owner) {
    table.Load(game);
    _environment = {.controller = controller, .table = &table, .game = game, .catalog = catalog};
    SetShopEnvironment(_environment);
    category.Setup();
    category.onClosed.Set(leave, owner);
    _setUp = true;
}

void CShopPage::Open() {
    if (!_setUp) {
        return;
    }
    SetShopEnvironment(_environment);
    table.RefreshOpenFlags();
    ClearQuantities();
    category.Open();
    category.Update();
}

void CShopPage::ClearQuantities() {
    if (!_setUp) {
        return;
    }
    for (std::vector<CShopRecord>* list : table.lists) {
        for (CShopRecord& record : *list) {
            record.quantity = 0;
        }
    }
    table.Refresh();
}

void CShopPage::Update() {
    if (!_setUp) {
        return;
    }
    const Xellib::Pad pad(0);
    if ((pad.pressed & MenuPad::kDecide) != 0) {
        category.Decide();
    } else if ((pad.pressed & MenuPad::kCancel) != 0) {
        category.Cancel();
    } else if ((pad.repeated & MenuPad::kUp) != 0) {
        category.Up();
    } else if ((pad.repeated & MenuPad::kDown) != 0) {
        category.Down();
    } else if ((pad.repeated & MenuPad::kLeft) != 0) {
        category.Left();
    } else if ((pad.repeated & MenuPad::kRight) != 0) {
        category.Right();
    }
    category.Update();
    table.Refresh();
}
