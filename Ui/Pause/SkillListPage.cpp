/*
 * Shows the commands of one heroine's main or sub weapon as a scrolling list beside the heroine
 * carousel. Update drives the states from kOpening over kOpen to kClosing and kClosed; handleInput
 * moves the cursor or asks for the other weapon through the refresh flag, and draw acts on that
 * flag and on a changed "CharacterCursor" by calling rebuild, which fills the commands from the
 * global CSkillCommand. The selected command is top + row, the first visible command plus the row
 * on screen. Setup has to run before Open, since it looks up the elements.
 */
#include "Ui/Pause/SkillListPage.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr std::uint32_t kR1 = 1u << 8;
constexpr std::uint32_t kL1 = 1u << 9;
constexpr std::int32_t kMenuTitle = 10;
constexpr std::int32_t kMenuTitlePriority = 300;
// The length of the scroll bar in layout units; draw scales the bar's position and size from it.
constexpr float kScrollBar = 455.0f;
constexpr const char* kStatusJoints[] = {"status_name_player", "list_frame",     "rose_petal",
                                         "pedestal",           "pedestal_light", "ring_outframe"};
// Weapon icons by heroine: main mode, then sub mode.
constexpr const char* kWeaponIcons[3][2] = {
    {"wep_eko_01", "wep_eko_00"}, {"wep_venn_00", "wep_venn_01"}, {"wep_oru_00", "wep_oru_01"}};

// Cuts the text to the array, terminator included. Null becomes an empty text, and the "%s" keeps
// percent signs in the text from being read as formats.
template <std::size_t N> void copySkillText(std::array<char, N>& out, const char* text) {
    std::snprintf(out.data(), N, "%s", text != nullptr ? text : "");
}

CMenuTitle* menuTitle() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->menuTitle : nullptr;
}

} // namespace

CScriptUi* CSkillListPage::element(const char* name) const {
    return _owner->GetElement(name, 0);
}

void CSkillListPage::Setup(CGameCom* game, CFileCatalog* catalog, CMenuCtrlBase* owner) {
    _game = game;
    _catalog = catalog;
    _owner = owner;
    _window = element("ui_pause_comboList");
    _weapon = element("pnl_commandList_weapon");
    for (std::int32_t i = 0; i < kRows; ++i) {
        _rows[std::size_t(i)] = owner->GetElement("pnl_commandList_command", i);
        _newMarks[std::size_t(i)] = owner->GetElement("commandList_newIcon", i);
    }
    CScriptUi* status = element("ui_pause_playerStatus");
    _window->parentFollow = false;
    _window->setLocalScale(Xellib::Vector4(0.9f, 0.9f, 0.9f, 1.0f));
    for (CScriptUi* row : _rows) {
        for (const std::int32_t slot : {1, 2}) {
            SetSlotScale(*row, slot, 0.9f);
            SetSlotStyle(*row, slot, "SkillCommand");
        }
    }
    // The rows and the weapon panel take no input until the opening animation has ended.
    setInput(false);
    // The hook captures this, so the page must stay at its address while the status element can
    // call it.
    status->SetHook(0, ElementHook([this](CScriptUi& e) { statusHook(e); }));
    charaSelect.Setup(game, owner, catalog);
}

void CSkillListPage::setInput(bool on) {
    for (CScriptUi* row : _rows) {
        row->input = on;
    }
    _weapon->input = on;
}

// Heroine 0 needs flag 3 and heroine 1 needs flag 4; heroine 2 may switch either way. Without a
// game nobody may.
bool CSkillListPage::IsModeSwitchAllowed() const {
    if (_game == nullptr) {
        return false;
    }
    const std::int32_t shown = GetHeroine();
    return (IsOpenFlagSet(*_game, "OpenAction%02d", 3) || shown != 0) &&
           (IsOpenFlagSet(*_game, "OpenAction%02d", 4) || shown != 1);
}

std::int32_t CSkillListPage::GetHeroine() const {
    return _game != nullptr ? _game->GetVar("CharacterCursor") : -1;
}

void CSkillListPage::Open(bool equip) {
    if (_game != nullptr) {
        // Set before charaSelect.Open, which puts the heroine of this variable in front.
        _game->SetVar("CharacterCursor", 0);
    }
    fromEquip = equip;
    state = kOpening;
    row = 0;
    top = 0;
    weaponMode = true;
    setInput(false);
    for (const char* hidden : {"new_shop_wnd", "ui_pause_shop", "playerStatus_base"}) {
        element(hidden)->setRender(false, true);
    }
    CScriptUi* status = element("ui_pause_playerStatus");
    // Hides the status element with its children, then shows the element alone; the other order
    // would leave it hidden.
    status->setRender(false, true);
    status->setRender(true, false);
    for (const char* joint : {"status_name_player", "list_frame", "ring_outframe"}) {
        status->SetJointVisible(joint, 0);
    }
    _window->setRender(true, true);
    CScriptUi* layout = element("ui_smaphZoom_layout");
    CScriptUi* frame = element("ui_pause_smaph");
    status->PlayAnim("in");
    layout->PlayAnim("in_h");
    frame->PlayAnim("in_h");
    // From the equipment page the zoom is not shown: both animations jump to their end, so the
    // first Update already finds "in_h" ended and opens the page.
    if (fromEquip) {
        layout->SkipAnimToEnd();
        frame->SkipAnimToEnd();
        frame->setRender(false, false);
    }
    _window->PlayAnim("in");
    _weapon->PlayAnim("loop");
    for (CScriptUi* r : _rows) {
        r->PlayAnim("onLoop");
    }
    charaSelect.Open();
    // Read after the carousel has opened, as both work on the same variable. With heroine already
    // equal to it, draw sees no change, hence the explicit rebuild before it.
    heroine = GetHeroine();
    rebuild();
    draw();
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->SetMenuTitle(kMenuTitle, kMenuTitlePriority);
    }
    SortUiRoot();
    CGameCom::GetTextLanguageIndex();
    for (CScriptUi* r : _rows) {
        SetSlotScale(*r, 1, 0.9f);
        SetSlotScale(*r, 2, 0.9f);
    }
}

// Only starts the closing; Update does the rest in kClosing once the menu title has closed too.
void CSkillListPage::Close() {
    state = kClosing;
    _window->PlayAnim("out");
    if (CMenuTitle* title = menuTitle()) {
        title->Close();
    }
}

void CSkillListPage::Update(float dt) {
    if (state == kClosed) {
        return;
    }
    if (state == kOpening || state == kOpen) {
        // The carousel takes input in kOpen only, but its slots are placed during the opening as
        // well. It runs before draw, so a new heroine shows in the same update.
        if (state == kOpen) {
            charaSelect.HandleInput();
        }
        charaSelect.UpdateLayout(dt);
    }
    switch (state) {
    case kOpening:
        draw();
        if (AnimEnded(*element("ui_smaphZoom_layout"), "in_h")) {
            state = kOpen;
            setInput(true);
        }
        break;
    case kOpen:
        handleInput();
        // handleInput may have called Close; drawing then would open the help panel again on a
        // page that is closing.
        if (state == kOpen) {
            draw();
        }
        break;
    case kClosing: {
        CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
        if (common != nullptr) {
            common->CloseHicPanel();
            if (fromEquip) {
                common->OpenInfoWindow(0);
            }
        }
        // Waits for the title to reach state -1, so the calls above repeat on each update until
        // then. Without the common UI there is nothing to wait for and the page closes at once.
        if (common != nullptr && common->menuTitle.state != -1) {
            break;
        }
        state = kClosed;
        _window->setRender(false, true);
        charaSelect.Hide();
        _weapon->ResetDisplay();
        for (std::int32_t i = 0; i < kRows; ++i) {
            _rows[std::size_t(i)]->ResetDisplay();
            commands[std::size_t(i)].known = false;
        }
        CScriptUi* layout = element("ui_smaphZoom_layout");
        CScriptUi* frame = element("ui_pause_smaph");
        layout->PlayAnim("out_h");
        // Back to the equipment page the frame jumps to the end of "out" and the layout is hidden.
        // Back to the pause menu "out_h" plays on the frame, which is what lets CPauseMenuList
        // leave kDecided and take input again.
        if (fromEquip) {
            frame->PlayAnim("out");
            frame->SkipAnimToEnd();
            layout->setRender(false, true);
        } else {
            frame->PlayAnim("out_h");
            element("ui_pause_pause")->setRender(true, true);
            element("ui_pause_playerStatus")->setRender(false, true);
        }
        setInput(false);
        break;
    }
    default:
        break;
    }
}

void CSkillListPage::handleInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kL1Area, kR1Area, kWheelArea);
    const std::uint32_t clicks = MenuInput::Clicks();
    // The absolute position is compared at the end, so the cursor sound plays for a moved row and
    // for a scrolled list alike, and not when the cursor is stuck at an end.
    const std::int32_t before = top + row;
    const bool up = (pad.repeated & MenuInput::kUp) != 0 || hits.IsWheelUp();
    const bool down = (pad.repeated & MenuInput::kDown) != 0 || hits.IsWheelDown();
    const bool r1 = (pad.pressed & kR1) != 0 || hits.IsAreaClicked(kR1Area);
    const bool l1 = (pad.pressed & kL1) != 0 || hits.IsAreaClicked(kL1Area);
    const bool cancel = (pad.repeated & MenuInput::kCancel) != 0 || (clicks & MenuInput::kRightClick) != 0;
    bool wanted = weaponMode;
    // One action per update, in this order: up, down, weapon switch, cancel, then the scroll bar
    // or the pointer.
    if (up) {
        // On the first row the list scrolls instead of the cursor, down to top 0.
        if (--row < 0) {
            row = 0;
            top = std::max(top - 1, 0);
        }
    } else if (down) {
        if (++row > kRows - 1) {
            row = kRows - 1;
            ++top;
            // Keeps the last page full: with kRows + 3 commands top stops at 3, as 4 + kRows - 1
            // reaches the count and is set back. A list shorter than the page stays at 0.
            if (top + kRows - 1 >= count) {
                top = std::max(count - kRows, 0);
            }
        }
    } else if (r1 || l1) {
        // There are two modes, so both directions lead to the same one; they differ in the
        // animation played below.
        wanted = !weaponMode;
    } else if (cancel) {
        Close();
        PlayMenuSe("sys_cancel_1");
        return;
    } else if (count > 0) {
        // No commands: no bar to scroll.
        const CUiScrollArea bar(kScrollArea, static_cast<float>(kRows) / static_cast<float>(count));
        if (bar.IsHeld()) {
            // Maps the bar's rate onto the possible top positions: with kRows + 4 commands a rate
            // of 0.5 gives top 2. The max covers lists shorter than the page, where count - kRows
            // is negative.
            top = std::max(0, static_cast<std::int32_t>(std::lround(bar.GetScrollRate() * (count - kRows))));
            row = std::min(row, count - top);
        } else {
            const CUiHitArea rowAreas(kFirstRowArea, kFirstRowArea + kRows - 1, 0);
            if (const std::int32_t area = rowAreas.GetMovedArea(); area != 0) {
                row = area - kFirstRowArea;
            }
        }
    }
    if (wanted != weaponMode && IsModeSwitchAllowed()) {
        weaponMode = wanted;
        // Leaves the reset of row and top and the new list to draw, which runs later in the same
        // update.
        refresh = true;
        _weapon->PlayAnim(r1 ? "right" : "left");
        PlayMenuSe("sys_cursor_1");
    }
    if (top + row != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

// Without a game or a global list the previous commands and count stay in place.
void CSkillListPage::rebuild() {
    const CSkillCommand* list = CSkillCommand::GetGlobal();
    if (_game == nullptr || list == nullptr) {
        return;
    }
    // The stored value is one below the level compared with the opening levels: 4 stands for 5.
    const std::int32_t level = _game->GetPlayerRecord(0, heroine)[0] + 1;
    // The page holds 16 commands whatever the list says.
    count = std::min(list->GetCommandCount(heroine, weaponMode), kCommands);
    if (count <= 0) {
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        Command& command = commands[std::size_t(i)];
        // A command may have several records. If it opens at 3 and again at 8, level 5 shows the
        // record of 3 with 8 as the next opening level; at level 2 it is unknown and 3 is the next
        // one.
        command.record = list->FindCommand(heroine, weaponMode, i, level);
        command.openLevel = list->GetNextOpenLevel(heroine, weaponMode, i, level);
        command.known = command.record.index >= 0;
        if (command.known) {
            copySkillText(command.name, MenuText(9, command.record.nameKey.c_str(), 0));
            std::array<char, kValueTagBufferSize> expanded{};
            ExpandValueTags(expanded.data(), MenuText(9, command.record.descriptionKey.c_str(), 0));
            // The value tags are resolved here, once per rebuild; the key tags stay in inputText
            // for draw to resolve.
            copySkillText(command.inputText, expanded.data());
        } else {
            copySkillText(command.name, MenuText(9, "SKILL_UNKOWN_NAME", 0));
            command.inputText[0] = '\0';
        }
        // -1 means that no later level is left, so the row shows no level text.
        if (command.openLevel < 0) {
            command.openLevelText[0] = '\0';
        } else {
            FormatInto(command.openLevelText, MenuText(9, "SKILL_OPEN_LEVEL", command.known ? 1 : 0),
                       {FormatArgument(command.openLevel)});
        }
    }
}

void CSkillListPage::draw() {
    if (IsModeSwitchAllowed()) {
        std::array<char, kButtonTagBufferSize> expanded{};
        ExpandButtonTags(expanded.data(), MenuText(0, "L1_BTN", 0));
        copySkillText(l1Glyph, expanded.data());
        // Cleared so that nothing of the L1 text can be left in the buffer for R1.
        expanded[0] = '\0';
        ExpandButtonTags(expanded.data(), MenuText(0, "R1_BTN", 0));
        copySkillText(r1Glyph, expanded.data());
    } else {
        l1Glyph[0] = '\0';
        r1Glyph[0] = '\0';
    }
    _weapon->SetSlotString(l1Glyph.data(), 1);
    _weapon->SetSlotString(r1Glyph.data(), 2);

    const std::int32_t shown = GetHeroine();
    // The carousel reports a new heroine only through the variable, so it is compared with the one
    // last drawn. A new heroine starts with her main weapon.
    const bool changed = shown != heroine;
    if (changed) {
        heroine = shown;
        weaponMode = true;
        refresh = true;
    }
    // The cursor goes back to the first command before the rebuild, because the old position may
    // lie beyond the new list.
    if (refresh) {
        row = 0;
        top = 0;
    }
    if (changed || refresh) {
        refresh = false;
        rebuild();
    }
    for (std::int32_t i = 0; i < count && i < kCommands; ++i) {
        Command& command = commands[std::size_t(i)];
        // Expanded on each draw into a second buffer, so inputText keeps its tags for the next
        // time.
        ExpandKeyConfigTags(command.inputTextShown.data(), static_cast<int>(command.inputTextShown.size()),
                            command.inputText.data());
    }
    const std::int32_t current = top + row;
    for (std::int32_t i = 0; i < kRows; ++i) {
        CScriptUi* r = _rows[std::size_t(i)];
        // Keeps the row inside the command array, whatever top is.
        const std::int32_t index = std::min(top + i, kCommands - 1);
        Command& command = commands[std::size_t(index)];
        r->SetSlotString(command.name.data(), 0);
        r->SetSlotString(command.inputTextShown.data(), 1);
        r->SetSlotString(command.openLevelText.data(), 2);
        CUiFontInfo::FONT_INFO& levelSlot = r->GetFontInfo().GetSlot(2);
        levelSlot.param.alignH = 2;
        levelSlot.param.alignV = 1;
        const char* animation = i == row ? (command.known ? "onLoop_selected" : "offLoop_selected")
                                         : (command.known ? "onLoop" : "offLoop");
        // Played only on a change; calling it on each draw would start the loop over and over.
        if (!r->IsCurrentAnim(animation)) {
            r->PlayAnim(animation);
        }
        const CSkillCommand* list = CSkillCommand::GetGlobal();
        CScriptUi* mark = _newMarks[std::size_t(i)];
        if (list != nullptr && list->IsCommandNew(heroine, weaponMode, top + i)) {
            mark->setRender(true, true);
            if (!mark->IsCurrentAnim("loop")) {
                mark->PlayAnim("loop");
            }
        } else {
            mark->setRender(false, true);
        }
    }
    // A damaged cursor variable still names one of the three heroines' icons.
    const std::int32_t iconHeroine = std::clamp(heroine, 0, 2);
    _weapon->SetJointImage(
        "commandlist_title_icon",
        FindPackImage(_catalog, "weapon_icon", kWeaponIcons[iconHeroine][weaponMode ? 0 : 1]));
    // The name index follows the weapon slot numbering: heroine 1 in sub mode gives 1 x 2 + 1 = 3.
    copySkillText(_modeName, MenuText(1, "WEAPON_MODE_NAME", iconHeroine * 2 + (weaponMode ? 0 : 1)));
    _weapon->SetSlotString(_modeName.data(), 0);
    _window->OffsetJoint("scbar_top", 0.0f, 0.0f, 0.0f);
    if (count > 0) {
        const float total = static_cast<float>(count);
        // The bar moves down by the share of commands above the page: with 10 commands and top 2
        // it is -455 x 2 / 10 = -91. The size offset below is the share still under the page.
        _window->OffsetJoint("scbar_move", 0.0f, -kScrollBar * static_cast<float>(top) / total, 0.0f);
        _window->OffsetJoint("scbar_size", 0.0f,
                             kScrollBar - kScrollBar * static_cast<float>(top + kRows) / total, 0.0f);
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        // The clamp keeps the selected position inside the array. The help text follows the
        // selection, as the panel is opened with new texts on each draw.
        const Command& command = commands[std::size_t(std::clamp(current, 0, kCommands - 1))];
        CHicPanel::TEXT text;
        text.text0 = command.known ? MenuText(9, command.record.thirdKey.c_str(), 0)
                                   : MenuText(9, "SKILL_UNKOWN_HELP_TEXT", 0);
        text.text1 = MenuText(9, "SKILL_KEYHELP_TEXT", 0);
        common->hicPanel.Open(text);
    }
}

// Runs from the status element's hook and hides the joints again on each call while the page is in
// use; in kClosed it leaves the element alone, as the pause and equipment pages use it too.
void CSkillListPage::statusHook(CScriptUi& status) {
    if (state == kClosed) {
        return;
    }
    status.GetFontInfo().GetSlot(2).unrotated = 1;
    for (const char* joint : kStatusJoints) {
        status.SetJointVisible(joint, 0);
    }
}
