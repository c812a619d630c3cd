#pragma once

#include "Menu/Shop/ShopScreens.h"
#include "Menu/Shop/ShopTable.h"

class CFileCatalog;
class CGameCom;
class CUiCtrlBase;

// What the status screen hosts of the shop page: the shop table and the category selector, with what the
// status screen does for them when it is set up, when the shop page opens and on each frame of the page.
// The page's frame, windows and menu title stay the status screen's. Update thread.
class CShopPage {
public:
    CShopPage() = default;
    CShopPage(const CShopPage&) = delete;
    CShopPage& operator=(const CShopPage&) = delete;

    // Loads the table, stores the shop environment and sets the selector up with `leave` (called with
    // `owner`) as its way out. A missing element raises "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CFileCatalog* catalog, CUiCtrlBase* controller, void (*leave)(void*),
               void* owner);
    // The open flags, no quantities, the table refreshed, the selector opened and updated once; the shop
    // widgets work in this page's environment from now on. Nothing before Setup.
    void Open();
    // No quantities chosen, the table refreshed (the status page opening). Nothing before Setup.
    void ClearQuantities();
    // One frame of the page: pad 0's first press handed to the selector, its update and the table
    // refreshed. Nothing before Setup.
    void Update();
    bool IsSetUp() const { return _setUp; }

    CShopTable table;
    ShopCategoryUI category;

private:
    // Another page set up later (the equipment screen's) may have taken the shared environment.
    ShopEnvironment _environment;
    bool _setUp = false;
};
