#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Menu/MenuCommon.h"
#include "Menu/Shop/ShopScreens.h"
#include "Menu/Shop/ShopTable.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/System/NetworkSub.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Touch areas of the dialog.
constexpr std::int32_t kBuyArea = 78;
constexpr std::int32_t kLeftArea = 79;
constexpr std::int32_t kRightArea = 80;

constexpr std::int32_t kSmallPurchaseVoice = 21;
constexpr std::int32_t kBigPurchaseVoice = 22;

CGameCom& game() {
    return *GetShopEnvironment().game;
}

// Money left, within the integers a variable holds.
int shownAmount(std::int64_t amount) {
    return static_cast<int>(std::clamp<std::int64_t>(amount, INT_MIN, INT_MAX));
}

} // namespace

ShopBuyUI::ShopBuyUI() {
    children.push_back(&arrowRight);
    children.push_back(&arrowLeft);
}

void ShopBuyUI::Setup() {
    element = BindShopElement("item_buy_wnd", 0);
    arrowRight.element = BindShopElement("arrow_R", 0);
    arrowLeft.element = BindShopElement("arrow_L", 0);
    for (std::int32_t slot : {8, 9}) {
        CUiFontInfo::FONT_INFO& info = element->GetFontInfo().GetSlot(slot);
        info.redMul = 246.0f / 255.0f;
        info.greenMul = 1.0f;
        info.blueMul = 0.0f;
    }
    element->setRender(false, true);
    arrowRight.element->setRender(false, true);
    arrowLeft.element->setRender(false, true);
    for (std::int32_t slot = 0; slot < 10; ++slot) {
        element->GetFontInfo().GetSlot(slot).scaleWithJoint = 1;
        SetSlotStyle(*element, slot, slot < 8 ? "ShopDefault" : "ShopBuy");
        element->SetSlotString(texts[static_cast<std::size_t>(slot)].data(), slot);
    }
    CopyShopText(texts[0], MenuText(0, "SHOP_BUY_SYS", 0));
    CopyShopText(texts[4], MenuText(0, "SHOP_BUY_SYS", 2));
    CopyShopText(texts[6], MenuText(0, "SHOP_BUY_SYS", 3));
    animNames[2] = "loop";
    animNames[6] = "in";
    animNames[7] = "out";
    animNames[8] = "buy";
    // Straight on the window: no completion hook follows.
    element->PlayAnim("out");
    for (MenuItemBase* arrow : {&arrowRight, &arrowLeft}) {
        arrow->animNames[2] = "loop";
        arrow->animNames[5] = "off";
        arrow->animNames[8] = "click";
        arrow->PlayAnim(5, 0);
    }
}

void ShopBuyUI::refreshOwnedText(std::int32_t count) {
    FormatInto(texts[2], MenuText(0, "SHOP_BUY_SYS", 4), {count, maxCount});
}

void ShopBuyUI::SetItem(std::int32_t itemKind, std::int32_t itemEntry) {
    entry = itemEntry;
    kind = itemKind;
    const CShopRecord& record = GetShopEnvironment().table->GetRecord(kind, entry);
    CopyShopText(texts[1], MenuText(1, kind == 0 ? "ITEM_NAME" : "RING_NAME", entry));
    owned = GetShopOwnedCount(kind, entry);
    maxCount = GetShopMaxCount(kind, entry);
    price = record.price;
    element->SetJointImage("item_icon", GetShopIcon(kind, entry));
    cursor.count = maxCount - owned;
    cursor.visible = cursor.count > 1 ? 1 : cursor.count;
    cursor.top = 0;
    cursor.pos = 0;
    cursor.wrap = false;
    refreshOwnedText(owned);
    CopyShopText(texts[3], "1");
    money = game().GetVar("PlayerMoney");
    FormatShopMoney(texts[7], money);
    FormatShopMoney(texts[5], price);
}

bool ShopBuyUI::allows(std::int32_t quantity) const {
    return static_cast<std::int64_t>(owned) + quantity <= maxCount &&
           static_cast<std::int64_t>(money) >= static_cast<std::int64_t>(quantity) * price;
}

bool ShopBuyUI::CanBuy() const {
    // Goods without a price (-1) are not for sale: buying them would pay the player.
    return GetShopEnvironment().table->GetRecord(kind, entry).open && price >= 0 && allows(1);
}

void ShopBuyUI::Open() {
    OpenMenuFilters(element->GetPriority() + 1);
    CopyShopText(texts[0], MenuText(0, "SHOP_BUY_SYS", 0));
    CopyShopText(texts[4], MenuText(0, "SHOP_BUY_SYS", 2));
    CopyShopText(texts[6], MenuText(0, "SHOP_BUY_SYS", 3));
    refreshOwnedText(owned);
    arrowRight.PlayAnim(allows(2) ? 2 : 5, 0);
    arrowLeft.PlayAnim(5, 0);
    PlayAnim(6, 0);
    SetVisible(true);
    arrowRight.SetVisible(true);
    arrowLeft.SetVisible(true);
    PlayMenuSe("sys_window_open_1");
    SetState(1);
}

void ShopBuyUI::OnAnim6End() {
    SetState(2);
}

void ShopBuyUI::SetState(std::int32_t value) {
    if (value == 2) {
        OpenMenuHelp(MenuText(0, "SHOP_BUY_HELP", 0), MenuText(0, "SHOP_BUY_KEYHELP", 0));
    }
    state = value;
}

void ShopBuyUI::showQuantity(std::int32_t quantity) {
    FormatInto(texts[3], "%d", {quantity});
    FormatShopMoney(texts[5], static_cast<std::int64_t>(quantity) * price);
}

void ShopBuyUI::OnRight() {
    if (!allows(GetQuantity() + 1) || cursor.MoveNext() == 0) {
        return;
    }
    const std::int32_t quantity = GetQuantity();
    showQuantity(quantity);
    arrowRight.PlayAnim(8, allows(quantity + 1) ? 2 : 5);
    arrowLeft.PlayAnim(2, 0);
    PlayMenuSe("sys_cursor_1");
}

void ShopBuyUI::OnLeft() {
    if (cursor.MovePrev() == 0) {
        return;
    }
    const std::int32_t quantity = GetQuantity();
    showQuantity(quantity);
    arrowLeft.PlayAnim(8, quantity > 1 ? 2 : 5);
    arrowRight.PlayAnim(2, 0);
    PlayMenuSe("sys_cursor_1");
}

void ShopBuyUI::OnDecide() {
    const std::int32_t quantity = GetQuantity();
    FormatInto(texts[8], "+%d", {quantity});
    FormatShopMoney(texts[9], -(static_cast<std::int64_t>(quantity) * price));
    PlayAnim(8, 0);
    PlayMenuSe("sys_purchase");
    CGameCom& context = game();
    if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
        const CPlayerSlot& slot = context.GetFlag("UsePlayer1") != 0 ? context.player1 : context.player2;
        const std::int32_t heroine = std::max(slot.characterIndex, 0);
        const bool big = quantity >= context.GetVar("BigPurchase");
        sound->PlayVoice(heroine, big ? kBigPurchaseVoice : kSmallPurchaseVoice, true, -1);
    }
    SetState(3);
}

void ShopBuyUI::OnAnim8End() {
    const std::int32_t quantity = GetQuantity();
    CGameCom& context = game();
    if (kind == 0) {
        const std::int64_t count = static_cast<std::int64_t>(context.GetItemNum(entry)) + quantity;
        context.SetItemNum(entry, static_cast<std::int32_t>(std::min<std::int64_t>(count, INT_MAX)));
    } else {
        context.SetVar(FormatVariableName("RingNum%02d", entry).text, owned + quantity);
        bool all = true;
        for (std::int32_t ring = 0; ring < CShopTable::kRings && all; ++ring) {
            all = GetShopRingNum(context, ring) > 0;
        }
        if (all) {
            NetworkSub::UnlockAchievement("GetAllRings");
        }
    }
    const std::int64_t cost = static_cast<std::int64_t>(quantity) * price;
    money = shownAmount(static_cast<std::int64_t>(money) - cost);
    context.SetVar("PlayerMoney", money);
    FormatShopMoney(texts[5], cost);
    money = context.GetVar("PlayerMoney");
    FormatShopMoney(texts[7], money);
    std::printf("Shop: bought %d x %s for %lld G, %d G left.\n", quantity, texts[1].data(),
                static_cast<long long>(cost), money);
    std::fflush(stdout);
    refreshOwnedText(owned + quantity);
    CopyShopText(texts[3], "1");
    GetShopEnvironment().table->Refresh();
    if (onChanged.IsSet()) {
        onChanged();
    }
    Close();
    if (onClosed.IsSet()) {
        onClosed();
    }
}

void ShopBuyUI::Close() {
    PlayAnim(7, 0);
    CloseMenuFilters();
    PlayMenuSe("sys_window_close_1");
    SetState(4);
}

void ShopBuyUI::OnAnim7End() {
    element->setRender(false, true);
    SetState(0);
}

void ShopBuyUI::OnCancel() {
    Close();
    PlayMenuSe("sys_cancel_1");
    if (onClosed.IsSet()) {
        onClosed();
    }
}

void ShopBuyUI::UpdateSelf() {
    MenuItemBase::UpdateSelf();
    if (state != 2) {
        return;
    }
    const CUiHitArea areas(kBuyArea, kRightArea, 0);
    if (areas.IsAreaClicked(kBuyArea)) {
        OnDecide();
    } else if (IsMenuRightClicked()) {
        OnCancel();
    } else if (areas.IsAreaClicked(kRightArea)) {
        OnRight();
    } else if (areas.IsAreaClicked(kLeftArea)) {
        OnLeft();
    }
}
