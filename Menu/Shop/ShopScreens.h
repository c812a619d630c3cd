#pragma once

#include "Menu/Shop/MenuBases.h"

#include <array>
#include <cstdint>

class CScriptUi;
namespace Xellib {
class DataTexture;
}

// The shop page: two category buttons, a list of seven goods rows with a scroll bar, and the purchase
// dialog. Kinds: 0 items, 1 rings. Every widget binds its elements and reads the goods through the shop
// environment (Menu/Shop/ShopTable.h). Update thread.

inline constexpr std::size_t kShopTextSize = 64;
using ShopText = std::array<char, kShopTextSize>;

// The text, cut to the buffer.
void CopyShopText(ShopText& out, const char* text);
// The entry shown on each row of a kind's list; a row outside it raises "invalid vector<T> subscript".
std::int32_t ShopDisplayOrder(std::int32_t kind, std::int32_t row);
// The element of the environment's screen; a missing one raises "invalid unordered_map<K, T> key".
CScriptUi* BindShopElement(const char* name, std::int32_t index);
// The icon of an entry: "itemIcon_NN" of "pausemenu_icon" or the ring's picture of "status_chara"; a
// picture missing from its pack raises "invalid unordered_map<K, T> key".
Xellib::DataTexture* GetShopIcon(std::int32_t kind, std::int32_t entry);
// The picture name of ring n in "status_chara"; outside 0..17 raises "invalid vector<T> subscript".
const char* GetRingPictureName(std::int32_t ring);
// The most of an entry one may own (items: their maximum, rings: 2) and the owned count within 0 and it.
std::int32_t GetShopMaxCount(std::int32_t kind, std::int32_t entry);
std::int32_t GetShopOwnedCount(std::int32_t kind, std::int32_t entry);
// "ITEM_NAME" or "RING_NAME" when the entry is for sale, else "UNKNOWN_LISTNAME"; an entry outside its
// list raises "invalid vector<T> subscript".
const char* GetShopEntryName(std::int32_t kind, std::int32_t entry);

// One goods row ("new_shop_pnl" 0-6): icon, name, owned count and price of one entry.
class ShopItemUI : public MenuItemBase {
public:
    void Setup() override;
    // Icon, name, count ("??" when not for sale) and price of kind and entry.
    void Refresh();
    // The entry's description and the list's key help in the message panel.
    void ShowHelp();

    std::int32_t kind = 0;
    std::int32_t entry = 0;
    ShopText priceText{};
    ShopText countText{};
    ShopText nameText{};
};

// The purchase dialog ("item_buy_wnd"): quantity with two arrows, total and money; a purchase commits
// when its "buy" animation ends.
class ShopBuyUI : public MenuSelectorBase {
public:
    ShopBuyUI();

    void Setup() override;
    void SetState(std::int32_t value) override;
    void Open() override;
    void Close() override;
    void UpdateSelf() override;
    void OnAnim6End() override;
    void OnAnim7End() override;
    void OnAnim8End() override;
    void OnLeft() override;
    void OnRight() override;
    void OnDecide() override;
    void OnCancel() override;

    // Prepares the dialog for an entry: name, icon, counts, price, money and a quantity of 1.
    void SetItem(std::int32_t kind, std::int32_t entry);
    // For sale, room for one more, a price at all, and money for one.
    bool CanBuy() const;
    std::int32_t GetQuantity() const { return cursor.top + cursor.pos + 1; }

    MenuItemBase arrowRight;
    MenuItemBase arrowLeft;
    std::int32_t entry = 0;
    std::int32_t kind = 0;
    std::int32_t owned = 0;
    std::int32_t maxCount = 0;
    std::int32_t money = 0;
    std::int32_t price = 0;
    std::array<ShopText, 10> texts{};

private:
    // Room and money for a quantity.
    bool allows(std::int32_t quantity) const;
    void showQuantity(std::int32_t quantity);
    void refreshOwnedText(std::int32_t count);
};

// The goods list ("new_shop_wnd"): seven rows over the chosen kind, a scroll bar, and the purchase
// dialog as its nested selector.
class ShopListUI : public MenuSelectorBase {
public:
    static constexpr std::int32_t kRows = 7;

    ShopListUI();

    void Setup() override;
    void SetVisible(bool visible) override;
    void Open() override;
    void Close() override;
    void UpdateSelf() override;
    void OnUp() override;
    void OnDown() override;
    void OnLeft() override;
    void OnRight() override;
    void OnDecide() override;
    void OnCancel() override;

    // The rows, cursor and scroll bar for a kind.
    void SetList(std::int32_t kind);
    // The window's captions and the money.
    void RefreshTexts();
    // The row under the cursor lit with its description and the others dark; or all rows out.
    void ShowRows(bool show);
    // The dialog closed: the list takes the input again.
    void OnBuyClosed();

    ShopItemUI& GetRow(std::int32_t row) { return rows.at(static_cast<std::size_t>(row)); }
    ShopBuyUI& GetBuy() { return buy; }

    std::int32_t kind = 0;
    std::array<ShopText, 4> texts{};
    std::array<ShopItemUI, kRows> rows;
    ShopBuyUI buy;

private:
    // After a cursor move: the lit row changed or the rows scrolled.
    void afterMove(std::int32_t oldPos, std::int32_t moved);
    void fillRows();
    void moveHighlight(std::int32_t from, std::int32_t to);
    void placeScrollBar();
};

// A category button ("ui_pause_shop_menu00" 0 items, 1 rings).
class ShopCategoryItem : public MenuItemBase {
public:
    void Setup() override;
    // The button's picture in the text language, "on", shown.
    void Open() override;
    void UpdateSelf() override;
    void Highlight();
    void Unhighlight();

    ShopText text{};
};

// The top selector of the shop: the two category buttons and the goods list as its nested selector.
class ShopCategoryUI : public MenuSelectorBase {
public:
    ShopCategoryUI();

    void Setup() override;
    void SetVisible(bool) override {}
    void SetState(std::int32_t value) override;
    void Open() override;
    void Close() override {}
    void UpdateSelf() override;
    void OnUp() override;
    void OnDown() override;
    void OnDecide() override;
    // The goods list's cancel.
    void OnCancel() override;

    // The chosen kind.
    std::int32_t GetKind() const { return cursor.top + cursor.pos; }
    ShopListUI& GetList() { return list; }

    std::array<ShopCategoryItem, 2> buttons;
    ShopListUI list;

private:
    void highlightButtons();
    void fillReturn();
};
