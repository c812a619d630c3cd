/*
 * Runs a two-row character and equipment select as a state machine. CCharaSelectUiCtrl builds the
 * screen and steps the menu; the menu's state picks the handler, its focus picks the panel, and
 * the panels read both back through their menu pointer. Picks are kept in one record per
 * character, not per row, so equipment follows a character when the rows swap. Lists and questions
 * open in the shared common window and are polled by a following state. The menu reports its end
 * through state and result, which UpdateScreen turns into the screen's own result.
 */
#include "Menu/CharaSelectUiCtrl.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/CharaSelect/CostumeWeaponTable.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kUp = 1u << 0;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kTriangle = 1u << 5;
constexpr std::uint32_t kSquare = 1u << 6;
constexpr std::uint32_t kDecide = 1u << 7;
// Areas are turned into a focus by subtracting this number, so they must stay consecutive and in
// focus order: 192 is focus 4, the second row's character panel.
constexpr std::int32_t kFirstArea = 188;
constexpr std::int32_t kCharaWheelArea = 197;
constexpr std::int32_t kFocusCount = 9;
constexpr std::int32_t kDecideVoice = 1;

// Guards the indexing by character; both -1 and the fourth slot fail it.
bool isCharacter(std::int32_t c) {
    return c >= 0 && c <= 2;
}

// Null becomes an empty text and a long one is cut to fit. The "%s" pattern keeps a percent sign
// inside the text from being read as a format.
void copyText(CharaSelectText& out, const char* text) {
    std::snprintf(out.data(), out.size(), "%s", text != nullptr ? text : "");
}

const char* nameText(const char* name, int subIndex) {
    const char* text = GetGameText(1, name, subIndex);
    return text != nullptr ? text : "";
}

CCommonWindow* commonWindow() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->commonWindow : nullptr;
}

// 0 while the window is open, -1 cancelled, else the answer (a list's chosen item is read apart).
std::int32_t windowAnswer() {
    const CCommonWindow* w = commonWindow();
    if (w == nullptr) {
        // A missing window counts as cancelled, so a state that waits for an answer returns
        // instead of waiting for ever.
        return -1;
    }
    return w->mode != -1 ? 0 : w->result;
}

// The closed list's item: its top row plus cursor.
std::int32_t chosenItem() {
    const CCommonWindow* w = commonWindow();
    return w != nullptr ? w->top + w->cursor : 0;
}

// Called on each panel step, so it must not restart an animation that is already playing or has
// moved on to its loop.
void playUnlessCurrent(CScriptUi& element, const char* anim, const char* alsoCurrent,
                       const char* thirdCurrent = nullptr) {
    if (element.IsCurrentAnim(anim) || element.IsCurrentAnim(alsoCurrent) ||
        (thirdCurrent != nullptr && element.IsCurrentAnim(thirdCurrent))) {
        return;
    }
    element.PlayAnim(anim);
}

// The focus step both panels share; a character panel also keeps its "change".
void stepPanel(std::int32_t& state, std::int32_t panelId, CScriptUi& element, const CCharaSelectMenu& menu,
               bool characterPanel) {
    const bool focused = menu.focus == panelId && menu.state != CCharaSelectMenu::kOnStart;
    switch (state) {
    case 1:
        element.setRender(true, true);
        // State 1 lasts a single step: the element is shown and goes on as unfocused. A focused
        // panel then needs one step to reach state 2 and another to start "on".
        state = 3;
        break;
    case 2:
        if (!focused) {
            state = 3;
        } else {
            playUnlessCurrent(element, "on", "onLoop", characterPanel ? "change" : nullptr);
        }
        break;
    case 3:
        if (focused) {
            state = 2;
        } else {
            playUnlessCurrent(element, "off", "offLoop");
        }
        break;
    default:
        break;
    }
}

void closeInfoWindow() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        common != nullptr && common->IsInfoWindowShown()) {
        common->CloseInfoWindow();
    }
}

} // namespace

// ---- panels ----

void CCharaPanel::SetCharacter(std::int32_t c) {
    state = 1;
    element->PlayAnim("offLoop");
    if (c < 0) {
        character = c;
    } else {
        // The search goes upward from the wanted character past locked ones and the one in the
        // other row: wanted 0 while the other row holds 0 gives 1 if it is unlocked. kNone is
        // exempt from both tests, so it ends the search when nobody is free.
        character = c % 4;
        while (character != kNone &&
               (character == GetOtherRowCharacter() || !unlocked[static_cast<std::size_t>(character)])) {
            character = (character + 1) % 4;
        }
    }
    Update();
}

std::int32_t CCharaPanel::GetOtherRowCharacter() const {
    const std::int32_t other = menu->charaPanels[panelId == 0 ? 1 : 0].character;
    // An empty other row gives -1, which matches no candidate, so it blocks nothing in
    // SetCharacter.
    return isCharacter(other) ? other : -1;
}

void CCharaPanel::Update() {
    stepPanel(state, panelId, *element, *menu, true);
    RefreshEyes();
    element->AssignText(text.data(), 0);
}

void CCharaPanel::RefreshEyes() {
    // During the first four frames of "change" the old eyes stay on, and the new image is put in
    // from frame 4.
    if (element->IsCurrentAnim("change") && element->GetAnimFramesPlayed() < 4) {
        return;
    }
    // Index 3 passes the range test, but Setup leaves its unlocked entry false, so the eyes are
    // hidden for it.
    if (character >= 0 && character <= 3 && unlocked[static_cast<std::size_t>(character)]) {
        element->SetJointVisible("charaeyes", 1);
        char item[32];
        std::snprintf(item, sizeof item, "chara_eyes%02d", character);
        screen->ChangeElementTexture("panel_charactorSelect", elementIndex, "charaeyes", "select_chara_icon",
                                     item);
    } else {
        element->SetJointVisible("charaeyes", 0);
    }
}

void CEquipPanel::Show() {
    state = 1;
    element->PlayAnim("offLoop");
    Update();
}

void CEquipPanel::Update() {
    stepPanel(state, panelId, *element, *menu, false);
    RefreshIcon();
    element->AssignText(text.data(), 0);
}

void CEquipPanel::RefreshIcon() {
    // The character is asked for afresh on each call, so after a swap or a new choice the icon is
    // right only once this has run again; refreshRows sees to that.
    const std::int32_t c = menu->RowCharacter(row);
    if (isCharacter(c) && IsOpenFlagSet(*gameCom, "OpenCharacter%02d", c)) {
        element->SetJointVisible("icon_weponCategoryIcon", 1);
        char item[32];
        std::snprintf(item, sizeof item, "icon_Equipment_%02d", GetCategoryIcon());
        screen->ChangeElementTexture("panel_weaponSelect", elementIndex, "icon_weponCategoryIcon",
                                     "weapon_category_icon", item);
    } else {
        element->SetJointVisible("icon_weponCategoryIcon", 0);
    }
}

// ---- selection ----

void CCharaSelectMenu::Setup(CGameCom* game, CCharaSelectUiCtrl& screen) {
    gameCom = game;
    resources = screen.GetCatalog();
    window = screen.GetElement("wnd_charactorSelect", 0);
    startButton = screen.GetElement("menu_panel_start", 0);
    // Only entries 0 to 2 are read from flags; the fourth stays false for the slot without a
    // character.
    std::array<bool, 4> open{};
    for (std::int32_t c = 0; c < 3; ++c) {
        open[static_cast<std::size_t>(c)] = IsOpenFlagSet(*game, "OpenCharacter%02d", c);
    }
    const auto link = [&](CCharaSelectPanelBase& panel, const char* name, std::int32_t index,
                          std::int32_t id) {
        panel.element = screen.GetElement(name, index);
        panel.elementIndex = index;
        panel.panelId = id;
        panel.gameCom = game;
        panel.resources = resources;
        panel.screen = &screen;
        panel.menu = this;
        panel.element->setRender(false, true);
    };
    for (std::int32_t i = 0; i < 2; ++i) {
        CCharaPanel& panel = charaPanels[static_cast<std::size_t>(i)];
        // The reset has to come before link, which fills in the pointers that a later reset would
        // wipe.
        panel = CCharaPanel{};
        link(panel, "panel_charactorSelect", i, 4 * i);
        panel.unlocked = open;
    }
    for (std::int32_t i = 0; i < 6; ++i) {
        CEquipPanel& panel = equipPanels[static_cast<std::size_t>(i)];
        panel = CEquipPanel{};
        // Panel ids equal focus values: each row takes one character panel and three equipment
        // panels. i = 4 gives 4 + 1 + 1 = 6, the main weapon of the second row.
        link(panel, "panel_weaponSelect", i, 4 * (i / 3) + i % 3 + 1);
        panel.row = i / 3;
        panel.kind = i % 3;
    }
    for (std::int32_t c = 0; c < 4; ++c) {
        CCharaSelectRecord& record = records[static_cast<std::size_t>(c)];
        record = CCharaSelectRecord{};
        record.character = c;
        record.unlocked = open[static_cast<std::size_t>(c)];
    }
    // The fourth record belongs to no character; -1 makes FindListPositions pass over it.
    records[3].character = -1;
    records[3].position[0] = -1;
    records[3].position[2] = -1;
}

// Starts a fresh visit. The lists must be built before the records are read, because reading looks
// up each saved id in them, and the characters must be placed before the icons and texts that
// depend on them.
void CCharaSelectMenu::Open() {
    state = 0;
    focus = 0;
    result = 0;
    closeInfoWindow();
    BuildLists();
    for (std::int32_t row = 0; row < 2; ++row) {
        charaPanels[static_cast<std::size_t>(row)].SetCharacter(
            (row == 0 ? gameCom->player1 : gameCom->player2).characterIndex);
        for (std::int32_t k = 0; k < 3; ++k) {
            equipPanels[static_cast<std::size_t>(3 * row + k)].Show();
        }
    }
    ReadRecords();
    InitCharaPanels();
    InitEquipPanels();
    window->PlayAnim("in");
    window->setRender(true, true);
    startButton->PlayAnim("offLoop");
    RefreshTexts();
}

// Returns to the menu with its lists, records and rows as they were left. Clearing result matters:
// a 2 left over from the last exit would make UpdateScreen report that exit again.
void CCharaSelectMenu::Resume() {
    closeInfoWindow();
    result = 0;
    state = focus == kStart ? kOnStart : 1;
    window->PlayAnim("in");
    window->setRender(true, true);
    RefreshHelp();
}

void CCharaSelectMenu::BuildLists() {
    std::vector<CostumeWeaponRow> table;
    BuildCostumeWeaponTable(table);
    // The counts double as the next free index of each list, so they must be zero before the table
    // is walked.
    for (auto& kinds : counts) {
        kinds.fill(0);
    }
    for (auto& kinds : choices) {
        for (auto& list : kinds) {
            list.fill(CEquipChoice{});
        }
    }
    for (const CostumeWeaponRow& row : table) {
        if (row.character < 0 || row.character > 3 || row.kind < 0 || row.kind > 2) {
            continue;
        }
        // An undeclared flag raises "invalid unordered_map<K, T> key".
        const auto* flag = static_cast<const std::uint8_t*>(gameCom->GetVariables().At(row.flagName.data()));
        std::int32_t& count =
            counts[static_cast<std::size_t>(row.character)][static_cast<std::size_t>(row.kind)];
        // Closed rows take no place, so a position is not an id: with costume 0 open, 1 closed and
        // 2 open, costume 2 sits at position 1. Open rows beyond kListSize are dropped.
        if (*flag == 0 || count >= kListSize) {
            continue;
        }
        CEquipChoice& choice = choices[static_cast<std::size_t>(row.character)]
                                      [static_cast<std::size_t>(row.kind)][static_cast<std::size_t>(count++)];
        choice.character = row.character;
        choice.kind = row.kind;
        choice.id = row.id;
        copyText(choice.name, nameText(row.resourceName.data(), 0));
        choice.unlocked = true;
    }
}

void CCharaSelectMenu::ReadRecords() {
    for (std::int32_t c = 0; c < 3; ++c) {
        CCharaSelectRecord& record = records[static_cast<std::size_t>(c)];
        const std::int32_t* saved = gameCom->GetPlayerRecord(gameCom->GetSaveSlot(), c);
        record.character = c;
        // The saved order differs from the record's: the record holds costume, main weapon, sub
        // weapon, at indices matching the kinds 0, 1 and 2.
        record.id = {saved[8], saved[6], saved[7]};
        record.unlocked = IsOpenFlagSet(*gameCom, "OpenCharacter%02d", c);
    }
    FindListPositions();
}

std::int32_t CCharaSelectMenu::positionOf(std::int32_t character, std::int32_t kind, std::int32_t id) const {
    const auto& list = choices[static_cast<std::size_t>(character)][static_cast<std::size_t>(kind)];
    for (std::int32_t i = 0; i < kListSize; ++i) {
        const CEquipChoice& entry = list[static_cast<std::size_t>(i)];
        if (entry.unlocked && entry.character == character && entry.id == id) {
            return i;
        }
    }
    // An id that is not among the open choices falls back to the first one. FillRow then writes
    // that choice's id into the record, so a saved costume whose flag is closed is replaced by the
    // first open costume.
    return 0;
}

void CCharaSelectMenu::FindListPositions() {
    for (CCharaSelectRecord& record : records) {
        if (record.character < 0) {
            continue;
        }
        for (std::int32_t kind = 0; kind < 3; ++kind) {
            record.position[static_cast<std::size_t>(kind)] =
                positionOf(record.character, kind, record.id[static_cast<std::size_t>(kind)]);
        }
    }
}

void CCharaSelectMenu::InitCharaPanels() {
    // Applied before the two indices are read, so that any character it sets is the one the panels
    // get.
    if (fixedCharacters) {
        gameCom->ApplyFlowPlayerCharacters();
    }
    const std::int32_t first = gameCom->player1.characterIndex;
    const std::int32_t second = gameCom->player2.characterIndex;
    // Open has already placed both rows, but row 0 was then checked against whatever row 1 still
    // held. With 0 and 1 wanted, all unlocked and an old 0 in row 1, that pass gives 1 and 2; this
    // one restores 0 and 1.
    charaPanels[0].SetCharacter(first);
    // With equal indices, row 1 keeps the character Open's pass found for it.
    if (second != first) {
        charaPanels[1].SetCharacter(second);
    }
}

void CCharaSelectMenu::fillIcons() {
    for (std::int32_t row = 0; row < 2; ++row) {
        const std::int32_t c = RowCharacter(row);
        // The range includes 3 on purpose of the call below: RefreshIcon then hides the icons of a
        // row that has no character.
        if (c >= 0 && c <= 3) {
            for (std::int32_t k = 0; k < 3; ++k) {
                equipPanels[static_cast<std::size_t>(3 * row + k)].RefreshIcon();
            }
        }
    }
}

void CCharaSelectMenu::InitEquipPanels() {
    fillIcons();
}

// Copies the row's choices into its character's record. The position is the source and the id is
// overwritten from it, so code that changes an id must change the position too.
void CCharaSelectMenu::FillRow(std::int32_t row) {
    const std::int32_t c = RowCharacter(row);
    if (!isCharacter(c)) {
        return;
    }
    CCharaSelectRecord& record = records[static_cast<std::size_t>(c)];
    record.character = c;
    copyText(record.characterName, nameText("PLAYER_NAME", c));
    for (std::size_t kind = 0; kind < 3; ++kind) {
        const std::int32_t at = record.position[kind];
        // Stands in for a position outside the list, such as -1, so that nothing is read out of
        // bounds.
        const CEquipChoice empty;
        const CEquipChoice& entry =
            at >= 0 && at < kListSize
                ? choices[static_cast<std::size_t>(c)][kind][static_cast<std::size_t>(at)]
                : empty;
        record.id[kind] = entry.id;
        record.names[kind] = entry.name;
    }
}

// Each panel is updated first, with the text it already holds, and only then given new text; a
// text composed here is therefore assigned on the panel's next Update.
void CCharaSelectMenu::RefreshTexts() {
    for (CCharaPanel& panel : charaPanels) {
        panel.Update();
    }
    for (CEquipPanel& panel : equipPanels) {
        panel.Update();
    }
    for (std::int32_t row = 0; row < 2; ++row) {
        const std::int32_t c = RowCharacter(row);
        CCharaPanel& panel = charaPanels[static_cast<std::size_t>(row)];
        CEquipPanel* equip = &equipPanels[static_cast<std::size_t>(3 * row)];
        if (!isCharacter(c)) {
            copyText(panel.text, GetSystemText("CHARASELECT_CHARA_NONE", 0));
            copyText(equip[0].text, GetSystemText("CHARASELECT_COSTUME_NONE", 0));
            copyText(equip[1].text, GetSystemText("CHARASELECT_WEAPON_NONE", 0));
            copyText(equip[2].text, GetSystemText("CHARASELECT_WEAPON_NONE", 0));
            continue;
        }
        const CCharaSelectRecord& record = records[static_cast<std::size_t>(c)];
        panel.text = record.characterName;
        for (std::size_t kind = 0; kind < 3; ++kind) {
            // A negative id means nothing is chosen for this kind, so the "none" text replaces the
            // name.
            if (record.id[kind] < 0) {
                copyText(
                    equip[kind].text,
                    GetSystemText(kind == 0 ? "CHARASELECT_COSTUME_NONE" : "CHARASELECT_WEAPON_NONE", 0));
            } else {
                equip[kind].text = record.names[kind];
            }
        }
    }
}

void CCharaSelectMenu::RefreshHelp() {
    CHicPanel::TEXT text;
    if (state == kOnStart) {
        text.text0 = GetSystemText("CHARASELECT_STRAT_HELP", 0);
        text.text1 = GetSystemText("CHARASELECT_STRAT_KEYHELP", 0);
    } else {
        // The odd states 11 to 17 are those that wait on an open list; they get the list's key
        // help, while the description still follows the focus.
        const bool listOpen = state == 11 || state == 13 || state == 15 || state == 17;
        text.text0 = GetSystemText("CHARASELECT_DISC", focus);
        text.text1 = GetSystemText(listOpen ? "CHARASELECT_LIST_KEYHELP" : "CHARASELECT_KEYHELP", 0);
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->hicPanel.Open(text);
    }
}

bool CCharaSelectMenu::OpenCharacterList() {
    CCommonWindow* w = commonWindow();
    if (w == nullptr) {
        return false;
    }
    // focus / 4 is the row: 0 to 3 give row 0 and 4 to 7 give row 1. The other row's character is
    // left out below, so nobody can be picked twice.
    const std::int32_t other = RowCharacter(focus / 4 == 0 ? 1 : 0);
    _listNames.clear();
    listCharacters.clear();
    CharaSelectText name{};
    copyText(name, GetSystemText("EQUIP_CHARA_NOCHARA", 0));
    _listNames.push_back(name);
    // listCharacters runs parallel to the names, with "none" at item 0. If all are unlocked and
    // the other row holds 1, the items are none, 0 and 2, so item 2 means character 2.
    listCharacters.push_back(CCharaPanel::kNone);
    for (std::int32_t c = 0; c < 3; ++c) {
        if (records[static_cast<std::size_t>(c)].unlocked && c != other) {
            copyText(name, nameText("PLAYER_NAME", c));
            _listNames.push_back(name);
            listCharacters.push_back(c);
        }
    }
    _listEnabled.assign(_listNames.size(), 1);
    // The names and enabled marks are members, so the pointers handed over stay valid after this
    // returns. The cast treats the vector as rows of fixed length, so CharaSelectText must keep
    // the row size that Names expects.
    w->OpenList(GetSystemText("EQUIP_CHARA_WIN", 0),
                reinterpret_cast<CCommonWindow::Names>(_listNames.data()), _listEnabled.data(),
                static_cast<std::int32_t>(_listNames.size()));
    return true;
}

bool CCharaSelectMenu::openEquipList(std::int32_t kind) {
    static constexpr const char* kCaptions[3] = {"EQUIP_COS_WIN", "EQUIP_MAIN_WIN", "EQUIP_SUB_WIN"};
    CCommonWindow* w = commonWindow();
    const std::int32_t c = RowCharacter(focus / 4);
    if (w == nullptr || !isCharacter(c)) {
        return false;
    }
    // Entries and names are added in pairs, so the window's item number can index listEntries
    // directly in chooseEquip.
    listEntries.clear();
    _listNames.clear();
    const auto& list = choices[static_cast<std::size_t>(c)][static_cast<std::size_t>(kind)];
    for (std::int32_t i = 0; i < counts[static_cast<std::size_t>(c)][static_cast<std::size_t>(kind)]; ++i) {
        const CEquipChoice& entry = list[static_cast<std::size_t>(i)];
        if (entry.unlocked) {
            listEntries.push_back(entry);
            _listNames.push_back(entry.name);
        }
    }
    // With nothing to choose no window is opened, and the caller goes back to browsing.
    if (listEntries.empty()) {
        return false;
    }
    _listEnabled.assign(_listNames.size(), 1);
    w->OpenList(GetSystemText(kCaptions[kind], 0), reinterpret_cast<CCommonWindow::Names>(_listNames.data()),
                _listEnabled.data(), static_cast<std::int32_t>(_listNames.size()));
    return true;
}

// The nine focus areas and the wheel area, scaled to the window as it is this frame.
CUiHitArea CCharaSelectMenu::focusAreas() {
    return CUiHitArea(kFirstArea, kFirstArea + kStart, kCharaWheelArea);
}

bool CCharaSelectMenu::moveFocus(const CUiHitArea& hits) {
    const Xellib::Pad pad;
    const std::int32_t before = focus;
    if ((pad.repeated & kUp) != 0 || hits.IsWheelUp()) {
        // Adding 8 modulo 9 steps back one place and adding 10 steps forward one, without a
        // negative remainder: up from 0 gives 8, down from 8 gives 0.
        focus = (focus + 8) % kFocusCount;
    } else if ((pad.repeated & kDown) != 0 || hits.IsWheelDown()) {
        // Buttons and wheel come before pointer movement, so only one source moves the focus in an
        // update.
        focus = (focus + 10) % kFocusCount;
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        focus = area - kFirstArea;
    }
    return focus != before;
}

void CCharaSelectMenu::FocusStart() {
    state = kOnStart;
    if (!startButton->IsCurrentAnim("onLoop")) {
        startButton->PlayAnim("onLoop");
    }
}

// Handles the buttons that work both on the panels and on the start button. Cancel wins over
// triangle and triangle over square; the return value tells the caller whether one of them was
// taken.
bool CCharaSelectMenu::leaveButtons(std::uint32_t pressed) {
    const bool rightClick = (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseRight) != 0;
    if ((pressed & kCancel) != 0 || rightClick) {
        state = 8;
        // UpdateScreen turns everything but 1 into 0 once the window has closed, so -2 ends as a
        // cancelled screen.
        result = -2;
        PlayMenuSe("sys_cancel_1");
    } else if ((pressed & kTriangle) != 0) {
        state = 2;
        PlayMenuSe("sys_decision_2");
    } else if ((pressed & kSquare) != 0) {
        state = 6;
        PlayMenuSe("sys_cancel_1");
    } else {
        return false;
    }
    return true;
}

void CCharaSelectMenu::UpdateBrowse() {
    const Xellib::Pad pad;
    const CUiHitArea hits = focusAreas();
    if ((pad.pressed & kDecide) != 0 || hits.IsClicked()) {
        static constexpr std::int32_t kListStates[4] = {10, 12, 14, 16};
        // focus % 4 is the panel's place in its row: focus 6 gives 2, hence state 14, the main
        // weapon list.
        state = kListStates[focus % 4];
    } else {
        leaveButtons(pad.pressed);
    }
    if (moveFocus(hits)) {
        PlayMenuSe("sys_cursor_1");
        if (focus == kStart) {
            FocusStart();
        }
    }
}

void CCharaSelectMenu::UpdateStart() {
    const Xellib::Pad pad;
    const CUiHitArea hits = focusAreas();
    if ((pad.pressed & kDecide) != 0 || hits.IsClicked()) {
        // A leave button is tested before the focus move, so its state cannot be overwritten by
        // state 1 in the same update.
        state = 3;
    } else if (!leaveButtons(pad.pressed) && moveFocus(hits)) {
        PlayMenuSe("sys_cursor_1");
        state = 1;
        if (!startButton->IsCurrentAnim("offLoop")) {
            startButton->PlayAnim("offLoop");
        }
    }
}

// The records must be filled before RefreshTexts, which takes the names from them.
void CCharaSelectMenu::refreshRows() {
    fillIcons();
    FillRow(0);
    FillRow(1);
    RefreshTexts();
}

void CCharaSelectMenu::browse() {
    const std::int32_t before[2] = {RowCharacter(0), RowCharacter(1)};
    UpdateBrowse();
    RefreshTexts();
    if (RowCharacter(0) != before[0] || RowCharacter(1) != before[1]) {
        refreshRows();
    } else {
        FillRow(0);
        FillRow(1);
    }
    RefreshHelp();
}

void CCharaSelectMenu::chooseEquip(std::int32_t kind) {
    const std::int32_t answer = windowAnswer();
    // The window is still open: keep the state and ask again on the next update.
    if (answer == 0) {
        RefreshHelp();
        return;
    }
    const std::int32_t c = RowCharacter(focus / 4);
    const std::int32_t n = chosenItem();
    // A cancelled window, or an item outside the list, leaves the record untouched.
    if (answer > 0 && isCharacter(c) && n >= 0 && n < static_cast<std::int32_t>(listEntries.size())) {
        const CEquipChoice& entry = listEntries[static_cast<std::size_t>(n)];
        CCharaSelectRecord& record = records[static_cast<std::size_t>(c)];
        record.id[static_cast<std::size_t>(kind)] = entry.id;
        // Without the new position, the next FillRow would put the previous choice back.
        record.position[static_cast<std::size_t>(kind)] = positionOf(c, kind, entry.id);
        record.names[static_cast<std::size_t>(kind)] = entry.name;
    }
    state = 1;
    RefreshHelp();
}

void CCharaSelectMenu::Update() {
    switch (state) {
    case 0:
        state = 1;
        break;
    case 1:
        browse();
        break;
    case 2:
        if (RowCharacter(0) != RowCharacter(1)) {
            // Only the characters change places; their equipment is stored by character and comes
            // along.
            std::swap(charaPanels[0].character, charaPanels[1].character);
            refreshRows();
        }
        state = focus == kStart ? kOnStart : 1;
        break;
    case 3:
        // The first row must hold a character before the start question is asked; otherwise a
        // notice is shown and state 5 waits for it to close. The second row may be empty.
        if (CCommonWindow* w = commonWindow(); w != nullptr && isCharacter(RowCharacter(0))) {
            w->OpenYesNo(GetSystemText("CHARASELECT_DECIDE", 0), true);
            state = 4;
        } else if (w != nullptr) {
            w->OpenOk(GetSystemText("CHARASELECT_ASSERT", 0));
            state = 5;
        }
        break;
    case 4:
        if (const std::int32_t answer = windowAnswer(); answer == 1) {
            // Set before the closing animation and read by UpdateScreen only when state 9 has
            // brought the state to -1.
            result = 1;
            CSystemSound* sound = CSystemSound::GetGlobal();
            if (isCharacter(RowCharacter(0)) && sound != nullptr) {
                sound->PlayVoice(RowCharacter(0), kDecideVoice, true, -1);
            }
            state = 8;
        } else if (answer != 0) {
            state = kOnStart;
        }
        break;
    case 5:
        if (windowAnswer() != 0) {
            state = focus == kStart ? kOnStart : 1;
        }
        break;
    case 6:
        window->PlayAnim("out");
        state = 7;
        break;
    case 7:
        // The name is checked as well as the end, so the end of another animation is not taken for
        // this one. The state stays 7 and the title and help panel stay open, until Resume or Open
        // starts the menu again.
        if (window->IsCurrentAnim("out") && window->IsEndAnim()) {
            result = 2;
            RefreshHelp();
        }
        break;
    case 8:
        window->PlayAnim("out");
        state = 9;
        break;
    case 9:
        if (window->IsCurrentAnim("out") && window->IsEndAnim()) {
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->menuTitle.Close();
                common->CloseHicPanel();
            }
            // -1 matches no case here, so further updates do nothing; it is also the sign
            // UpdateScreen waits for.
            state = -1;
            window->setRender(false, true);
        }
        break;
    case 10:
        state = 11;
        if (fixedCharacters) {
            PlayMenuSe("sys_ng_1");
            state = 1;
        } else {
            // If no window exists the list is not opened, and state 11 then sees -1 from
            // windowAnswer and goes back to browsing.
            OpenCharacterList();
            PlayMenuSe("sys_decision_2");
        }
        break;
    case 11:
        if (const std::int32_t answer = windowAnswer(); answer < 0) {
            state = 1;
        } else if (answer > 0) {
            const std::int32_t n = chosenItem();
            const std::int32_t chosen = n >= 0 && n < static_cast<std::int32_t>(listCharacters.size())
                                            ? listCharacters[static_cast<std::size_t>(n)]
                                            : CCharaPanel::kNone;
            // Assigned directly, without SetCharacter's search, because the list already left out
            // locked characters and the one in the other row.
            charaPanels[static_cast<std::size_t>(focus / 4)].character = std::min(chosen, CCharaPanel::kNone);
            refreshRows();
            state = 1;
        }
        RefreshHelp();
        break;
    case 12:
    case 14:
    case 16: {
        // Taken before the state is advanced: 12, 14 and 16 give the kinds 0, 1 and 2, and the
        // waiting states 13, 15 and 17 give the same through (state - 13) / 2.
        const std::int32_t kind = (state - 12) / 2;
        state += 1;
        if (isCharacter(RowCharacter(focus / 4)) && openEquipList(kind)) {
            PlayMenuSe("sys_decision_2");
        } else {
            PlayMenuSe("sys_ng_1");
            state = 1;
        }
        break;
    }
    case 13:
    case 15:
    case 17:
        chooseEquip((state - 13) / 2);
        break;
    case kOnStart:
        UpdateStart();
        RefreshTexts();
        break;
    default:
        break;
    }
}

// ---- controller ----

CCharaSelectUiCtrl::CCharaSelectUiCtrl(bool fixedCharacters, CGameCom* owner)
    : CMenuScreen<CCharaSelectUiCtrl>(owner), _menu(fixedCharacters) {}

void CCharaSelectUiCtrl::Init() {
    CMenuScreen<CCharaSelectUiCtrl>::Init();
    _catalog = nullptr;
    result = -1;
}

void CCharaSelectUiCtrl::Setup() {
    // Must come first, since the menu and the title both look up their elements on the built
    // screen.
    Build(399);
    _menu.Setup(_owner, *this);
    title.Setup(_owner, *this, _catalog);
    SortUiRoot();
    // All languages are loaded, because the title picks its pack at each Show and the language may
    // have changed since. The names must match the title's own pack list.
    for (const char* pack :
         {"Menutitle_ja", "Menutitle_en", "Menutitle_zh-TW", "Menutitle_zh-CN", "Menutitle_ko"}) {
        UiModelRequest::Load(_catalog, pack);
    }
}

void CCharaSelectUiCtrl::Open() {
    _menu.Open();
}

void CCharaSelectUiCtrl::Resume() {
    _menu.Resume();
}

void CCharaSelectUiCtrl::UpdateScreen(float) {
    if (phase == 1) {
        // The menu is stepped at the end of this method, so a close that finishes in one call is
        // noticed here in the next.
        if (_menu.state == -1) {
            result = _menu.result == 1 ? 1 : 0;
            open = false;
            phase = 4;
        }
    }
    // The square button's exit: phase 3 keeps the menu stepping and does not hide the title,
    // unlike the closing path through phase 4.
    if (phase != 0 && _menu.result == 2) {
        phase = 3;
        result = 2;
    }
    // Reached in the same call that set phase 4, so the title is hidden at once and the finished
    // menu is not stepped again.
    if (phase == 4) {
        title.Hide();
        phase = 0;
    }
    if (phase != 0) {
        _menu.Update();
    }
}

CCharaSelectUiCtrl::Entry CCharaSelectUiCtrl::GetEntry(std::int32_t character) const {
    if (!isCharacter(character)) {
        return {};
    }
    const CCharaSelectRecord& record = _menu.records[static_cast<std::size_t>(character)];
    if (!record.unlocked) {
        return {};
    }
    // The ids are costume, main weapon and sub weapon, as last written by FillRow or chooseEquip;
    // a locked or invalid character gets the default entry instead.
    return {character, record.id[0], record.id[1], record.id[2]};
}
