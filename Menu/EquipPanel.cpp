#include "Menu/EquipPanel.h"

#include "Menu/MenuCommon.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/Input/Pad.h"

namespace {

constexpr std::int32_t kMenuTitle = 15;
constexpr std::int32_t kMenuTitlePriority = 300;

} // namespace

void CPreparationPanel::Init(CMenuCtrlBase* owner, CGameCom* game) {
    _owner = owner;
    _game = game;
    _window = owner->GetElement("preparation_wnd", 0);
    for (std::int32_t i = 0; i < kEntries; ++i) {
        _entries[static_cast<std::size_t>(i)] = owner->GetElement("preparation_panel_00", i);
    }
    nameEntries();
    _window->PlayAnim("out");
    cursor = CListCursor{.pos = 0, .count = kEntries, .top = 0, .visible = kEntries, .wrap = false};
}

void CPreparationPanel::nameEntries() {
    for (std::int32_t i = 0; i < kEntries; ++i) {
        entry(i)->SetSlotString(::MenuText(0, "PREPARATION_TOP_PANEL", i), 0);
    }
}

void CPreparationPanel::showHelp() {
    OpenMenuHelp(::MenuText(0, "PREPARATION_TOP_HELP", 0), ::MenuText(0, "PREPARATION_TOP_KEYHELP", 0));
}

void CPreparationPanel::Open() {
    cursor.pos = 0;
    result = -1;
    nameEntries();
    showHelp();
    SetMenuTitle(kMenuTitle, kMenuTitlePriority);
    SortUiRoot();
    SetState(kOpening);
}

void CPreparationPanel::showEntries(bool shown) {
    for (std::int32_t i = 0; i < kEntries; ++i) {
        entry(i)->PlayAnim(i == current() ? "onLoop" : "offLoop");
        entry(i)->setRender(shown, true);
    }
}

void CPreparationPanel::SetState(std::int32_t next) {
    switch (next) {
    case kOpening:
        _window->PlayAnim("in");
        _window->setRender(true, true);
        showEntries(true);
        break;
    case kOpen:
        _window->PlayAnim("loop");
        break;
    case kClosing:
        _window->PlayAnim("out");
        _window->setRender(false, true);
        showEntries(false);
        CloseMenuHelp();
        CloseMenuTitle();
        break;
    default:
        break;
    }
    state = next;
}

void CPreparationPanel::Update() {
    switch (state) {
    case kOpening:
        if (_window->IsEndAnim()) {
            _window->PlayAnim("loop");
            state = kOpen;
        }
        break;
    case kOpen:
        showHelp();
        input();
        break;
    case kClosing:
        if (_window->IsEndAnim()) {
            state = kClosed;
        }
        break;
    default:
        break;
    }
}

void CPreparationPanel::input() {
    const CUiHitArea hits(kFirstArea, kFirstArea + kEntries - 1, kWheelArea);
    const Xellib::Pad pad(0);
    const bool decide = (pad.pressed & MenuInput::kDecide) != 0 || hits.IsClicked();
    const bool cancel =
        (pad.pressed & MenuInput::kCancel) != 0 || (MenuInput::Clicks() & MenuInput::kRightClick) != 0;
    const bool up = (pad.repeated & MenuInput::kUp) != 0 || hits.IsWheelUp();
    const bool down = (pad.repeated & MenuInput::kDown) != 0 || hits.IsWheelDown();
    if (decide) {
        result = current();
        SetState(kClosing);
        PlayMenuSe("sys_decision_2");
        return;
    }
    if (cancel) {
        result = kCancel;
        SetState(kClosing);
        PlayMenuSe("sys_cancel_1");
        return;
    }
    const std::int32_t before = current();
    if (up || down) {
        if ((up ? cursor.MovePrev() : cursor.MoveNext()) == 0) {
            return; // at an end: no wrap, no sound
        }
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        // Hovering the current entry plays its highlight again.
        const std::int32_t wanted = area - kFirstArea;
        for (std::int32_t step = 0; step < kEntries && current() != wanted; ++step) {
            if ((current() < wanted ? cursor.MoveNext() : cursor.MovePrev()) == 0) {
                break;
            }
        }
    } else {
        return;
    }
    entry(before)->PlayAnim("offLoop");
    entry(current())->PlayAnim("onLoop");
    PlayMenuSe("sys_cursor_1");
}
