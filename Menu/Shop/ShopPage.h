#pragma once

#include "Menu/Shop/ShopScreens.h"
#include "Menu/Shop/ShopTable.h"

class CFileCatalog;
class CGameCom;
class CUiCtrlBase;

// The shop page the status screen hosts: the shop table and the category selector, with what the
// status screen does for them when it is set up, when the shop page opens and on each frame of the
// page. Update thread.
class CShopPage {
public:
    CShopPage() = default;
    CShopPage(const CShopPage&) = delete;
    CShopPage& operator=(const CShopPage&) = delete;

    // Loads the table, stores the shop environment, sets the selector up with `leave` (called with
    // `owner`) as its way out, and puts the "shop_icon" pictures on the category buttons. A missing
    // element raises "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CFileCatalog* catalog, CUiCtrlBase* controller, void (*leave)(void*),
               void* owner);
    // The open flags, no quantities, the table refreshed, the selector opened and updated once, and the
    // shop's window shown without the seventh row.
    void Open();
    // One frame of the page: the shop's menu title, pad 0's first press handed to the selector, its
    // update and the table refreshed.
    void Update();

    CShopTable table;
    ShopCategoryUI category;
};
