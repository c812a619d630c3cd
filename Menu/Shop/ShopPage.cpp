#include "Menu/Shop/ShopPage.h"

#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <cstdio>

namespace {

constexpr std::int32_t kShopTitle = 2;
constexpr std::int32_t kTitlePriority = 300;

} // namespace

void CShopPage::Setup(CGameCom* game, CFileCatalog* catalog, CUiCtrlBase* controller, void (*leave)(void*),
                      void* owner) {
    table.Load(game);
    SetShopEnvironment({.controller = controller, .table = &table, .game = game, .catalog = catalog});
    category.Setup();
    category.onClosed.Set(leave, owner);
    for (std::int32_t b = 0; b < 2; ++b) {
        char picture[48];
        std::snprintf(picture, sizeof picture, "ui_pause_shop_menu_icon0%d", b);
        controller->GetElement("ui_pause_shop_menu00", b)
            ->SetJointImage("shop_menu_icon00", FindPackImage(catalog, "shop_icon", picture));
    }
}

void CShopPage::Open() {
    table.RefreshOpenFlags();
    for (std::vector<CShopRecord>* list : table.lists) {
        for (CShopRecord& record : *list) {
            record.quantity = 0;
        }
    }
    table.Refresh();
    category.Open();
    category.Update();
    CUiCtrlBase& screen = *GetShopEnvironment().controller;
    screen.GetElement("ui_pause_shop", 0)->setRender(true, true);
    screen.GetElement("new_shop_wnd", 0)->setRender(true, true);
    screen.GetElement("new_shop_pnl", 6)->setRender(false, true);
}

void CShopPage::Update() {
    SetMenuTitle(kShopTitle, kTitlePriority);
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
