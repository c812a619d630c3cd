/*
 * Runs the pause grid as a small state machine that leans on the animation playing on the frame.
 * Open and Resume set kOpening, Update goes on to kActive once a frame animation has ended, and
 * HandleInput turns pad, mouse and touch input into a cursor move, a decided entry or the closing
 * animation "out". SyncPanel and UpdateIcon run from element hooks and read the state and the
 * enabled and selected flags. Setup has to run first, since the element pointers are used without
 * a null check.
 */
#include "Ui/Pause/PauseMenuList.h"

#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Game/Script/FlowIndex.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"

namespace {

// HandleInput tests the four directions in the pad's repeated word, the cancel, decide and pause
// bits in its pressed word.
constexpr std::uint32_t kUp = 1u << 0;
constexpr std::uint32_t kListRight = 1u << 1;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kListLeft = 1u << 3;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kDecide = 1u << 7;
constexpr std::uint32_t kPauseButtons = (1u << 14) | (1u << 15);
constexpr std::int32_t kFilterPriority = 1099;
// The last cell (column 2, row 3); deciding it takes the cancel path, so entry 12 is not stored in
// decided.
constexpr std::int32_t kBackCell = 11;
// The kind words of a flow-index entry, after the two forced-character words; 6 bars the shop.
constexpr std::uint32_t kKindWordOffsets[] = {44, 48, 52};
constexpr std::int32_t kNoShopKind = 6;

void openFilters() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        OpenUiWindowPair(common->filters, kFilterPriority, false, 0);
    }
}

void closeFilters() {
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        CloseUiWindowPair(common->filters);
    }
}

// Both tests are needed: IsEndAnim alone would also be true for another animation that has ended.
bool ended(const CScriptUi& element, const char* animation) {
    return element.IsCurrentAnim(animation) && element.IsEndAnim();
}

// Without an index or an entry for the running script the shop stays open; a word that cannot be
// read counts as 0 and bars nothing.
bool flowBarsShop(const CGameCom& game) {
    const CFlowIndex* index = CFlowIndex::GetGlobal();
    const CFlowIndex::Script* entry = index != nullptr ? index->Find(game.GetFlowScriptName()) : nullptr;
    if (entry == nullptr) {
        return false;
    }
    for (const std::uint32_t offset : kKindWordOffsets) {
        if (ReadFlowIndexWord(entry->indexData, offset).value_or(0) == kNoShopKind) {
            return true;
        }
    }
    return false;
}

} // namespace

void CPauseMenuList::Setup(CGameCom* game, CScriptUi* layout, CScriptUi* panel,
                           const std::array<CScriptUi*, kCells>& icons, CScriptUi* frame) {
    _game = game;
    _layout = layout;
    _panel = panel;
    _icons = icons;
    _frame = frame;
    // The hooks capture this, so the grid must stay at its address as long as the elements can
    // call them.
    _panel->SetSyncHook(UiHook{[this](CUiBase& element, CUiBase*) { SyncPanel(element); }});
    for (CScriptUi* icon : _icons) {
        icon->SetHook(1, UiHook{[this](CUiBase& element, CUiBase*) { UpdateIcon(element); }});
    }
}

void CPauseMenuList::refreshTexts() {
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        const char* text = GetGameText(0, "PAUSEMENU_ITEM", cell);
        _texts[std::size_t(cell)] = text != nullptr ? text : "";
        _icons[std::size_t(cell)]->SetSlotString(_texts[std::size_t(cell)], 0);
    }
}

void CPauseMenuList::Open() {
    // On an open grid the cursor, the enabled flags and the texts stay as they are; the state
    // still goes back to kOpening.
    if (GetState() == kClosed) {
        if (!_frame->IsCurrentAnim("in")) {
            _frame->PlayAnim("in");
            _layout->PlayAnim("out_h");
            _layout->SkipAnimToEnd();
        }
        column = 0;
        row = 0;
        // Taken once per opening: Resume does not ask again, so a change of game mode shows at the
        // next opening from kClosed.
        for (std::int32_t cell = 0; cell < kCells; ++cell) {
            enabled[std::size_t(cell)] = IsEntryEnabled(cell);
        }
        refreshTexts();
        _frame->setRender(false, true);
        PlayMenuSe("sys_pause");
        openFilters();
    }
    SetState(kOpening);
    decided = 0;
    UpdateSelection();
}

void CPauseMenuList::Resume() {
    refreshTexts();
    SetState(kOpening);
    decided = 0;
    _panel->setRender(true, true);
    // Order matters: the first call hides the frame with its children, the second shows the frame
    // alone. Swapped, the frame would end up hidden.
    _frame->setRender(false, true);
    _frame->setRender(true, false);
}

// Closes at once, without the "out" animation that a cancel plays.
void CPauseMenuList::Close() {
    _frame->ResetDisplay();
    _frame->setRender(false, true);
    SetState(kClosed);
    closeFilters();
}

void CPauseMenuList::Update() {
    const std::int32_t state = GetState();
    if (state == kClosed) {
        return;
    }
    // Tested before the state, because a cancel leaves the grid in kActive: this branch keeps
    // input from being read while "out" runs and sets kClosed at its end.
    if (_frame->IsCurrentAnim("out")) {
        closeFilters();
        _layout->setRender(false, false);
        if (_frame->IsEndAnim()) {
            _frame->ResetDisplay();
            _frame->setRender(false, true);
            _panel->setRender(false, true);
            SetState(kClosed);
        }
        return;
    }
    if (_frame->IsCurrentAnim("in")) {
        _frame->setRender(true, true);
        _panel->setRender(true, true);
        if (!_frame->IsEndAnim()) {
            return;
        }
        // The update that finds "in" ended still has kOpening and sets kActive below. The next one
        // comes here and puts the frame at the end of "out_h", so this block is not entered again
        // until "in" is played.
        if (state == kActive) {
            _frame->PlayAnim("out_h");
            _frame->SkipAnimToEnd();
        }
        _layout->setRender(true, false);
    }
    switch (state) {
    case kActive:
        HandleInput();
        UpdateSelection();
        break;
    // A page that plays "in_h" on the frame, as CSkillListPage::Open does, holds the grid here
    // without input until "out_h" is played. If the frame is still on "out_h", the grid is active
    // again at the next update.
    case kDecided:
        if (_frame->IsCurrentAnim("out_h")) {
            _panel->setRender(true, true);
            SetState(kActive);
            _frame->setRender(false, true);
            _frame->setRender(true, false);
        }
        break;
    case kOpening:
        if (_frame->IsEndAnim()) {
            for (const char* animation : {"out", "out_h", "in", "in00", "in_h"}) {
                if (_frame->IsCurrentAnim(animation)) {
                    SetState(kActive);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

void CPauseMenuList::HandleInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstArea, kLastArea, 0);
    const bool rightClick = (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseRight) != 0;
    const std::int32_t before = GetCell();
    const std::int32_t clicked = hits.GetClickedArea();
    std::int32_t decideCell = -1;
    // The decide button wins over a click. Area 205 gives cell 205 - 199 = 6, so column 0, row 2;
    // the cursor moves there even when the entry is unavailable.
    if ((pad.pressed & kDecide) != 0) {
        decideCell = GetCell();
    } else if (clicked != 0) {
        decideCell = clicked - kFirstArea;
        column = decideCell % kColumns;
        row = decideCell / kColumns;
    }
    // The cancel inputs count only when no cell was decided in the same update.
    const bool cancel = decideCell == kBackCell ||
                        (decideCell < 0 && ((pad.pressed & (kCancel | kPauseButtons)) != 0 || rightClick));
    if (decideCell >= 0 && decideCell != kBackCell) {
        if (enabled[std::size_t(decideCell)]) {
            const std::int32_t entry = decideCell + 1;
            decided = entry;
            if (_game != nullptr) {
                _game->SetVar("ActivePauseMenuIdx", entry);
            }
            SetState(kDecided);
            if (entry != 6 && entry != 10 && entry != 11) {
                PlayMenuSe("sys_decision_2");
            }
        } else {
            PlayMenuSe("sys_ng_1");
        }
    } else if (cancel) {
        // Starts the closing only; Update finishes it when "out" has ended.
        _frame->PlayAnim("out");
        decided = -2;
        PlayMenuSe("sys_cancel_1");
    } else if ((pad.repeated & kUp) != 0) {
        // Adding kRows - 1 instead of subtracting 1 keeps the remainder from going negative: row 0
        // becomes 3 % 4 = 3.
        row = (row + kRows - 1) % kRows;
    } else if ((pad.repeated & kDown) != 0) {
        row = (row + 1) % kRows;
    } else if ((pad.repeated & kListRight) != 0) {
        column = (column + 1) % kColumns;
    } else if ((pad.repeated & kListLeft) != 0) {
        column = (column + kColumns - 1) % kColumns;
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        column = (area - kFirstArea) % kColumns;
        row = (area - kFirstArea) / kColumns;
    }
    if (GetCell() != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

void CPauseMenuList::UpdateSelection() {
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        selected[std::size_t(cell)] = cell == GetCell();
    }
}

bool CPauseMenuList::IsEntryEnabled(std::int32_t cell) const {
    return IsPauseEntryEnabled(_game, cell);
}

// A null game counts as mode 0, where every cell is available; mode 2 therefore implies a game to
// dereference. The flow index is searched for cell 1 only.
bool IsPauseEntryEnabled(const CGameCom* game, std::int32_t cell) {
    const std::int32_t mode = game != nullptr ? game->gameMode : 0;
    switch (mode) {
    case 4:
        return cell != 1 && cell != 3;
    case 3:
        return cell != 1 && cell != 9;
    case 2:
        return cell != 1 || !flowBarsShop(*game);
    default:
        return true;
    }
}

void CPauseMenuList::SyncPanel(CUiBase& panel) {
    if (GetState() == kClosed) {
        panel.setRender(false, true);
        return;
    }
    const bool shown = _frame->isRendered() && !ended(*_frame, "in_h") && !ended(*_frame, "out");
    panel.setRender(shown, true);
    // During "in_h" and "out_h" the panel hangs on the layout, otherwise on the frame. The parent
    // and joint are compared first, so it is attached again only when one of them differs.
    if (_frame->IsCurrentAnim("in_h") || _frame->IsCurrentAnim("out_h")) {
        if (panel.getParent() != _layout || panel.getParentJointName() != "j_smaphBind_bind02") {
            _layout->attachChild(&panel);
            panel.setParentJoint("j_smaphBind_bind02");
        }
    } else {
        panel.setLocalPosition(Xellib::Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        if (panel.getParent() != _frame || panel.getParentJointName() != "j_pause") {
            _frame->attachChild(&panel);
            panel.setParentJoint("j_pause");
        }
    }
}

void CPauseMenuList::UpdateIcon(CUiBase& icon) {
    if (GetState() == kClosed) {
        return;
    }
    // A negative index becomes a huge unsigned number, so the one comparison below rejects both
    // ends.
    const std::size_t n = std::size_t(icon.GetIndex());
    if (n >= std::size_t(kCells)) {
        return;
    }
    if (const auto* parent = icon.getParent(); parent != nullptr) {
        // Only an element parent: the UI root shows everything it holds.
        if (dynamic_cast<const CUiBase*>(parent) != nullptr) {
            icon.setRender(parent->isRendered(), true);
        }
    }
    const float shade = enabled[n] ? 1.0f : 0.5f;
    for (std::int32_t joint = 0; joint < icon.GetJointCount(); ++joint) {
        if (UI_JOINT_PARAM* param = icon.GetJointParam(joint)) {
            param->Color.x = param->Color.y = param->Color.z = shade;
        }
    }
    if (selected[n]) {
        if (!icon.IsCurrentAnim("on")) {
            icon.PlayAnim("on");
        }
    } else {
        icon.ResetDisplay();
    }
    SetSlotStyle(icon, 0, "BasicOutBlack");
}
