/*
 * Runs a three-by-three item grid as a small state machine that Update advances by at most one
 * state per call. Setup must come first, as it stores the elements the rest works on and installs
 * their hooks; Open then starts the page at cell 0. In the active state the owned counts are
 * copied from the game, input is handled, and the texts are rebuilt from both. The hooks read the
 * same state, cursor and text buffers whenever the elements run them. Closing begins in close()
 * and ends only when the base's "out" animation has ended.
 */
#include "Ui/Pause/ItemPage.h"

#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Game/Inventory/GameInventory.h"
#include "Game/Player/PlayerController.h"
#include "Menu/MenuPieces.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cstdio>

namespace {

// UseItem refuses this item whatever its count, though its cell can still be selected and shows
// its texts.
constexpr std::int32_t kUnusableItem = 4;
constexpr const char* kPawnNames[] = {"pl00_eko", "pl01_venn", "pl02_oru"};

template <std::size_t N> void copyText(std::array<char, N>& out, const char* text) {
    std::snprintf(out.data(), N, "%s", text != nullptr ? text : "");
}

} // namespace

void CItemPage::Setup(CGameCom* game, CScriptUi* base, const std::array<CScriptUi*, kCells>& cells,
                      CScriptUi* frame, CFileCatalog* catalog) {
    column = 0;
    row = 0;
    _game = game;
    readCounts();
    if (game != nullptr) {
        for (std::int32_t item = 0; item < kItems; ++item) {
            maxCount[std::size_t(item)] = game->GetItemNumMax(item);
        }
    }
    _base = base;
    _cells = cells;
    _frame = frame;
    _catalog = catalog;
    _base->SetHook(0, ElementHook([this](CScriptUi& e) { baseHook(e); }));
    for (std::int32_t n = 0; n < kCells; ++n) {
        if (n == kBackCell) {
            cell(n)->SetHook(0, ElementHook([this](CScriptUi& e) { backHook(e); }));
        } else {
            cell(n)->SetHook(0, ElementHook([this](CScriptUi& e) { cellHook(e); }));
        }
    }
    cell(kEmptyCell)->SetJointVisible("item_icon", 0);
    cell(kEmptyCell)->SetJointVisible("item_count_maru", 0);
    cell(kBackCell)->SetJointImage("item_icon", FindPackImage(catalog, "pausemenu_icon", "back_icon"));
    for (std::int32_t n = 0; n < kEmptyCell; ++n) {
        char name[24];
        std::snprintf(name, sizeof name, "itemIcon_%02d", n);
        cell(n)->SetJointImage("item_icon", FindPackImage(catalog, "pausemenu_icon", name));
    }
    copyText(title, MenuText(0, "ITEM_MENU_TITLE", 0));
    _base->PlayAnim("out");
}

void CItemPage::readCounts() {
    if (_game == nullptr) {
        return;
    }
    for (std::int32_t item = 0; item < kItems; ++item) {
        ownedCount[std::size_t(item)] = _game->GetItemNum(item);
    }
}

// The state stays at kOpened so that the first Update only switches to kActive and reads no input;
// a press that opened the page in that frame cannot also use an item.
void CItemPage::Open() {
    state = kOpened;
    result = 0;
    column = 0;
    row = 0;
    _frame->setRender(false, true);
    _frame->setRender(true, false);
    _base->setRender(true, true);
    _base->PlayAnim("in");
    refreshTexts();
}

void CItemPage::Update() {
    if (state == kClosed) {
        return;
    }
    readCounts();
    switch (state) {
    case kOpened:
        state = kActive;
        break;
    case kActive:
        handleInput();
        refreshTexts();
        // Only a left or right move along the bottom row lands here: handleInput undoes a downward
        // move onto cell 7, and no touch area leads to it. While passing, no input is read.
        if (GetCell() == kEmptyCell) {
            state = kPassing;
        }
        break;
    case kPassing:
        // The cursor only passes the empty cell: on beyond it once the move's animation has ended. The
        // side it came from decides, as a move's ended animation stays current on the cell it left.
        if (_passing > 0 && AnimEnded(*cell(6), "right")) {
            // From cell 6 the cursor stands at column 1 and goes on to column 2, cell 8; on the
            // way back it goes to column 0, cell 6.
            column = std::min(column + 1, 2);
            cell(kEmptyCell)->PlayAnim("right");
            state = kActive;
        } else if (_passing < 0 && AnimEnded(*cell(kBackCell), "left")) {
            column = std::max(column - 1, 0);
            cell(kEmptyCell)->PlayAnim("left");
            state = kActive;
        }
        break;
    case kClosing:
        // The result is already -2 while this runs; only the end of the animation sets kClosed and
        // shows the frame again.
        if (AnimEnded(*_base, "out")) {
            _base->setRender(false, true);
            _frame->setRender(true, true);
            state = kClosed;
        }
        break;
    default:
        break;
    }
}

void CItemPage::close() {
    state = kClosing;
    result = -2;
    _base->PlayAnim("out");
    PlayMenuSe("sys_cancel_1");
}

// Does at most one thing per call: decide comes first, then cancel, then a single move. Moves use
// the pad's repeat, the other two do not.
void CItemPage::handleInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstArea, kBackArea, 0);
    const std::uint32_t clicks = MenuInput::Clicks();
    const std::int32_t before = GetCell();
    if ((pad.pressed & MenuInput::kDecide) != 0 || hits.IsClicked()) {
        if (before == kBackCell) {
            close();
            return;
        }
        CScriptUi* current = cell(before);
        // A decide while "push" is still running is dropped without a sound, so quick presses
        // cannot use several items within one animation.
        if (!current->IsCurrentAnim("push") || current->IsEndAnim()) {
            if (UseItem(before)) {
                current->PlayAnim("push");
                PlayMenuSe("item_heal_use");
            } else {
                PlayMenuSe("sys_ng_1");
            }
        }
        return;
    }
    if ((pad.pressed & MenuInput::kCancel) != 0 || (clicks & MenuInput::kRightClick) != 0) {
        close();
        return;
    }
    const char* move = nullptr;
    if ((pad.repeated & MenuInput::kUp) != 0) {
        row = std::max(row - 1, 0);
        move = "up";
    } else if ((pad.repeated & MenuInput::kDown) != 0) {
        row = std::min(row + 1, 2);
        if (GetCell() == kEmptyCell) {
            // Nothing lies below the middle cell.
            row -= 1;
            return;
        }
        move = "down";
    } else if ((pad.repeated & MenuInput::kRight) != 0) {
        column = std::min(column + 1, 2);
        move = "right";
    } else if ((pad.repeated & MenuInput::kLeft) != 0) {
        column = std::max(column - 1, 0);
        move = "left";
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        // Area 218 less 211 would give 7, the empty cell, so the back area is mapped separately.
        // Area 216 gives target 5: column 2, row 1.
        const std::int32_t target = area == kBackArea ? kBackCell : area - kFirstArea;
        column = target % 3;
        row = target / 3;
        move = "off";
    }
    // At an edge the clamped cell equals the old one, and neither animation nor sound plays. The
    // cell being left plays the move; the new one gets "loop" from animateCell.
    if (move != nullptr && GetCell() != before) {
        cell(before)->PlayAnim(move);
        PlayMenuSe("sys_cursor_1");
        _passing = before == kBackCell ? -1 : 1;
    }
}

void CItemPage::refreshTexts() {
    for (std::int32_t n = 0; n <= kEmptyCell; ++n) {
        std::snprintf(countText[std::size_t(n)].data(), countText[std::size_t(n)].size(), "%d",
                      ownedCount[std::size_t(n)]);
        cell(n)->SetSlotString(countText[std::size_t(n)].data(), 0);
    }
    countText[kEmptyCell][0] = '\0';
    const std::int32_t current = GetCell();
    if (current != kEmptyCell) {
        copyText(itemName, MenuText(1, "ITEM_NAME", current));
        // The expansion writes up to its own buffer size; the page keeps what fits.
        std::array<char, kButtonTagBufferSize> expanded{};
        ExpandButtonTags(expanded.data(), MenuText(0, "ITEM_MENU_ITEMDISC", current));
        copyText(description, expanded.data());
    }
    // Slot 1 is the description; language 1 gets it at 0.66 * 0.8 = 0.528.
    const float scale = CGameCom::GetTextLanguageIndex() == 1 ? 0.66f * 0.8f : 0.66f;
    SetSlotScale(*_base, 1, scale);
}

// The range test refuses cells 7 and 8 and must stay ahead of the lookup in ownedCount, which
// holds the numbers of the last readCounts.
bool CItemPage::UseItem(std::int32_t item) {
    if (_game == nullptr || item < 0 || item >= kEmptyCell || item == kUnusableItem ||
        ownedCount[std::size_t(item)] <= 0) {
        return false;
    }
    const bool firstPlayer = _game->GetFlag("UsePlayer1") != 0;
    const std::int32_t character = (firstPlayer ? _game->player1 : _game->player2).characterIndex;
    // An empty slot has no pawn to use the item on.
    if (character < 0 || character >= static_cast<std::int32_t>(std::size(kPawnNames))) {
        return false;
    }
    CGameInventory* inventory = CGameInventory::GetGlobal();
    const TPlayerController* controller = inventory != nullptr ? inventory->GetPlayerController() : nullptr;
    TPawn* pawn = controller != nullptr ? controller->FindPlayerByName(kPawnNames[character]) : nullptr;
    // A pawn implies an inventory, because each lookup above passes null on, so the inventory
    // needs no test of its own here.
    if (pawn == nullptr || !inventory->UseItem(*pawn, item)) {
        return false;
    }
    // Reached only after a successful use: item 2 used with the second player sets
    // "Player2ItemRate2" to 1.
    if (item >= 1 && item <= 3) {
        char name[32];
        std::snprintf(name, sizeof name, "Player%dItemRate%d", firstPlayer ? 1 : 2, item);
        _game->SetVarFloat(name, 1.0f);
    }
    return true;
}

void CItemPage::animateCell(CScriptUi& element, std::int32_t n) {
    if (n == GetCell()) {
        if (!element.IsCurrentAnim("loop") && !element.IsCurrentAnim("push")) {
            element.PlayAnim("loop");
        }
        return;
    }
    // A move's animation plays out; "off" is not restarted every frame.
    for (const char* kept : {"up", "down", "right", "left", "off"}) {
        if (element.IsCurrentAnim(kept)) {
            return;
        }
    }
    // Reached, for example, by a cell still in "loop" after Open has put the cursor back on cell 0
    // without a move.
    element.PlayAnim("off");
}

void CItemPage::baseHook(CScriptUi& base) {
    base.input = state >= 0;
    SetSlotStyle(base, 1, "NoOutline");
    SetSlotStyle(base, 2, "PopFury36Blue");
    base.SetSlotString(title.data(), 0);
    base.SetSlotString(description.data(), 1);
    base.SetSlotString(itemName.data(), 2);
}

void CItemPage::cellHook(CScriptUi& element) {
    element.input = state >= 0;
    // The element's own index serves as cell and item number, so Setup needs the cells in index
    // order.
    const std::int32_t n = element.GetIndex();
    animateCell(element, n);
    // Asks the game directly instead of using ownedCount; without a game the icons are all dimmed.
    const float shade = _game != nullptr && _game->GetItemNum(n) > 0 ? 1.0f : 0.4f;
    if (UI_JOINT_PARAM* icon = element.GetJointParam(element.GetJointIndex("item_icon"))) {
        icon->Color.x = icon->Color.y = icon->Color.z = shade;
    }
}

void CItemPage::backHook(CScriptUi& element) {
    element.input = false;
    if (element.GetJointCount() > 2) {
        element.SetJointVisibleIndex(2, 0);
    }
    animateCell(element, kBackCell);
}
