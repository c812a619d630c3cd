#include "Menu/Shop/ShopScreens.h"

#include "Game/Context/GameCom.h"
#include "Menu/MenuCommon.h"
#include "Menu/Shop/ShopTable.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Graphic/DataTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <stdexcept>

namespace {

constexpr std::int32_t kItemRows = 6;
constexpr std::array<std::int32_t, 18> kRingOrder = {0, 1, 2, 3, 7,  10, 13, 14, 4,
                                                     5, 6, 8, 9, 11, 12, 15, 16, 17};
constexpr std::array<const char*, 18> kRingPictures = {
    "ring_01", "ring_02", "ring_03", "ring_04", "ring_05", "ring_06", "ring_07", "ring_12", "ring_09",
    "ring_08", "ring_10", "ring_15", "ring_18", "ring_16", "ring_17", "ring_20", "ring_19", "ring_21"};
constexpr const char* kPausePacks[] = {"Pause_ja", "Pause_en", "Pause_zh-TW", "Pause_zh-CN", "Pause_ko"};
constexpr const char* kButtonJoints[] = {"shop_menu_button_mask", "shop_menu_sakura",
                                         "shop_menu_button_light"};

// Touch areas of the shop page.
constexpr std::int32_t kFirstButtonArea = 68;
constexpr std::int32_t kLastButtonArea = 69;
constexpr std::int32_t kFirstRowArea = 70;
constexpr std::int32_t kLastRowArea = 76;
constexpr std::int32_t kScrollBarArea = 77;
constexpr std::int32_t kButtonWheelArea = 81;
constexpr std::int32_t kRowWheelArea = 82;

// The scroll bar's length in the window's units.
constexpr float kBarLength = 242.0f;

[[noreturn]] void throwSubscript() {
    throw std::out_of_range("invalid vector<T> subscript");
}

CShopTable& table() {
    return *GetShopEnvironment().table;
}

CGameCom& shopGame() {
    return *GetShopEnvironment().game;
}

void scaleSlotsWithJoint(CScriptUi& element, std::int32_t slots) {
    for (std::int32_t slot = 0; slot < slots; ++slot) {
        element.GetFontInfo().GetSlot(slot).scaleWithJoint = 1;
    }
}

// The selector's cancel, the goods list's and the category's alike: hand back, idle, the sound.
void cancelSelector(MenuSelectorBase& selector) {
    if (selector.onClosed.IsSet()) {
        selector.onClosed();
    }
    selector.SetState(0);
    PlayMenuSe("sys_cancel_1");
}

// The mouse rule of the category and the goods list, first match wins: a left click inside one of the
// areas decides (after `pick` with that area), a right click cancels, the wheel moves. False when none
// applied.
template <typename Pick> bool applyMouse(MenuSelectorBase& selector, const CUiHitArea& areas, Pick&& pick) {
    if (const std::int32_t clicked = areas.GetClickedArea(); clicked != 0) {
        pick(clicked);
        selector.OnDecide();
    } else if (IsMenuRightClicked()) {
        selector.OnCancel();
    } else if (areas.IsWheelUp()) {
        selector.OnUp();
    } else if (areas.IsWheelDown()) {
        selector.OnDown();
    } else {
        return false;
    }
    return true;
}

} // namespace

void CopyShopText(ShopText& out, const char* text) {
    std::snprintf(out.data(), out.size(), "%s", text != nullptr ? text : "");
}

std::int32_t ShopDisplayOrder(std::int32_t kind, std::int32_t row) {
    if (kind == 0 && row >= 0 && row < kItemRows) {
        return row;
    }
    if (kind == 1 && row >= 0 && row < static_cast<std::int32_t>(kRingOrder.size())) {
        return kRingOrder[static_cast<std::size_t>(row)];
    }
    throwSubscript();
}

CScriptUi* BindShopElement(const char* name, std::int32_t index) {
    return GetShopEnvironment().controller->GetElement(name, index);
}

const char* GetRingPictureName(std::int32_t ring) {
    if (ring < 0 || ring >= static_cast<std::int32_t>(kRingPictures.size())) {
        throwSubscript();
    }
    return kRingPictures[static_cast<std::size_t>(ring)];
}

Xellib::DataTexture* GetShopIcon(std::int32_t kind, std::int32_t entry) {
    if (kind == 0) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "itemIcon_%02d", entry);
        return FindPackImage(GetShopEnvironment().catalog, "pausemenu_icon", picture);
    }
    return FindPackImage(GetShopEnvironment().catalog, "status_chara", GetRingPictureName(entry));
}

std::int32_t GetShopMaxCount(std::int32_t kind, std::int32_t entry) {
    return kind == 0 ? std::max(shopGame().GetItemNumMax(entry), 0) : CShopTable::kRingMax;
}

std::int32_t GetShopOwnedCount(std::int32_t kind, std::int32_t entry) {
    // A damaged count shows and buys within what may be owned.
    const std::int32_t owned = kind == 0 ? shopGame().GetItemNum(entry) : GetShopRingNum(shopGame(), entry);
    return std::clamp(owned, 0, GetShopMaxCount(kind, entry));
}

const char* GetShopEntryName(std::int32_t kind, std::int32_t entry) {
    if (table().GetRecord(kind, entry).open) {
        return MenuText(1, kind == 0 ? "ITEM_NAME" : "RING_NAME", entry);
    }
    return MenuText(0, "UNKNOWN_LISTNAME", 0);
}

// ---- rows

void ShopItemUI::Setup() {
    element = BindShopElement("new_shop_pnl", elementIndex);
    scaleSlotsWithJoint(*element, 3);
    element->SetSlotString(priceText.data(), 0);
    element->SetSlotString(nameText.data(), 2);
    element->SetSlotString(countText.data(), 1);
    animNames[1] = "on";
    animNames[2] = "onLoop";
    animNames[3] = "off";
    animNames[4] = "offLoop";
    animNames[5] = "out";
    PlayAnim(5, 0);
    SetSlotStyle(*element, 0, "NoOutline");
    SetSlotStyle(*element, 1, "NoOutline");
    SetSlotStyle(*element, 2, "ShopDefault");
}

void ShopItemUI::Refresh() {
    element->SetJointImage("item_icon", GetShopIcon(kind, entry));
    CopyShopText(nameText, GetShopEntryName(kind, entry));
    if (table().GetRecord(kind, entry).open) {
        FormatInto(countText, "%d/%d", {GetShopOwnedCount(kind, entry), GetShopMaxCount(kind, entry)});
    } else {
        CopyShopText(countText, "??");
    }
    CopyShopText(priceText, GetShopPriceText(kind, entry));
}

void ShopItemUI::ShowHelp() {
    const char* description = MenuText(0, "UNKNOWN_LISTNAME", 0);
    if (table().GetRecord(kind, entry).open) {
        description = MenuText(0, kind == 0 ? "ITEM_MENU_HELP" : "RING_DISC", entry);
    }
    OpenMenuHelp(description, MenuText(0, "SHOP_KEYHELP", 1));
}

// ---- goods list

ShopListUI::ShopListUI() {
    children.push_back(&buy);
    for (ShopItemUI& row : rows) {
        children.push_back(&row);
    }
    nested = &buy;
}

void ShopListUI::Setup() {
    element = BindShopElement("new_shop_wnd", 0);
    scaleSlotsWithJoint(*element, 4);
    element->setRender(false, true);
    for (std::int32_t slot = 0; slot < 4; ++slot) {
        element->SetSlotString(texts[static_cast<std::size_t>(slot)].data(), slot);
    }
    SetSlotStyle(*element, 0, "ShopDefault");
    SetSlotStyle(*element, 1, "ShopMyMoney");
    SetSlotStyle(*element, 2, "ShopDefault");
    SetSlotStyle(*element, 3, "ShopDefault");
    animNames[2] = "loop";
    animNames[6] = "in";
    animNames[7] = "out";
    PlayAnim(7, 0);
    for (std::int32_t i = 0; i < kRows; ++i) {
        rows[static_cast<std::size_t>(i)].elementIndex = i;
        rows[static_cast<std::size_t>(i)].Setup();
    }
    buy.Setup();
    buy.onClosed.Set([](void* list) { static_cast<ShopListUI*>(list)->OnBuyClosed(); }, this);
    buy.onChanged.Set(
        [](void* pointer) {
            ShopListUI& list = *static_cast<ShopListUI*>(pointer);
            list.RefreshTexts();
            list.GetRow(list.cursor.pos).Refresh();
        },
        this);
}

void ShopListUI::SetVisible(bool visible) {
    element->setRender(visible, true);
    for (std::int32_t i = 0; i < kItemRows; ++i) {
        rows[static_cast<std::size_t>(i)].SetVisible(visible);
    }
    rows[kItemRows].SetVisible(visible && kind != 0);
}

void ShopListUI::SetList(std::int32_t listKind) {
    kind = listKind;
    if (kind == 0 || kind == 1) {
        // The seventh row keeps what it showed for items: it is hidden then.
        const std::int32_t filled = kind == 0 ? kItemRows : kRows;
        for (std::int32_t i = 0; i < filled; ++i) {
            ShopItemUI& row = rows[static_cast<std::size_t>(i)];
            row.kind = kind;
            row.entry = ShopDisplayOrder(kind, i);
            row.Refresh();
        }
    }
    cursor.count = kind == 0 ? table().itemCount : kind == 1 ? table().ringCount : 0;
    cursor.wrap = false;
    cursor.visible = std::min(cursor.count, kRows);
    cursor.pos = 0;
    cursor.top = 0;
    rows[kItemRows].SetVisible(kind != 0);
    const bool scrolls = cursor.count > kRows;
    element->SetJointVisible("scbar_frame", scrolls ? 1 : 0);
    element->SetJointVisible("bar", scrolls ? 1 : 0);
    placeScrollBar();
}

void ShopListUI::placeScrollBar() {
    // An empty list has no bar to place.
    if (cursor.count <= 0) {
        return;
    }
    const float count = static_cast<float>(cursor.count);
    element->OffsetJoint("j_bar_top", 0.0f, -static_cast<float>(cursor.top) * kBarLength / count, 0.0f);
    element->OffsetJoint("j_bar_under", 0.0f,
                         static_cast<float>(cursor.count - cursor.visible - cursor.top) * kBarLength / count,
                         0.0f);
}

void ShopListUI::RefreshTexts() {
    CopyShopText(texts[0], MenuText(0, "SHOP_SYS", 0));
    CopyShopText(texts[2], MenuText(0, "SHOP_SYS", 1));
    CopyShopText(texts[3], MenuText(0, "SHOP_SYS", 2));
    CopyShopText(texts[1], table().moneyText.data());
}

void ShopListUI::Open() {
    RefreshTexts();
    PlayAnim(6, 2);
    SetVisible(true);
}

void ShopListUI::Close() {
    PlayAnim(7, 0);
}

void ShopListUI::ShowRows(bool show) {
    for (std::int32_t i = 0; i < kRows; ++i) {
        ShopItemUI& row = rows[static_cast<std::size_t>(i)];
        if (!show) {
            row.PlayAnim(5, 0);
        } else if (i == cursor.pos) {
            row.PlayAnim(1, 2);
            row.ShowHelp();
        } else {
            row.PlayAnim(4, 0);
        }
    }
}

void ShopListUI::fillRows() {
    for (std::int32_t i = 0; i < kRows; ++i) {
        ShopItemUI& row = rows[static_cast<std::size_t>(i)];
        row.entry = ShopDisplayOrder(kind, cursor.top + i);
        row.Refresh();
    }
}

void ShopListUI::moveHighlight(std::int32_t from, std::int32_t to) {
    GetRow(from).PlayAnim(3, 4);
    GetRow(to).PlayAnim(1, 2);
}

void ShopListUI::afterMove(std::int32_t oldPos, std::int32_t moved) {
    if (moved == 1) {
        moveHighlight(oldPos, cursor.pos);
    } else if (moved == 2) {
        fillRows();
        RefreshTexts();
    }
    if (moved != 0) {
        PlayMenuSe("sys_cursor_1");
    }
    GetRow(cursor.pos).ShowHelp();
}

void ShopListUI::OnUp() {
    const std::int32_t oldPos = cursor.pos;
    afterMove(oldPos, cursor.MovePrev());
}

void ShopListUI::OnDown() {
    const std::int32_t oldPos = cursor.pos;
    afterMove(oldPos, cursor.MoveNext());
}

void ShopListUI::OnRight() {
    std::int32_t moved = 0;
    const std::int32_t last = cursor.count - cursor.visible;
    if (cursor.top + cursor.visible - 1 < last) {
        cursor.top += cursor.visible;
        moved = 2;
    } else if (cursor.top != last) {
        cursor.top = last;
        moved = 2;
    }
    afterMove(cursor.pos, moved);
}

void ShopListUI::OnLeft() {
    std::int32_t moved = 0;
    if (cursor.top - cursor.visible >= 0) {
        cursor.top -= cursor.visible;
        moved = 2;
    } else if (cursor.top != 0) {
        cursor.top = 0;
        moved = 2;
    }
    afterMove(cursor.pos, moved);
}

void ShopListUI::OnDecide() {
    const ShopItemUI& row = GetRow(cursor.pos);
    buy.SetItem(row.kind, row.entry);
    if (!buy.CanBuy()) {
        PlayMenuSe("sys_ng_1");
        return;
    }
    buy.SetItem(row.kind, row.entry);
    buy.Open();
    for (ShopItemUI& each : rows) {
        each.PlayAnim(5, 0);
    }
    SetState(3);
    PlayMenuSe("sys_decision_2");
}

void ShopListUI::OnCancel() {
    cancelSelector(*this);
}

void ShopListUI::OnBuyClosed() {
    SetState(2);
    ShowRows(true);
}

void ShopListUI::UpdateSelf() {
    MenuItemBase::UpdateSelf();
    if (state == 2) {
        const CUiHitArea areas(kFirstRowArea, kLastRowArea, kRowWheelArea);
        // A click decides the row under the cursor, where the hover has normally put the cursor already.
        if (!applyMouse(*this, areas, [](std::int32_t) {})) {
            bool dragged = false;
            if (cursor.count > kRows) {
                const CUiScrollArea bar(kScrollBarArea,
                                        static_cast<float>(kRows) / static_cast<float>(cursor.count));
                if (bar.IsHeld()) {
                    cursor.top = static_cast<std::int32_t>(
                        std::lround(static_cast<float>(cursor.count - kRows) * bar.GetScrollRate()));
                    fillRows();
                    RefreshTexts();
                    PlayMenuSe("sys_cursor_1");
                    dragged = true;
                }
            }
            const std::int32_t area = dragged ? 0 : areas.GetMovedArea();
            if (area != 0) {
                const std::int32_t row = area - kFirstRowArea;
                if (row != cursor.pos && row < cursor.count) {
                    moveHighlight(cursor.pos, row);
                    cursor.pos = row;
                    PlayMenuSe("sys_cursor_1");
                }
            }
        }
    }
    placeScrollBar();
}

// ---- category buttons

void ShopCategoryItem::Setup() {
    element = BindShopElement("ui_pause_shop_menu00", elementIndex);
    element->setLocalScale(Xellib::Vector4(0.8f, 0.8f, 0.8f, 0.0f));
    for (const char* joint : kButtonJoints) {
        element->SetJointVisible(joint, 0);
    }
    element->SetSlotString(text.data(), 0);
    element->PlayAnim("on");
}

void ShopCategoryItem::Open() {
    const std::int32_t language = CGameCom::GetTextLanguageIndex();
    if (language >= 0 && language < static_cast<std::int32_t>(std::size(kPausePacks))) {
        char picture[48];
        std::snprintf(picture, sizeof picture, "ui_pause_shop_menu_icon0%d", elementIndex);
        element->SetJointImage("shop_menu_icon00",
                               FindPackImage(GetShopEnvironment().catalog,
                                             kPausePacks[static_cast<std::size_t>(language)], picture));
    }
    element->PlayAnim("on");
    SetVisible(true);
}

void ShopCategoryItem::UpdateSelf() {
    element->setLocalScale(Xellib::Vector4(0.8f, 0.8f, 0.8f, 0.0f));
}

void ShopCategoryItem::Highlight() {
    for (const char* joint : kButtonJoints) {
        element->SetJointVisible(joint, 1);
    }
    element->SetPriority(400);
}

void ShopCategoryItem::Unhighlight() {
    for (const char* joint : kButtonJoints) {
        element->SetJointVisible(joint, 0);
    }
    element->SetPriority(600);
}

// ---- category selector

ShopCategoryUI::ShopCategoryUI() {
    children.push_back(&list);
    nested = &list;
}

void ShopCategoryUI::fillReturn() {
    list.onClosed.Set([](void* category) { static_cast<ShopCategoryUI*>(category)->SetState(2); }, this);
}

void ShopCategoryUI::Setup() {
    for (std::int32_t b = 0; b < 2; ++b) {
        buttons[static_cast<std::size_t>(b)].elementIndex = b;
        buttons[static_cast<std::size_t>(b)].Setup();
    }
    list.Setup();
    fillReturn();
    list.onChanged = list.onClosed;
}

void ShopCategoryUI::highlightButtons() {
    for (std::int32_t b = 0; b < 2; ++b) {
        if (b == GetKind()) {
            buttons[static_cast<std::size_t>(b)].Highlight();
        } else {
            buttons[static_cast<std::size_t>(b)].Unhighlight();
        }
    }
}

void ShopCategoryUI::Open() {
    cursor = CListCursor{};
    cursor.count = 2;
    cursor.visible = 2;
    highlightButtons();
    for (ShopCategoryItem& button : buttons) {
        button.Open();
    }
    list.SetList(GetKind());
    list.Open();
    SetState(2);
}

void ShopCategoryUI::SetState(std::int32_t value) {
    if (value == 2) {
        OpenMenuHelp(MenuText(0, "SHOP_HELP", 0), MenuText(0, "SHOP_KEYHELP", 0));
        for (ShopItemUI& row : list.rows) {
            row.PlayAnim(5, 0);
        }
    } else if (value == 3) {
        list.ShowRows(true);
        fillReturn();
    }
    state = value;
}

void ShopCategoryUI::OnUp() {
    if (cursor.MovePrev() == 0) {
        return;
    }
    highlightButtons();
    list.SetList(GetKind());
    PlayMenuSe("sys_cursor_1");
}

void ShopCategoryUI::OnDown() {
    if (cursor.MoveNext() == 0) {
        return;
    }
    highlightButtons();
    PlayMenuSe("sys_cursor_1");
    list.SetList(GetKind());
}

void ShopCategoryUI::OnDecide() {
    SetState(3);
    list.SetState(2);
    PlayMenuSe("sys_decision_2");
}

void ShopCategoryUI::OnCancel() {
    cancelSelector(*this);
}

void ShopCategoryUI::UpdateSelf() {
    if (state != 2) {
        return;
    }
    const CUiHitArea areas(kFirstButtonArea, kLastButtonArea, kButtonWheelArea);
    const auto choose = [this](std::int32_t pos) {
        if (pos != cursor.pos) {
            cursor.pos = pos;
            highlightButtons();
            PlayMenuSe("sys_cursor_1");
            list.SetList(GetKind());
        }
    };
    if (applyMouse(*this, areas, [&choose](std::int32_t clicked) { choose(clicked - kFirstButtonArea); })) {
        return;
    }
    if (const std::int32_t moved = areas.GetMovedArea(); moved != 0) {
        choose(moved - kFirstButtonArea);
    }
}
