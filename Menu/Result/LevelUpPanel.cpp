/*
 * Steps through the level-up messages, then lets the player spend points on three statuses and
 * stores the outcome in the progress record. After Setup, the caller opens one part with
 * OpenMessages or Open and keeps calling Update, which runs the state machine. The input handlers
 * change points and values, RefreshTexts formats them into buffers, and the element hooks pass
 * those buffers and the cursor on to the screen. Nothing is written to the record until the yes/no
 * question has been answered with yes.
 */
#include "Menu/Result/LevelUpPanel.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace MenuInput;

// Statuses and levels are stored from 0 and shown one higher, so the stored maximum of 98 appears
// as 99.
constexpr std::int32_t kShownMax = 99;
// Distance the gauge's end joint is moved between empty and full.
constexpr float kGaugeLength = 106.0f;

// The common window's answer once it has closed, 0 while it is open.
std::int32_t commonAnswer() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    // Without the common UI the answer is -1, which the question state handles like a refusal, so
    // the panel does not wait for a window that cannot answer.
    if (common == nullptr) {
        return -1;
    }
    // The result counts only once the mode is back at -1; until then 0 keeps the question state
    // waiting.
    return common->commonWindow.mode != -1 ? 0 : common->commonWindow.result;
}

} // namespace

void CLevelUpPanel::Setup(CGameCom* game, CUiCtrlBase* screen, CFileCatalog* catalog) {
    _game = game;
    _screen = screen;
    _catalog = catalog;
    _base = screen->GetElement("ui_result_levelUp_base", 0);
    _layout = screen->GetElement("ui_result_levelUp_layout_A", 0);
    _messageLayout = screen->GetElement("ui_result_levelUp_layout_B", 0);
    for (std::int32_t k = 0; k < kStatuses; ++k) {
        _icons[static_cast<std::size_t>(k)] = screen->GetElement("ui_result_levelUp_icon", k);
    }
    for (std::int32_t k = 0; k < kStatuses; ++k) {
        _gauges[static_cast<std::size_t>(k)] = screen->GetElement("ui_result_levelUp_gauge", k);
    }
    // The hooks capture this panel, so it must stay at the same address for as long as the
    // elements can call them.
    _layout->SetHook(0, ElementHook([this](CScriptUi& element) { OnLayoutFrame(element); }));
    _messageLayout->SetHook(0, ElementHook([this](CScriptUi& element) { OnMessageFrame(element); }));
    for (std::int32_t k = 0; k < kStatuses; ++k) {
        _icons[static_cast<std::size_t>(k)]->SetHook(0,
                                                     ElementHook([this](CScriptUi& e) { OnIconFrame(e); }));
        _gauges[static_cast<std::size_t>(k)]->SetHook(0,
                                                      ElementHook([this](CScriptUi& e) { OnGaugeFrame(e); }));
    }
    for (std::int32_t k = 0; k < kStatuses; ++k) {
        char item[32];
        std::snprintf(item, sizeof item, "levelUp_icon_%02d", k);
        _icons[static_cast<std::size_t>(k)]->ChangeTexture("icon_base",
                                                           FindPackImage(catalog, "result_icon", item), 0);
        CScriptUi* gauge = _gauges[static_cast<std::size_t>(k)];
        gauge->AssignText(MenuText(0, "STATUSUP_ITEM", k), 0);
        SetSlotStyle(*gauge, 1, "StatusUpPoint");
    }
    SetSlotStyle(*_layout, 1, "StatusUpText");
    // Jumping to the end of "out" puts the base in its closed pose without playing a visible
    // closing animation.
    _base->PlayAnim("out");
    _base->SkipAnimToEnd();
}

void CLevelUpPanel::SetMessages(const std::vector<std::string>& messages) {
    _messages = messages;
    // An empty list gives -1, which is no valid index; OpenMessages therefore checks for it before
    // showing anything.
    _messageCursor = static_cast<std::int32_t>(_messages.size()) - 1;
}

void CLevelUpPanel::ShowMessage() {
    _messageLayout->AssignText(_messages[static_cast<std::size_t>(_messageCursor)].c_str(), 0);
}

void CLevelUpPanel::OpenMessages() {
    if (_messages.empty()) {
        _state = kReady;
        return;
    }
    _messageCursor = static_cast<std::int32_t>(_messages.size()) - 1;
    ShowMessage();
    _state = kOpening;
    _base->setRender(true, true);
    _base->PlayAnim("in");
    _messageLayout->PlayAnim("in");
    // When the opening ends, Update chooses the next state by the rendered layout and tests this
    // one first. Left visible, it would start the allocation instead of the messages.
    _layout->setRender(false, true);
    PlayMenuSe("sys_window_open_1");
}

void CLevelUpPanel::Open(const ResultPlayerStatus& entry) {
    // An entry without a player returns before anything changes, so the panel keeps its present
    // state.
    if (entry.character < 0) {
        return;
    }
    _playerId = entry.character;
    _points = entry.statusPoints;
    _openPoints = entry.statusPoints;
    _newLevel = entry.levelIndex;
    _experience = entry.experience;
    _excLevel = entry.excLevel;
    _cursor = 0;
    _state = kOpening;
    _base->setRender(true, true);
    _base->PlayAnim("in");
    _layout->PlayAnim("loop");
    PlayMenuSe("sys_window_open_1");
    // Words 2 to 4 of the record are the three statuses. _values takes the changes, while
    // _openValues stays as read, serving as the lower limit and as the source for a reset.
    const std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), _playerId);
    for (std::size_t k = 0; k < kStatuses; ++k) {
        _values[k] = record[2 + k];
        _openValues[k] = record[2 + k];
    }
    // Update does not refresh texts during the opening, yet the layout hook already shows them.
    // Without this call the animation would run with the previous player's texts.
    RefreshTexts();
    _messageLayout->setRender(false, true);
}

void CLevelUpPanel::Update() {
    switch (_state) {
    case kMessages:
        HandleMessageInput();
        break;
    case kAllocating:
        HandleAllocInput();
        RefreshTexts();
        break;
    case kOpening:
        // No input is read before the "in" animation has ended.
        if (!AnimEnded(*_base, "in")) {
            break;
        }
        if (_layout->isRendered()) {
            _state = kAllocating;
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                CHicPanel::TEXT help;
                help.text1 = MenuText(0, "STATUS_UP_KEYHELP", 0);
                common->hicPanel.Open(help);
            }
        } else if (_messageLayout->isRendered()) {
            if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
                common->CloseHicPanel();
            }
            _state = kMessages;
        }
        break;
    case kSpent:
        HandleConfirmInput();
        RefreshTexts();
        break;
    case kQuestion: {
        RefreshTexts();
        // An answer of 0 matches neither branch, so the state holds until the window has closed.
        const std::int32_t answer = commonAnswer();
        if (answer == 1) {
            _state = kClosing;
            _base->PlayAnim("out");
            _layout->PlayAnim("out");
            // The state has already left kQuestion, so one confirmation writes the record once.
            Apply();
        } else if (answer == 2 || answer == -1) {
            // A refusal discards the whole allocation, not just the last point.
            _state = kAllocating;
            ResetAllocation();
        }
        break;
    }
    case kClosing:
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            common->CloseHicPanel();
        }
        // The base stays rendered until "out" has ended. Setting kClosed then also makes the
        // element hooks return early.
        if (AnimEnded(*_base, "out")) {
            _base->setRender(false, true);
            _state = kClosed;
        }
        break;
    default:
        break;
    }
}

void CLevelUpPanel::HandleMessageInput() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kDecide) == 0 && (MenuInput::Clicks() & kLeftClick) == 0) {
        return;
    }
    // With three messages the cursor goes 2, 1, 0, and the next press makes the panel ready.
    // Update does nothing in kReady, so the caller has to take the next step.
    if (_messageCursor <= 0) {
        _state = kReady;
        return;
    }
    // The state stays kMessages, so a further press may advance before the restarted animation has
    // ended.
    --_messageCursor;
    ShowMessage();
    _base->PlayAnim("in");
    _messageLayout->PlayAnim("in");
    PlayMenuSe("sys_window_open_1");
}

bool CLevelUpPanel::MoveCursor(bool mouseClickSelects) {
    const Xellib::Pad pad(0);
    const std::int32_t before = _cursor;
    bool clicked = false;
    if ((pad.repeated & (kLeft | kRight)) != 0) {
        // Left and right together cancel out. Pad movement takes priority, and the mouse is read
        // only without it.
        _cursor += ((pad.repeated & kRight) != 0 ? 1 : 0) - ((pad.repeated & kLeft) != 0 ? 1 : 0);
    } else {
        // Areas 239 to 241 stand for statuses 0 to 2; an area number of 0 means there is none.
        const CUiHitArea areas(kFirstArea, kFirstArea + kStatuses - 1, 0);
        if (const std::int32_t moved = areas.GetMovedArea(); moved != 0) {
            _cursor = moved - kFirstArea;
        }
        if (mouseClickSelects) {
            if (const std::int32_t area = areas.GetClickedArea(); area != 0) {
                _cursor = area - kFirstArea;
                clicked = true;
            }
        }
    }
    // The cursor stops at both ends instead of wrapping round, and the sound plays only if it
    // really moved.
    _cursor = std::clamp(_cursor, 0, kStatuses - 1);
    if (_cursor != before) {
        PlayMenuSe("sys_cursor_1");
    }
    return clicked;
}

bool CLevelUpPanel::AllAtMaximum() const {
    // A damaged record's value above the maximum counts as at the maximum.
    return std::all_of(_values.begin(), _values.end(), [](std::int32_t value) { return value >= kMaxValue; });
}

void CLevelUpPanel::HandleAllocInput() {
    const bool clicked = MoveCursor(true);
    const Xellib::Pad pad(0);
    if ((pad.pressed & kCancel) != 0 || (MenuInput::Clicks() & kRightClick) != 0) {
        ResetAllocation();
    } else if ((pad.repeated & kDecide) != 0 || clicked) {
        // Decide is read with repeat, so holding it keeps adding points. A click adds one to the
        // status it has just selected.
        AddPoint(_cursor);
    }
    // Points can be left over when all statuses are full; without the second test the confirmation
    // could not be reached then. A player opened with no points passes straight on to it.
    if (_points <= 0 || AllAtMaximum()) {
        _state = kSpent;
    }
}

void CLevelUpPanel::AddPoint(std::int32_t status) {
    const std::size_t k = static_cast<std::size_t>(status);
    // Widened to 64 bits so that a damaged record's largest value cannot overflow.
    const std::int64_t next = std::int64_t{_values.at(k)} + 1;
    // A stored 97 may become 98, but 98 would become 99 and is refused.
    if (next < _openValues[k] || next >= kShownMax || _points < 1) {
        PlayMenuSe("sys_ng_1");
        return;
    }
    _values[k] = static_cast<std::int32_t>(next);
    --_points;
    PlayMenuSe("sys_decision_2");
    _icons[k]->PlayAnim("push");
    _gauges[k]->PlayAnim("countUp");
}

void CLevelUpPanel::ResetAllocation() {
    _points = _openPoints;
    _values = _openValues;
    PlayMenuSe("sys_window_close_1");
}

void CLevelUpPanel::HandleConfirmInput() {
    // A left click confirms here, so it must not also select a status.
    MoveCursor(false);
    const Xellib::Pad pad(0);
    if ((pad.pressed & kCancel) != 0 || (MenuInput::Clicks() & kRightClick) != 0) {
        ResetAllocation();
        _state = kAllocating;
    } else if ((pad.pressed & kDecide) != 0 || (MenuInput::Clicks() & kLeftClick) != 0) {
        if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
            common->commonWindow.OpenYesNo(MenuText(0, "STATUS_UP_CHECK", 0), false);
        }
        _state = kQuestion;
    }
}

void CLevelUpPanel::Apply() {
    std::int32_t* record = _game->GetPlayerRecord(_game->GetSaveSlot(), _playerId);
    record[0] = std::clamp(_newLevel, 0, kMaxValue);
    // Compared as unsigned, the way CResultData::Compute reads this word: a negative value counts
    // as very large and is stored as 9999999.
    record[1] = static_cast<std::int32_t>(
        std::min(static_cast<std::uint32_t>(_experience), static_cast<std::uint32_t>(kMaxExperience)));
    for (std::size_t k = 0; k < kStatuses; ++k) {
        record[2 + k] = std::clamp(_values[k], 0, kMaxValue);
    }
    record[5] = std::clamp(_excLevel, 0, kMaxValue);
}

void CLevelUpPanel::RefreshTexts() {
    for (std::size_t k = 0; k < kStatuses; ++k) {
        FormatInto(
            _gaugeTexts[k], MenuText(0, "STATUSUP_GAUGE", 0),
            {static_cast<int>(std::min<std::int64_t>(std::int64_t{_values[k]} + 1, INT32_MAX)), kShownMax});
    }
    const char* name = _playerId >= 0 ? MenuText(1, "PLAYER_NAME", _playerId) : "";
    FormatInto(_title, MenuText(0, "STATUSUP_TITLE", 0), {name, std::clamp(_newLevel, 0, kMaxValue) + 1});
    FormatInto(_subtitle, MenuText(0, "STATUSUP_TITLE", 1), {});
    FormatInto(_pointsText, MenuText(0, "STATUSUP_TITLE", 2), {_points});
}

void CLevelUpPanel::OnLayoutFrame(CScriptUi& layout) {
    if (_state == kClosed) {
        return;
    }
    layout.AssignText(_title.data(), 0);
    layout.AssignText(_subtitle.data(), 1);
    layout.AssignText(_pointsText.data(), 2);
    if (AnimEnded(*_base, "in") && !layout.IsCurrentAnim("hop") && !layout.IsCurrentAnim("loop")) {
        layout.PlayAnim("hop");
    }
}

void CLevelUpPanel::OnMessageFrame(CScriptUi& layout) {
    if (_state == kClosed) {
        return;
    }
    SetSlotStyle(layout, 0, "PopFury36Blue");
}

void CLevelUpPanel::OnIconFrame(CScriptUi& icon) {
    if (_state == kClosed) {
        return;
    }
    if (icon.GetIndex() == _cursor) {
        // The "push" started by AddPoint is not cut off by the selection loop. An icon that loses
        // the cursor changes to "offLoop" even during a push.
        if (!icon.IsCurrentAnim("onLoop") && !icon.IsCurrentAnim("push")) {
            icon.PlayAnim("onLoop");
        }
    } else if (!icon.IsCurrentAnim("offLoop")) {
        icon.PlayAnim("offLoop");
    }
}

void CLevelUpPanel::OnGaugeFrame(CScriptUi& gauge) {
    if (_state == kClosed) {
        return;
    }
    const std::int32_t k = std::clamp(gauge.GetIndex(), 0, kStatuses - 1);
    const std::int64_t shown = std::int64_t{_values[static_cast<std::size_t>(k)]} + 1;
    gauge.AssignText(_gaugeTexts[static_cast<std::size_t>(k)].data(), 1);
    SetSlotStyle(gauge, 1, shown < kShownMax ? "Chiaro30" : "Chiaro30Red");
    const float fill = std::min(1.0f, static_cast<float>(shown) / static_cast<float>(kShownMax));
    // The offset is 0 for a full gauge and negative below that: a stored 49 is shown as 50, fills
    // 50/99 and moves the end by about -52.5.
    gauge.OffsetJoint("gauge_end", fill * kGaugeLength - kGaugeLength, 0.0f, 0.0f);
}
