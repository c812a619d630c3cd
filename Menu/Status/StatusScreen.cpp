#include "Menu/Status/StatusScreen.h"

#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Inventory/GameInventory.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Menu/Result/ResultScoreList.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr std::int32_t kFirstStatusWord = 2;
constexpr std::int32_t kFirstRingWord = 9;
constexpr std::int32_t kLastLevel = 98;
constexpr std::int32_t kRingVoice = 16;
constexpr std::int32_t kTitlePriority = 300;
constexpr std::int32_t kStatusTitle = 1;
constexpr std::int32_t kShopTitle = 2;
constexpr const char* kStatusJoints[] = {"status_name_player", "list_frame",     "rose_petal",
                                         "pedestal",           "pedestal_light", "ring_outframe"};

template <std::size_t N> void copyText(std::array<char, N>& out, const char* text) {
    std::snprintf(out.data(), N, "%s", text != nullptr ? text : "");
}

bool isRing(std::int32_t id) {
    return id >= 0 && id < CStatusScreen::kRingKinds;
}

// Every frame a hook re-applies the joint's display record.
void placeJoint(CUiBase& element, const char* joint, float x, float r, float g, float b) {
    if (UI_JOINT_PARAM* param = element.GetJointParam(element.GetJointIndex(joint))) {
        param->UvOffset.x = x;
        param->UvOffset.y = 0.0f;
        param->UvOffset.w = 0.0f;
        param->Color.x = r;
        param->Color.y = g;
        param->Color.z = b;
    }
}

// A status value over its range; an empty range fills nothing.
float rateOf(double value, float max, float min) {
    const double range = static_cast<double>(max) - static_cast<double>(min);
    return range != 0.0 ? static_cast<float>(value / range) : 0.0f;
}

std::int32_t toInt32(double value) {
    const double low = std::numeric_limits<std::int32_t>::min();
    const double high = std::numeric_limits<std::int32_t>::max();
    return std::isnan(value) ? 0 : static_cast<std::int32_t>(std::clamp(value, low, high));
}

} // namespace

void CStatusParams::Init(CGameCom* game) {
    _game = game;
    hpMax = game->GetVarFloat("StatusHpMax");
    weaponPowerMax = game->GetVarFloat("StatusWeaponPowerMax");
    defenseMax = game->GetVarFloat("StatusDefenseMax");
    excGaugeMax = game->GetVarFloat("StatusEXCGuageMax");
    hpMin = game->GetVarFloat("StatusHpMin");
    weaponPowerMin = game->GetVarFloat("StatusWeaponPowerMin");
    defenseMin = game->GetVarFloat("StatusDefenseMin");
    excGaugeMin = game->GetVarFloat("StatusEXCGuageMin");
    Compute(0);
}

void CStatusParams::Compute(std::int32_t shown) {
    heroine = shown;
    if (_game == nullptr) {
        return;
    }
    CRingBuffRates rings;
    if (const CGameInventory* inventory = CGameInventory::GetGlobal()) {
        rings = inventory->GetRingBuffRates(shown);
    }
    const std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), shown);
    const float rates[3] = {rings.health, rings.attack, rings.defence};
    const float maxima[3] = {hpMax, weaponPowerMax, defenseMax};
    const float minima[3] = {hpMin, weaponPowerMin, defenseMin};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int32_t value = record[kFirstStatusWord + static_cast<std::int32_t>(i)];
        baseValue[i] = value;
        baseRate[i] = rateOf(value, maxima[i], minima[i]);
        boostedValue[i] = toInt32(std::floor(static_cast<double>(value) * rates[i]));
        boostedRate[i] = rateOf(boostedValue[i], maxima[i], minima[i]);
    }
    const std::int32_t exc = record[kFirstStatusWord + 3];
    baseValue[3] = boostedValue[3] = exc;
    baseRate[3] = boostedRate[3] = rateOf(exc, excGaugeMax, excGaugeMin);
}

CScriptUi* CStatusScreen::element(const char* name, std::int32_t index) const {
    return _owner->GetElement(name, index);
}

void CStatusScreen::Setup(CGameCom* game, CFileCatalog* catalog, CMenuCtrlBase* owner) {
    _game = game;
    _catalog = catalog;
    _owner = owner;
    shop.Setup(game, catalog, owner, &CStatusScreen::leaveShop, this);
    params.Init(game);
    _layout = element("ui_smaphZoom_layout");
    _status = element("ui_pause_playerStatus");
    _base = element("playerStatus_base");
    _frame = element("ui_pause_smaph");
    _expGauge = element("playerStatus_expGauge");
    for (std::int32_t i = 0; i < kSlots; ++i) {
        _gauges[std::size_t(i)] = element("status_paramGauge", i);
        _smallGauges[std::size_t(i)] = element("status_paramGauge_small", i);
        _ringPanels[std::size_t(i)] = element("pnl_ring", i);
        _smallGauges[std::size_t(i)]->PlayAnim("offLoop");
    }
    // The status element's frame hook is the skill list page's: it has one owner.
    _base->SetHook(0, ElementHook([this](CScriptUi& e) { baseHook(e); }));
    for (CScriptUi* gauge : _gauges) {
        gauge->SetHook(0, ElementHook([this](CScriptUi& e) { gaugeHook(e); }));
    }
    for (CScriptUi* panel : _ringPanels) {
        panel->SetHook(0, ElementHook([this](CScriptUi& e) { ringPanelHook(e); }));
    }
    for (std::int32_t slot = 2; slot <= 6; ++slot) {
        _base->SetSlotString(MenuText(0, "PLAYERSTATUS", slot - 2), slot);
    }
    for (std::int32_t slot = 0; slot <= 7; ++slot) {
        _base->GetFontInfo().GetSlot(slot).marker = 1;
        SetSlotStyle(*_base, slot, slot <= 1 ? "StatusOut" : slot == 2 ? "StatusExp" : "NoOutline");
    }
    for (CScriptUi* gauge : _gauges) {
        SetSlotStyle(*gauge, 0, "NoOutline");
    }
    for (CScriptUi* panel : _ringPanels) {
        SetSlotStyle(*panel, 0, "StatusOut");
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        char picture[40];
        std::snprintf(picture, sizeof picture, "ui_pause_shop_menu_icon%02d", i);
        element("ui_pause_shop_menu00", i)
            ->SetJointImage("shop_menu_icon00", FindPackImage(catalog, "shop_icon", picture));
    }
    charaSelect.Setup(game, owner, catalog);
}

void CStatusScreen::leaveShop(void* self) {
    auto* screen = static_cast<CStatusScreen*>(self);
    screen->state = kClosing;
    CloseMenuTitle();
    screen->shop.category.MenuUIBase::Close();
}

std::int32_t CStatusScreen::heroine() const {
    // A damaged cursor still names one of the three heroines (and their ring variables).
    return std::clamp(_game->GetVar("CharacterCursor"), 0, 2);
}

void CStatusScreen::hideStatusJoints() {
    for (const char* joint : kStatusJoints) {
        _status->SetJointVisible(joint, 0);
    }
}

void CStatusScreen::OpenStatus(bool equip) {
    _game->SetVar("CharacterCursor", 0);
    fromEquip = equip;
    for (CScriptUi* zoomed : {_layout, _frame}) {
        zoomed->PlayAnim("in_h");
        if (fromEquip) {
            zoomed->SkipAnimToEnd();
        }
    }
    _status->PlayAnim("in");
    _base->PlayAnim("in");
    for (CScriptUi* gauge : _gauges) {
        gauge->PlayAnim("loop");
    }
    for (CScriptUi* panel : _ringPanels) {
        panel->PlayAnim("offloop");
    }
    for (std::int32_t slot = 2; slot <= 6; ++slot) {
        _base->SetSlotString(MenuText(0, "PLAYERSTATUS", slot - 2), slot);
    }
    state = kRingSlots;
    result = 0;
    cursor = tab = 0;
    scrollTop = 0;
    shop.ClearQuantities();
    params.Compute(heroine());
    refreshStatusTexts();
    refreshRingNames();
    _layout->setRender(true, false);
    _status->setRender(true, true);
    _base->setRender(true, true);
    charaSelect.Open();
    charaSelect.HandleInput();
    charaSelect.UpdateLayout(1.0f);
    hideStatusJoints();
}

void CStatusScreen::OpenShop(bool equip) {
    fromEquip = equip;
    _layout->PlayAnim("in_h");
    _frame->PlayAnim("in_h");
    _status->PlayAnim("in");
    state = kShop;
    result = 0;
    cursor = tab = 0;
    scrollTop = 0;
    shop.Open();
    _layout->setRender(true, false);
    _status->setRender(false, true);
    _status->setRender(true, false);
    _base->setRender(false, true);
    element("ui_pause_shop")->setRender(true, true);
    element("new_shop_wnd")->setRender(true, true);
    element("new_shop_pnl", 6)->setRender(false, true);
    if (fromEquip) {
        _frame->SkipAnimToEnd();
        _layout->SkipAnimToEnd();
    }
    hideStatusJoints();
}

void CStatusScreen::Close() {
    result = 0;
    state = kClosed;
    if (_status == nullptr) {
        return; // never set up
    }
    _status->setRender(false, true);
    charaSelect.Hide();
    CloseMenuTitle();
}

void CStatusScreen::finishClosing() {
    _layout->setRender(false, true);
    _layout->setRender(true, false);
    _status->setRender(false, true);
    _base->setRender(false, true);
    _frame->setRender(true, true);
    result = -2;
    state = kClosed;
    element("ui_pause_pause")->setRender(true, true);
    if (fromEquip) {
        _layout->setRender(false, true);
    }
}

void CStatusScreen::Update(float dt) {
    if (state == kClosed) {
        return;
    }
    if (_frame->IsCurrentAnim("out_h") || _frame->IsCurrentAnim("out")) {
        CloseMenuHelp();
        if (_frame->IsEndAnim() || fromEquip) {
            finishClosing();
        }
        return;
    }
    const bool frameSettled =
        _frame->IsEndAnim() && (_frame->IsCurrentAnim("in") || _frame->IsCurrentAnim("in_h"));
    if (!frameSettled && state != kLeaving && state != kClosing) {
        return;
    }
    params.Compute(heroine());
    switch (state) {
    case kRingSlots:
        SetMenuTitle(kStatusTitle, kTitlePriority);
        slotInput();
        refreshRingNames();
        refreshStatusTexts();
        charaSelect.HandleInput();
        charaSelect.UpdateLayout(dt);
        showSlotHelp();
        break;
    case kListOpening:
        state = kListOpen;
        break;
    case kListOpen: {
        const CCommonWindow* list = GetMenuCommonWindow();
        const std::int32_t answer = list != nullptr ? list->result : 0;
        if (answer == -1) {
            state = kRingSlots;
        } else if (answer >= 1 && answer <= ringChoiceCount) {
            // The list answers with the entry's position + 1.
            equip(ringChoice[std::size_t(answer - 1)]);
        }
        showListHelp();
        break;
    }
    case kEquipped:
        state = kRingSlots;
        break;
    case kShop:
        SetMenuTitle(kShopTitle, kTitlePriority);
        shop.Update();
        break;
    case kLeaving:
        _base->PlayAnim("out");
        state = kClosing;
        [[fallthrough]];
    case kClosing:
        if (fromEquip) {
            OpenMenuInfoWindow(0);
        }
        if (IsMenuTitleHidden()) {
            charaSelect.Hide();
            _layout->PlayAnim("out_h");
            if (fromEquip) {
                _layout->SkipAnimToEnd();
                _frame->PlayAnim("out");
                _frame->SkipAnimToEnd();
                _layout->setRender(false, true);
            } else {
                _frame->PlayAnim("out_h");
            }
        }
        break;
    default:
        break;
    }
}

void CStatusScreen::slotInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstSlotArea, kLastSlotArea, kWheelArea);
    if ((pad.pressed & MenuInput::kDecide) != 0 || hits.IsClicked()) {
        openRingList();
        return;
    }
    if ((pad.pressed & MenuInput::kCancel) != 0 || (MenuInput::Clicks() & MenuInput::kRightClick) != 0) {
        CloseMenuTitle();
        state = kLeaving;
        PlayMenuSe("sys_cancel_1");
        return;
    }
    const std::int32_t before = cursor;
    if ((pad.repeated & MenuInput::kUp) != 0 || hits.IsWheelUp()) {
        --cursor;
    } else if ((pad.repeated & MenuInput::kDown) != 0 || hits.IsWheelDown()) {
        ++cursor;
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        cursor = area - kFirstSlotArea;
    }
    cursor = std::clamp(cursor, 0, kSlots - 1);
    if (cursor != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

void CStatusScreen::refreshRingNames() {
    const std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), heroine());
    for (std::int32_t i = 0; i < kSlots; ++i) {
        const std::size_t slot = std::size_t(i);
        slotSelected[slot] = i == cursor && state == kRingSlots;
        const std::int32_t ring = record[kFirstRingWord + i];
        // A ring id no ring has (a damaged save) shows an empty slot.
        ringId[slot] = isRing(ring) ? ring : -1;
        copyText(ringName[slot], ringId[slot] < 0 ? MenuText(0, "PLAYER_EQUIPRING_NULL", 0)
                                                  : MenuText(1, "RING_NAME", ringId[slot]));
    }
}

void CStatusScreen::refreshStatusTexts() {
    const std::int32_t shown = heroine();
    for (std::size_t i = 0; i < kSlots; ++i) {
        std::snprintf(gaugeText[i].data(), gaugeText[i].size(), "%lld",
                      static_cast<long long>(params.baseValue[i]) + 1);
        baseRate[i] = params.baseRate[i];
        boostedRate[i] = params.boostedRate[i];
    }
    copyText(heroineName, MenuText(1, "PLAYER_NAME", shown));
    copyText(profile, MenuText(3, "STATUS_PROFILE", shown));
    const std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), shown);
    // The level rule's range: a damaged level word reads as the nearest level.
    const std::int32_t level = std::clamp(record[0], 0, kLastLevel);
    FormatInto(levelText, MenuText(0, "RESULT_EXPBAR_LEVEL", 0), {level + 1});

    // From the last level on (or past the end of a short table) the gauge is full.
    double fill = 1.0;
    const CResultScoreList* scores = CResultScoreList::GetGlobal();
    if (scores != nullptr && level < kLastLevel) {
        const auto table = scores->GetLevelExpTable();
        if (std::size_t(level) + 1 < table.size()) {
            const double low = table[std::size_t(level)].threshold;
            const double high = table[std::size_t(level) + 1].threshold;
            fill = std::clamp((record[1] - low) / std::max(high - low, 1.0), 0.0, 1.0);
        }
    }
    if (UI_JOINT_PARAM* gauge = _expGauge->GetJointParam(_expGauge->GetJointIndex("exp_gauge"))) {
        gauge->UvOffset.x = static_cast<float>(0.97 - 0.47 * fill);
        gauge->UvOffset.y = 0.0f;
        gauge->UvOffset.w = 0.0f;
    }
    const std::int32_t exc = params.baseValue[3];
    for (std::int32_t i = 0; i < kSlots; ++i) {
        CScriptUi* small = _smallGauges[std::size_t(i)];
        const char* animation = i <= exc ? "onLoop" : "offLoop";
        if (!small->IsCurrentAnim(animation)) {
            small->PlayAnim(animation);
        }
        if (UI_JOINT_PARAM* red = small->GetJointParam(small->GetJointIndex("red"))) {
            red->Color.x = 0.8f;
            red->Color.y = 0.0f;
            red->Color.z = 0.0f;
        }
    }
}

void CStatusScreen::openRingList() {
    CCommonWindow* list = GetMenuCommonWindow();
    if (list == nullptr) {
        return;
    }
    const std::int32_t shown = heroine();
    std::array<std::int32_t, kRingKinds> free{};
    for (std::int32_t kind = 0; kind < kRingKinds; ++kind) {
        free[std::size_t(kind)] = std::clamp(GetShopRingNum(*_game, kind), 0, kMaxOwnedRings);
    }
    for (std::int32_t other = 0; other < 3; ++other) {
        const std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), other);
        for (std::int32_t slot = 0; slot < kSlots; ++slot) {
            if (const std::int32_t ring = record[kFirstRingWord + slot]; isRing(ring)) {
                --free[std::size_t(ring)];
            }
        }
    }
    const std::int32_t* own = _game->GetPlayerRecord(_game->GetSaveSlot(), shown);
    for (std::int32_t slot = 0; slot < kSlots; ++slot) {
        if (const std::int32_t ring = own[kFirstRingWord + slot]; isRing(ring)) {
            free[std::size_t(ring)] = 0;
        }
    }
    ringChoice[0] = -1;
    copyText(ringChoiceText[0], MenuText(0, "PLAYERRINGREMOVE", 0));
    ringChoiceCount = 1;
    for (std::int32_t kind = 0; kind < kRingKinds; ++kind) {
        const std::int32_t count = free[std::size_t(kind)];
        if (count <= 0) {
            continue;
        }
        const std::size_t entry = std::size_t(ringChoiceCount++);
        ringChoice[entry] = kind;
        FormatInto(ringChoiceText[entry], "%s x%d", {MenuText(1, "RING_NAME", kind), count});
    }
    std::array<std::uint8_t, kRingKinds + 1> enabled{};
    enabled.fill(1);
    list->OpenList(MenuText(0, "PLAYER_EQUIPRING_TITLE", 0),
                   reinterpret_cast<CCommonWindow::Names>(ringChoiceText.data()), enabled.data(),
                   ringChoiceCount);
    state = kListOpening;
}

void CStatusScreen::equip(std::int32_t ring) {
    const std::int32_t shown = heroine();
    _game->GetPlayerRecord(_game->GetSaveSlot(), shown)[kFirstRingWord + cursor] = ring;
    if (const CGameInventory* inventory = CGameInventory::GetGlobal()) {
        inventory->CheckPairRing();
    }
    _game->SetVar(FormatVariableName("Chara%dEquipRing%d", shown, cursor).text, ring);
    state = kEquipped;
    if (ring < 0) {
        return;
    }
    if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
        sound->PlayVoice(shown, kRingVoice, true, -1);
    }
}

void CStatusScreen::showSlotHelp() {
    const std::int32_t ring = ringId[std::size_t(cursor)];
    OpenMenuHelp(ring < 0 ? MenuText(0, "PLAYER_EQUIPRING_NULL_HELP", 0) : MenuText(0, "RING_DISC", ring),
                 MenuText(0, "PLAYERSTATUSSYS", 0));
}

void CStatusScreen::showListHelp() {
    const CCommonWindow* list = GetMenuCommonWindow();
    const std::int32_t entry = list != nullptr ? list->top + list->cursor : 0;
    const std::int32_t ring = entry > 0 && entry < ringChoiceCount ? ringChoice[std::size_t(entry)] : -1;
    OpenMenuHelp(ring < 0 ? "" : MenuText(0, "RING_DISC", ring), MenuText(0, "PLAYERSTATUSSYS", 0));
}

void CStatusScreen::baseHook(CScriptUi& base) {
    if (state == kClosed) {
        return;
    }
    base.SetSlotString(heroineName.data(), 0);
    base.SetSlotString(levelText.data(), 1);
    base.SetSlotString(profile.data(), 7);
    const bool english = CGameCom::GetTextLanguageIndex() == 1;
    SetSlotScale(base, 7, english ? 0.6f : 0.8f);
    base.OffsetJoint("j_text_profire", english ? -128.0f : 0.0f, 0.0f, 0.0f);
}

void CStatusScreen::gaugeHook(CScriptUi& gauge) {
    if (state == kClosed) {
        return;
    }
    const std::size_t n = std::size_t(std::clamp(gauge.GetIndex(), 0, kSlots - 1));
    gauge.SetSlotString(gaugeText[n].data(), 0);
    const float low = std::min(baseRate[n], boostedRate[n]);
    const float high = std::max(baseRate[n], boostedRate[n]);
    placeJoint(gauge, "gauge_red", 0.46f - 0.46f * low, 0.8f, 0.0f, 0.0f);
    // Rings that lower the status show blue, those that raise it yellow.
    if (baseRate[n] > boostedRate[n]) {
        placeJoint(gauge, "gauge_white", 0.46f - 0.46f * high, 0.0f, 0.2f, 1.0f);
    } else {
        placeJoint(gauge, "gauge_white", 0.46f - 0.46f * high, 1.0f, 1.0f, 0.0f);
    }
}

void CStatusScreen::ringPanelHook(CScriptUi& panel) {
    if (state == kClosed || !panel.isRendered()) {
        return;
    }
    const std::size_t n = std::size_t(std::clamp(panel.GetIndex(), 0, kSlots - 1));
    const std::int32_t ring = ringId[n];
    panel.SetJointVisible("item_icon", ring >= 0 ? 1 : 0);
    panel.SetSlotString(ringName[n].data(), 0);
    if (ring >= 0) {
        panel.SetJointImage("item_icon", FindPackImage(_catalog, "status_chara", GetRingPictureName(ring)));
    }
    if (slotSelected[n]) {
        if (!panel.IsCurrentAnim("on") && !panel.IsCurrentAnim("onloop") && !panel.IsCurrentAnim("push")) {
            panel.PlayAnim("on");
        }
    } else if (!panel.IsCurrentAnim("off") && !panel.IsCurrentAnim("offloop")) {
        panel.PlayAnim("off");
    }
}
