/*
 * Runs the shared dialog and list window and the two-element window pairs, and computes the
 * sliding gauges. An Open call fills the state, starts the window's "in" animation and hides the
 * controls the mode does not use. Update then runs once a frame: it waits for "in" to end, passes
 * pad and mouse to the handler of the current mode, and copies cursor, scroll and tab into the row
 * arrays. The hooks installed by Setup read those arrays to decide what each element draws, so
 * Setup must come before any opening. An answer goes into result when it is given, while mode
 * becomes -1 after the "out" animation has ended.
 */
#include "Ui/CommonWindow.h"

#include "Common/GameText.h"
#include "Game/Context/GameCom.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <cmath>

using namespace UiWidget;

namespace {

constexpr std::uint32_t kNextTab = kR1;
constexpr std::uint32_t kPreviousTab = kL1;

// Area numbers are passed to the hit tests as they stand. YES and NO are tested together as one
// range, and the handler tells them apart by the number returned.
constexpr std::int32_t kOkArea = 235;
constexpr std::int32_t kYesArea = 233;
constexpr std::int32_t kNoArea = 234;
// The row areas must stay consecutive and match kRowCount: scrollOrHover subtracts the first from
// the hovered area, so 225 gives row 3.
constexpr std::int32_t kFirstRowArea = 222;
constexpr std::int32_t kLastRowArea = 227;
constexpr std::int32_t kListWheelArea = 238;
constexpr std::int32_t kScrollArea = 232;
// inputTabbedList tests the first to the last of these as one range. The middle one, 229, selects
// tab 1 and the two others select tab 0.
constexpr std::int32_t kTabAreas[] = {228, 229, 230};
constexpr std::int32_t kTabStripArea = 231;

constexpr const char* kOpenSound = "sys_window_open_1";
constexpr const char* kDecideSound = "sys_decision_2";
constexpr const char* kRefusedSound = "sys_ng_1";
constexpr const char* kCursorSound = "sys_cursor_1";

// Joints that hideRowParts switches off when a plain list opens. The row hook sets the same ones
// again according to selection and lock state.
constexpr const char* kRowParts[] = {"select_on_color", "select_arrow", "select_arrow_blood",
                                     "select_list_on",  "select_on",    "select_off",
                                     "select_lock"};
constexpr const char* kSelectedButtonJoints[] = {"button_base", "button_mask", "button_gra", "button_inner",
                                                 "button_pattern"};

// The right button stands in for the pad's cancel in all four input handlers.
bool rightClicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseRight) != 0;
}

// Bounds a caller's count to the fixed arrays before it serves as a loop limit or index: 70
// becomes 64 and -3 becomes 0.
std::int32_t clampCount(std::int32_t count) {
    return std::clamp(count, 0, CCommonWindow::kListCapacity);
}

// Destinations must hold kNameSize characters, as rowTexts, LIST_ENTRY::name and LIST_ITEM::name
// do.
void copyName(char* destination, const char* source) {
    CopyText(destination, CCommonWindow::kNameSize, source);
}

} // namespace

void CGauge::Set(float newCurrent, float newTarget, float newWait, float newSpeed) {
    current = newCurrent;
    speed = newSpeed;
    // Repeating a call with the same target lets a running wait go on, so a caller that sets the
    // gauge each frame does not restart the delay.
    if (newTarget != target) {
        wait = newWait;
    }
    target = newTarget;
}

void CGauge::Update(float dt) {
    wait -= dt;
    if (wait > 0.0f) {
        return;
    }
    // The frame in which the wait runs out moves by its whole dt: with 0.05 left and a dt of 0.1,
    // the slide covers 0.1 seconds.
    wait = 0.0f;
    if (current == target) {
        return;
    }
    // The step is cut off at the target, so current ends exactly equal to it and the equality test
    // above can stop the slide. At speed 2 and a dt of 0.1 the step is 0.2, and 0.9 on the way to
    // 1.0 becomes 1.0.
    const float step = speed * dt;
    if (current < target) {
        current = std::min(current + step, target);
    } else {
        current = std::max(current - step, target);
    }
}

void CDamageGauge::Update(float dt) {
    CGauge::Update(dt);
    // After a gain this is what brings front up, since SetValue moves just current and target.
    // After a loss front already equals the target, so nothing changes when the slide ends.
    if (current == target) {
        front = current;
    }
}

void CDamageGauge::SetValue(float value, float newWait, float newSpeed) {
    // A gain is measured against the trailing bar, not the front one. With current 80 and front
    // 50, a value of 60 is no gain here and is dropped by the next test, while 90 moves current
    // and target to 90.
    if (value > current) {
        current = value;
        speed = 1.0f;
        if (target != value) {
            wait = 0.0f;
        }
        target = value;
        return;
    }
    if (value >= front) {
        return;
    }
    // From a full 100, a value of 70 puts front and target at 70 and leaves current at 100 to
    // slide down after the wait. A further loss to 50 during the slide changes the target, so the
    // wait starts again from where current stands.
    front = value;
    if (const CActUiCtrl* hud = CActUiCtrl::GetInstance(); hud != nullptr && hud->gameCom != nullptr) {
        if (newWait == -1.0f) {
            newWait = hud->gameCom->GetVarFloat("DamageGaugeAnimeWait");
        }
        if (newSpeed == -1.0f) {
            newSpeed = hud->gameCom->GetVarFloat("DamageGaugeAnimeSpeed");
        }
    }
    if (target != value) {
        wait = newWait;
    }
    target = value;
    speed = newSpeed;
}

void UiWindowPair::Setup(CScriptUi* first, CScriptUi* second, CGameCom* game) {
    elements = {first, second};
    owner = game;
    Play(first, "out");
    Play(second, "out");
}

namespace {
// An element playing "out" does not count as shown, so it can be opened again before it has faded.
bool pairShown(const CScriptUi* element) {
    return IsCurrent(element, "loop") || IsCurrent(element, "in");
}
} // namespace

void OpenUiWindowPair(UiWindowPair& pair, std::int32_t priority, bool showLooping, std::int32_t which) {
    const char* animation = showLooping ? "loop" : "in";
    CScriptUi* chosen = nullptr;
    // A negative number matches neither branch, so nothing is chosen and just the sort below runs.
    if (which == 0 || which == 1) {
        CScriptUi* element = pair.elements[std::size_t(which)];
        if (!pairShown(element)) {
            chosen = element;
        }
    } else if (which >= 2) {
        for (CScriptUi* element : pair.elements) {
            if (!pairShown(element)) {
                chosen = element;
                break;
            }
        }
    }
    if (chosen != nullptr) {
        chosen->PlayAnim(animation);
        chosen->setRender(true, true);
        chosen->SetPriority(priority);
    }
    SortUiRoot();
}

void CloseUiWindowPair(UiWindowPair& pair) {
    // Opening with 2 or more takes the first free element, so going backwards closes the latest of
    // two such openings first. One call closes at most one element.
    for (auto element = pair.elements.rbegin(); element != pair.elements.rend(); ++element) {
        if (*element != nullptr && pairShown(*element)) {
            (*element)->PlayAnim("out");
            return;
        }
    }
}

// False while "out" plays, so rows, play marks and scroll parts, which test just this, vanish when
// closing starts. The dialog buttons test for "out" as well and fade instead.
bool CCommonWindow::IsSettled() const {
    return _elements.window != nullptr && _elements.window->IsCurrentAnim("in") &&
           _elements.window->IsEndAnim() && _elements.window->isRendered();
}

void CCommonWindow::Setup(CFileCatalog* catalog, const Elements& elements) {
    _catalog = catalog;
    _elements = elements;
    setHooks();
    AssignText(_elements.tabStrip, GetSystemText("L1_BTN", 0), 0);
    AssignText(_elements.tabStrip, GetSystemText("R1_BTN", 0), 1);
    closeOnDecide = 1;
}

// The lambdas capture this and read the members at the time they run. The object must therefore
// stay at its address for as long as the elements can call their hooks.
void CCommonWindow::setHooks() {
    // Elements may be missing: a null one simply gets no hook.
    const auto hook = [](CScriptUi* element, auto&& call) {
        if (element != nullptr) {
            element->SetHook(1, UiHook{std::forward<decltype(call)>(call), element});
        }
    };
    hook(_elements.window, [this](CUiBase& window, CUiBase*) {
        window.SetJointVisible("window_l", style == 0 ? 1 : 0);
        window.SetJointVisible("window_s", style == 1 ? 1 : 0);
        window.SetJointVisible("window_thumbnail", 0);
        // Text language index 1 shrinks slots 0 to 3 from 0.9 to 0.63. Slot 4 keeps its full size
        // in each language.
        const float language = CGameCom::GetTextLanguageIndex() == 1 ? 0.7f : 1.0f;
        for (std::int32_t slot = 0; slot < 4; ++slot) {
            SetTextScale(&window, slot, 0.9f * language);
        }
        SetTextScale(&window, 4, 1.0f);
    });
    // Builds the hook for one dialog button. shownMode is the mode in which it appears, and button
    // is its index in yesNoSelected, or -1 for OK, which has no selected state. Both are captured
    // by value because the returned hook outlives this call.
    const auto buttonHook = [this](std::int32_t shownMode, std::int32_t button) {
        return [this, shownMode, button](CUiBase& element, CUiBase*) {
            CScriptUi* window = _elements.window;
            const bool closing = IsCurrent(window, "out");
            const bool visible = mode == shownMode && IsRendered(window) && (IsSettled() || closing);
            element.setRender(visible, true);
            float alpha = 1.0f;
            // While closing, the button fades against the progress of the window's "out": a
            // progress of 0.4 gives an alpha of 0.6.
            if (closing && !window->IsEndAnim()) {
                alpha = 1.0f - window->GetAnimProgress();
            }
            for (std::int32_t joint = 0; joint < element.GetJointCount(); ++joint) {
                element.GetJointParam(joint)->Color.w = alpha;
            }
            // Texts are switched rather than faded: they stay until alpha falls to 0.5 and are
            // then dropped.
            element.SetDrawTexts(visible && (alpha == 1.0f || alpha > 0.5f));
            if (button >= 0) {
                const bool selected = yesNoSelected[std::size_t(button)] != 0;
                for (const char* joint : kSelectedButtonJoints) {
                    element.SetJointVisible(joint, selected ? 1 : 0);
                }
                element.SetJointVisible("button_off", selected ? 0 : 1);
            }
        };
    };
    hook(_elements.okButton, buttonHook(0, -1));
    for (std::size_t i = 0; i < _elements.yesNo.size(); ++i) {
        hook(_elements.yesNo[i], buttonHook(1, std::int32_t(i)));
    }
    // Turns rendering off again whenever the hook runs, so showing one of these elements from
    // elsewhere does not last.
    const auto neverShown = [](CUiBase& element, CUiBase*) { element.setRender(false, true); };
    for (CScriptUi* element : _elements.selects) {
        hook(element, neverShown);
    }
    for (CScriptUi* element : _elements.thumbnails) {
        hook(element, neverShown);
    }
    for (std::size_t i = 0; i < _elements.rows.size(); ++i) {
        hook(_elements.rows[i], [this, i](CUiBase& row, CUiBase*) {
            // The dialogs set both totals to 0, which keeps the rows hidden there without a test
            // of mode. A list of three entries shows rows 0 to 2.
            row.setRender(IsSettled() && std::int32_t(i) < total[std::size_t(tab)], true);
            const bool selected = rowSelected[i] != 0;
            const bool known = rowKnown[i] != 0;
            // Selection wins over the lock state: a selected locked row shows the highlight and no
            // lock joint. Exactly one of the last four joints is on: the selected look of the
            // mode, the plain look or the lock.
            row.SetJointVisible("select_on_color", selected);
            row.SetJointVisible("select_arrow", selected);
            row.SetJointVisible("select_arrow_blood", selected);
            row.SetJointVisible("select_list_on", selected && mode == 5);
            row.SetJointVisible("select_on", selected && mode != 5);
            row.SetJointVisible("select_off", !selected && known);
            row.SetJointVisible("select_lock", !selected && !known);
            row.SetDrawTexts(HasEnded(_elements.window, "in"));
            row.AssignText(nullptr, 0);
            row.AssignText(known ? rowTexts[i].data() : GetSystemText("UNKNOWN_LISTNAME", 0), 1);
        });
    }
    for (std::size_t i = 0; i < _elements.playMarks.size(); ++i) {
        hook(_elements.playMarks[i], [this, i](CUiBase& mark, CUiBase*) {
            mark.setRender(rowPlaying[i] != 0 && rowKnown[i] != 0 && mode == 5 &&
                               std::int32_t(i) < total[std::size_t(tab)] && IsSettled(),
                           true);
        });
    }
    for (std::size_t i = 0; i < _elements.tabButtons.size(); ++i) {
        hook(_elements.tabButtons[i], [this, i](CUiBase& button, CUiBase*) {
            button.SetJointVisible("tab_button_on", tabSelected[i] != 0 ? 1 : 0);
            button.SetJointVisible("tab_button_off", tabSelected[i] != 0 ? 0 : 1);
        });
    }
    hook(_elements.scrollFrame, [this](CUiBase& frame, CUiBase*) {
        const std::int32_t count = total[std::size_t(tab)];
        // Seven is one more than the six rows, so the scroll parts appear just when the list does
        // not fit.
        const bool visible = count >= 7 && mode != -1 && IsSettled();
        frame.setRender(visible, true);
        if (!visible) {
            return;
        }
        // Places the bar by the middle of the visible rows. With 20 items, 6 rows and top 7 this
        // is (3 + 7) / 20 = 0.5, halfway; the ends are 0.15 at top 0 and 0.85 at top 14, which
        // leaves room for half the bar's length.
        const float c = static_cast<float>(rows / 2 + top) / static_cast<float>(count);
        const Xellib::Matrix44 high = frame.getJointLocalMatrix(Xellib::hashName("j_bar_top"));
        const Xellib::Matrix44 low = frame.getJointLocalMatrix(Xellib::hashName("j_bar_bottom"));
        // Column 3 of each joint matrix holds its translation, so this blends linearly between the
        // two end joints.
        frame.SetJointPosition("j_bar", (1.0f - c) * high.m[0][3] + c * low.m[0][3],
                               (1.0f - c) * high.m[1][3] + c * low.m[1][3],
                               (1.0f - c) * high.m[2][3] + c * low.m[2][3], high.m[3][3]);
        frame.setLocalScale(Xellib::Vector4{0.4f, 0.4f, 0.4f, frame.getLocalScale().w});
    });
    hook(_elements.scrollBar, [this](CUiBase& bar, CUiBase*) {
        const std::int32_t count = total[std::size_t(tab)];
        if (count < 7) {
            bar.setRender(false, true);
            return;
        }
        bar.setRender(IsSettled(), true);
        if (rows < count) {
            Xellib::Vector4 scale = bar.getLocalScale();
            // The bar's length is the visible share of the list: 6 rows of 20 give 0.3.
            scale.y = static_cast<float>(rows) / static_cast<float>(count);
            bar.setLocalScale(scale);
        }
    });
}

void CCommonWindow::hideRowParts() {
    for (CScriptUi* row : _elements.rows) {
        for (const char* joint : kRowParts) {
            SetJointVisible(row, joint, false);
        }
    }
}

// Chooses by mode, so it has to run after the new mode is stored. It just hides; controls the mode
// does use are turned on by their hooks once the window has settled.
void CCommonWindow::hideUnused() {
    for (CScriptUi* element : _elements.selects) {
        Hide(element);
    }
    for (CScriptUi* element : _elements.thumbnails) {
        Hide(element);
    }
    for (CScriptUi* element : _elements.playMarks) {
        Hide(element);
    }
    if (mode != 0) {
        Hide(_elements.okButton);
    }
    if (mode != 1) {
        for (CScriptUi* button : _elements.yesNo) {
            Hide(button);
        }
    }
    if (mode != 4 && mode != 5) {
        for (CScriptUi* row : _elements.rows) {
            Hide(row);
        }
    }
    if (mode != 5) {
        Hide(_elements.tabStrip);
        for (CScriptUi* button : _elements.tabButtons) {
            Hide(button);
        }
    }
    if (mode != 4 && mode != 5) {
        Hide(_elements.scrollFrame);
        Hide(_elements.scrollBar);
    }
}

// Comes first in an opening, because hideUnused and the hooks depend on the mode set here.
// Clearing result drops the last answer, so an opener polling for non-zero does not take it for a
// new one.
void CCommonWindow::openCommon(std::int32_t newMode) {
    PlaySystemSound(kOpenSound);
    for (CScriptUi* select : _elements.selects) {
        if (select != nullptr && select->getParent() != nullptr) {
            select->getParent()->detachChild(select);
        }
    }
    mode = newMode;
    result = 0;
    _justOpened = 1;
}

void CCommonWindow::OpenOk(const char* message, std::uint8_t allowCancel) {
    openCommon(0);
    cancelAllowed = allowCancel;
    closeOnDecide = 1;
    style = 1;
    AssignText(_elements.window, message, 0);
    for (std::int32_t slot = 1; slot <= 4; ++slot) {
        AssignText(_elements.window, nullptr, slot);
    }
    // Empties both lists so that the row, play mark and scroll hooks draw nothing behind the
    // message, whichever tab was last in use.
    total = {0, 0};
    AssignText(_elements.okButton, GetSystemText("OK", 0), 0);
    Play(_elements.okButton, "push");
    rows = 0;
    cursor = 0;
    Play(_elements.window, "in");
    Show(_elements.window, false);
    hideUnused();
    Hide(_elements.scrollFrame);
    Hide(_elements.scrollBar);
}

void CCommonWindow::CloseOk() {
    close();
    // Gives the same result as the player's OK, but without the decide sound.
    result = 1;
}

void CCommonWindow::OpenYesNo(const char* question, bool yesFirst) {
    // Reuses the OK dialog for the window, texts and reset state. OpenOk leaves mode at 0 and its
    // button in use, so the mode must be changed after it and the OK button hidden at the end.
    OpenOk(question, 1);
    mode = 1;
    AssignText(_elements.yesNo[0], GetSystemText("YES", 0), 0);
    AssignText(_elements.yesNo[1], GetSystemText("NO", 0), 0);
    Play(_elements.yesNo[0], "push");
    Play(_elements.yesNo[1], "push");
    // Update marks a button as selected when its index is below rows, so 0 left over from OpenOk
    // would leave neither highlighted.
    rows = 2;
    cursor = yesFirst ? 0 : 1;
    for (std::int32_t i = 0; i < 2; ++i) {
        yesNoSelected[std::size_t(i)] = i == cursor ? 1 : 0;
    }
    Hide(_elements.okButton);
}

void CCommonWindow::OpenList(const char* caption, Names names, const std::uint8_t* enabled,
                             std::int32_t count) {
    count = clampCount(count);
    openCommon(4);
    cancelAllowed = 1;
    closeOnDecide = 1;
    style = 0;
    for (std::int32_t slot = 0; slot <= 4; ++slot) {
        AssignText(_elements.window, slot == 1 ? caption : nullptr, slot);
    }
    cursor = 0;
    top = 0;
    tab = 0;
    tabCount = 1;
    rows = std::min(count, kRowCount);
    total = {count, 0};
    // Goes through the full capacity, so entries past count become empty and disabled instead of
    // keeping those of an earlier list. Null names give empty texts, and a null enabled array
    // locks all entries.
    for (std::int32_t i = 0; i < kListCapacity; ++i) {
        LIST_ENTRY& entry = entries[std::size_t(i)];
        entry.enabled = i < count && enabled != nullptr ? enabled[i] : 0;
        copyName(entry.name, i < count && names != nullptr ? names[i] : "");
    }
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        copyName(rowTexts[std::size_t(i)].data(), entries[std::size_t(i)].name);
        rowKnown[std::size_t(i)] = entries[std::size_t(i)].enabled;
        if (i < rows) {
            AssignText(_elements.rows[std::size_t(i)], nullptr, 0);
            AssignText(_elements.rows[std::size_t(i)], rowTexts[std::size_t(i)].data(), 1);
        }
    }
    Play(_elements.window, "in");
    result = 0;
    // Rewrites the row buffers filled above, replacing the names of locked entries with the
    // placeholder text. It needs cursor, rows, top and tab to be set already.
    refreshRows();
    Show(_elements.window, false);
    Hide(_elements.scrollFrame);
    Hide(_elements.scrollBar);
    hideRowParts();
    Hide(_elements.okButton);
    hideUnused();
}

void CCommonWindow::OpenTabbedList(const char* caption, Names names0, Names names1,
                                   const std::uint8_t* enabled0, const std::uint8_t* enabled1,
                                   std::int32_t total0, std::int32_t total1, std::uint8_t decideCloses) {
    total0 = clampCount(total0);
    total1 = clampCount(total1);
    openCommon(5);
    cancelAllowed = 1;
    closeOnDecide = decideCloses;
    for (std::int32_t slot = 0; slot <= 4; ++slot) {
        AssignText(_elements.window, slot == 1 ? caption : nullptr, slot);
    }
    cursor = 0;
    top = 0;
    total = {total0, total1};
    rows = std::min(total0, kRowCount);
    const Names names[2] = {names0, names1};
    const std::uint8_t* enabled[2] = {enabled0, enabled1};
    // Both lists are rebuilt over the full capacity, so nothing of an earlier list remains past
    // the totals. The situation of -1 means that refreshTabbedRows marks no item as playing.
    for (std::int32_t list = 0; list < 2; ++list) {
        for (std::int32_t i = 0; i < kListCapacity; ++i) {
            LIST_ITEM& item = items[std::size_t(list)][std::size_t(i)];
            const bool used = i < total[std::size_t(list)];
            item = LIST_ITEM{};
            item.index = used ? i : 0;
            item.situation = -1;
            item.list = used ? list : 0;
            copyName(item.name, used && names[list] != nullptr ? names[list][i] : "");
            item.enabled = used && enabled[list] != nullptr ? enabled[list][i] : 0;
        }
    }
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        copyName(rowTexts[std::size_t(i)].data(), items[0][std::size_t(i)].name);
        rowKnown[std::size_t(i)] = items[0][std::size_t(i)].enabled;
    }
    tabCount = 2;
    for (std::int32_t i = 0; i < 2; ++i) {
        AssignText(_elements.tabButtons[std::size_t(i)], GetSystemText("BGMLISTTAB", i), 0);
    }
    Play(_elements.window, "in");
    result = 0;
    // Must precede the refresh, which picks the list to show by tab; the value left by an earlier
    // list could be 1.
    tab = 0;
    style = 0;
    refreshTabbedRows();
    Show(_elements.window, false);
    Show(_elements.tabStrip);
    Hide(_elements.scrollFrame);
    Hide(_elements.scrollBar);
    Hide(_elements.okButton);
    hideUnused();
}

void CCommonWindow::OpenTabbedListFixed(const char* caption, Names names0, Names names1,
                                        const std::uint8_t* enabled0, const std::uint8_t* enabled1,
                                        std::int32_t total1) {
    // The first list has a fixed 30 items, so names0 and enabled0, where not null, must each hold
    // at least 30.
    OpenTabbedList(caption, names0, names1, enabled0, enabled1, 30, total1, 1);
    rows = kRowCount;
}

void CCommonWindow::OpenBgmList(const LIST_ITEM (*source)[kListCapacity], std::int32_t total0,
                                std::int32_t total1) {
    // The null arrays make this a plain reset that sets totals, tabs and window state; the real
    // items follow.
    OpenTabbedList("", nullptr, nullptr, nullptr, nullptr, total0, total1, 1);
    for (std::size_t list = 0; list < 2; ++list) {
        // Copies 64 items per list whatever the totals are, so source must point to two full
        // arrays. Items past a total are stored but not shown.
        std::copy(source[list], source[list] + kListCapacity, items[list].begin());
    }
    // The refresh inside OpenTabbedList saw empty items, so the rows have to be filled again.
    refreshTabbedRows();
}

// Brings a list back with its entries, totals, tab and cancel setting as they were, and without
// the open sound. mode has to be set again because closing left it at -1.
void CCommonWindow::reopenList(std::int32_t position, std::int32_t listMode) {
    // Keeps top where possible: position 3 with top 2 gives cursor 1 and top 2. A position above
    // the view becomes its first row: position 1 with top 4 gives cursor 0 and top 1.
    if (position >= 0 && position < rows) {
        cursor =
            position < top ? 0 : std::clamp(position - top, 0, std::max(std::min(rows, kRowCount) - 1, 0));
        top = position - cursor;
    }
    if (!IsCurrent(_elements.window, "loop") && !IsCurrent(_elements.window, "in")) {
        Play(_elements.window, "in");
    }
    result = 0;
    mode = listMode;
    _justOpened = 1;
    if (listMode == 4) {
        refreshRows();
    } else {
        refreshTabbedRows();
    }
    Show(_elements.window, false);
    if (listMode == 4) {
        Hide(_elements.scrollFrame);
        Hide(_elements.scrollBar);
        hideRowParts();
    } else {
        Show(_elements.tabStrip);
    }
    Hide(_elements.okButton);
    hideUnused();
}

void CCommonWindow::SetListCursor(std::int32_t position) {
    reopenList(position, 4);
}

void CCommonWindow::SetTabbedListCursor(std::int32_t position) {
    reopenList(position, 5);
}

void CCommonWindow::Update() {
    if (mode == -1) {
        return;
    }
    CScriptUi* window = _elements.window;
    // Tested before any input, so a closing window takes no second answer. The filter fades out
    // along with it.
    if (IsCurrent(window, "out")) {
        if (!IsCurrent(_elements.filter, "out")) {
            Play(_elements.filter, "out");
        }
        if (window->IsEndAnim()) {
            window->ResetDisplay();
            Hide(window);
            Hide(_elements.filter);
            // Marks the window as closed for the opener, which can have seen result some frames
            // earlier.
            mode = -1;
        }
        return;
    }
    if (IsCurrent(window, "in")) {
        // Its "in" keeps the opening press from answering it.
        _justOpened = 0;
        if (!IsCurrent(_elements.filter, "in") && !IsCurrent(_elements.filter, "loop")) {
            Play(_elements.filter, "in");
        }
        Show(_elements.filter);
        // No input is read until "in" has ended. The window then stays on "in", so later frames
        // pass through here to the switch below.
        if (!window->IsEndAnim()) {
            return;
        }
    }
    // The press that opened the window does not answer it (a window without its element has no "in").
    if (_justOpened != 0) {
        _justOpened = 0;
        return;
    }
    switch (mode) {
    case 0:
        inputOk();
        break;
    case 1:
        inputYesNo();
        for (std::int32_t i = 0; i < 2; ++i) {
            yesNoSelected[std::size_t(i)] = i < rows && i == cursor ? 1 : 0;
        }
        break;
    case 4:
        inputList();
        // The hooks read the row arrays, not entries or cursor, so the arrays are updated after
        // the input of the same frame.
        refreshRows();
        break;
    case 5:
        inputTabbedList();
        refreshTabbedRows();
        break;
    default:
        break;
    }
}

void CCommonWindow::decide(std::int32_t answer) {
    close();
    result = answer;
    PlaySystemSound(kDecideSound);
}

void CCommonWindow::close() {
    Play(_elements.window, "out");
    // A window without its element has nothing to play out.
    if (_elements.window == nullptr) {
        mode = -1;
    }
}

void CCommonWindow::cancel() {
    if (cancelAllowed != 0) {
        // Read before close(), which sets mode to -1 at once when there is no window element.
        // Cancelling a question counts as NO, 2; other modes report -1.
        const std::int32_t answer = mode == 1 ? 2 : -1;
        close();
        result = answer;
        PlaySystemSound(kOpenSound);
    } else {
        PlaySystemSound(kRefusedSound);
    }
}

void CCommonWindow::inputOk() {
    const Xellib::Pad pad(0);
    if ((pad.pressed & kDecide) != 0 || CUiHitArea(kOkArea).IsClicked()) {
        decide(1);
    } else if ((pad.pressed & kCancel) != 0 || rightClicked()) {
        cancel();
    }
}

void CCommonWindow::inputYesNo() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kYesArea, kNoArea, 0);
    const std::int32_t moved = areas.GetMovedArea();
    // Hovering moves the cursor and takes up the frame. A click is judged by the cursor further
    // down, so it answers the button that the hover selected before it.
    if (moved == kYesArea && cursor != 0) {
        cursor = 0;
        PlaySystemSound(kCursorSound);
    } else if (moved == kNoArea && cursor != 1) {
        cursor = 1;
        PlaySystemSound(kCursorSound);
    } else if ((pad.repeated & (kLeft | kRight)) != 0) {
        // With two buttons, left and right do the same: 0 becomes 1 and 1 becomes 0.
        cursor = (cursor + 1) % 2;
        PlaySystemSound(kCursorSound);
    } else if ((pad.pressed & kDecide) != 0 || areas.IsClicked()) {
        decide(cursor == 0 ? 1 : 2);
    } else if ((pad.pressed & kCancel) != 0 || rightClicked()) {
        cancel();
    }
}

// May leave cursor or top one step out of range, so clampList has to follow. It returns true even
// at the end of a list, where the clamp undoes the step.
bool CCommonWindow::moveInList(bool up, bool down) {
    const Xellib::Pad pad(0);
    const std::int32_t count = total[std::size_t(tab)];
    if (up) {
        // Leaving the first row scrolls instead: cursor 0 with top 3 becomes -1 and 2, and
        // clampList brings the cursor back to 0.
        if (--cursor < 0) {
            --top;
        }
        return true;
    }
    if (down) {
        // With 6 rows, cursor 5 and top 3 become 6 and 4, and the clamp returns the cursor to 5,
        // one entry further on.
        if (++cursor >= rows) {
            ++top;
        }
        return true;
    }
    if ((pad.repeated & (kLeft | kRight)) != 0) {
        // Pages by six and stops at the last full page: with 20 items, top 10 goes to 16 and is
        // cut to 14. Left wins if both are held.
        top += (pad.repeated & kLeft) != 0 ? -kRowCount : kRowCount;
        top = std::clamp(top, 0, std::max(count - rows, 0));
        cursor = std::min(cursor, count - top);
        return true;
    }
    return false;
}

void CCommonWindow::scrollOrHover() {
    const std::int32_t count = total[std::size_t(tab)];
    bool dragged = false;
    if (count > rows && count > 0) {
        const CUiScrollArea bar(kScrollArea, static_cast<float>(rows) / static_cast<float>(count));
        if (bar.IsHeld()) {
            // Maps the bar's rate to the possible tops: 20 items and 6 rows leave 14 steps, so a
            // rate of 0.5 gives top 7.
            top =
                static_cast<std::int32_t>(std::round(static_cast<float>(count - rows) * bar.GetScrollRate()));
            cursor = std::min(cursor, count - top);
            dragged = true;
        }
    }
    // Hovering is skipped during a drag, so rows under the pointer do not take the cursor.
    if (!dragged) {
        const std::int32_t moved = CUiHitArea(kFirstRowArea, kLastRowArea, kListWheelArea).GetMovedArea();
        if (moved != 0) {
            // May point past a short list: area 226 gives row 4, which clampList cuts to 2 when
            // there are three rows.
            cursor = moved - kFirstRowArea;
        }
    }
}

// Brings the state back into range after input. The tab is settled before its total is read, and
// rows before the limit of top that depends on it. An empty list ends with rows, cursor and top at
// 0.
void CCommonWindow::clampList(std::int32_t before, std::int32_t tabBefore) {
    cursor = std::clamp(cursor, 0, std::max(rows - 1, 0));
    tab = std::clamp(tab, 0, std::max(tabCount - 1, 0));
    const std::int32_t count = total[std::size_t(tab)];
    rows = std::min(count, kRowCount);
    top = std::clamp(top, 0, std::max(count - rows, 0));
    if (tab != tabBefore) {
        PlaySystemSound(kCursorSound);
    }
    // Compared after clamping, so pushing against the end of a list makes no sound.
    if (top + cursor != before) {
        PlaySystemSound(kCursorSound);
    }
}

void CCommonWindow::inputList() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kFirstRowArea, kLastRowArea, kListWheelArea);
    const std::int32_t before = top + cursor;
    const bool up = (pad.repeated & kUp) != 0 || areas.IsWheelUp();
    const bool down = !up && ((pad.repeated & kDown) != 0 || areas.IsWheelDown());
    if (!moveInList(up, down)) {
        if ((pad.pressed & kDecide) != 0 || areas.IsClicked()) {
            // The clamp guards the array index. In an empty list this reads entry 0, which
            // OpenList left disabled, so the press is refused.
            if (entries[std::size_t(std::clamp(top + cursor, 0, kListCapacity - 1))].enabled != 0) {
                // Answers count from 1 because 0 means no answer yet: top 4 and cursor 3 give 8.
                decide(top + cursor + 1);
            } else {
                PlaySystemSound(kRefusedSound);
            }
        } else if ((pad.pressed & kCancel) != 0 || rightClicked()) {
            cancel();
        } else {
            scrollOrHover();
        }
    }
    // Passing the current tab as the earlier one keeps the tab sound out of a list without tabs.
    clampList(before, tab);
}

void CCommonWindow::inputTabbedList() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kFirstRowArea, kLastRowArea, kListWheelArea);
    const std::int32_t before = top + cursor;
    const std::int32_t tabBefore = tab;
    const CUiHitArea tabAreas(kTabAreas[0], kTabAreas[2], 0);
    if (const std::int32_t clicked = tabAreas.GetClickedArea(); clicked != 0) {
        const std::int32_t chosen = clicked == kTabAreas[1] ? 1 : 0;
        if (chosen != tab) {
            tab = chosen;
            cursor = 0;
            top = 0;
        }
    }
    // Ends the input for this frame, so a click on the strip cannot also decide a row.
    if (CUiHitArea(kTabStripArea).IsClicked()) {
        return;
    }
    const bool up = (pad.repeated & kUp) != 0 || areas.IsWheelUp();
    const bool down = !up && ((pad.repeated & kDown) != 0 || areas.IsWheelDown());
    if (!moveInList(up, down)) {
        if ((pad.repeated & (kPreviousTab | kNextTab)) != 0) {
            // tab may be -1 or 2 from here until clampList runs, so total must not be indexed by
            // it in between. Pressing past the first or last tab keeps the tab but still returns
            // to the top of its list.
            tab += (pad.repeated & kPreviousTab) != 0 ? -1 : 1;
            cursor = 0;
            top = 0;
        } else if ((pad.pressed & kDecide) != 0 || areas.IsClicked()) {
            const std::int32_t position = std::clamp(top + cursor, 0, kListCapacity - 1);
            if (items[std::size_t(std::clamp(tab, 0, 1))][std::size_t(position)].enabled != 0) {
                // Does not go through decide(), which closes the window. When closeOnDecide is 0
                // the window stays open and result keeps this value until another input replaces
                // it, the list is opened again or the opener clears it.
                result = top + cursor + 1;
                PlaySystemSound(kDecideSound);
                if (closeOnDecide != 0) {
                    close();
                }
            } else {
                PlaySystemSound(kRefusedSound);
            }
        } else if ((pad.pressed & kCancel) != 0 || rightClicked()) {
            cancel();
        } else if ((pad.pressed & kSquare) != 0) {
            // Reports the square button as -2, apart from -1 for cancel, and leaves the window
            // open without a sound.
            result = -2;
        } else {
            scrollOrHover();
        }
    }
    clampList(before, tabBefore);
}

void CCommonWindow::refreshSelection() {
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        rowSelected[std::size_t(i)] = i < rows && i == cursor ? 1 : 0;
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        tabSelected[std::size_t(i)] = i < tabCount && i == tab ? 1 : 0;
    }
}

void CCommonWindow::refreshRows() {
    refreshSelection();
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        // Rows past the end of a short list read the emptied entries, and the row hook hides them
        // by the total.
        const std::int32_t position = std::clamp(top + i, 0, kListCapacity - 1);
        const LIST_ENTRY& entry = entries[std::size_t(position)];
        rowKnown[std::size_t(i)] = entry.enabled;
        copyName(rowTexts[std::size_t(i)].data(),
                 entry.enabled != 0 ? entry.name : GetSystemText("UNKNOWN_LISTNAME", 0));
    }
}

void CCommonWindow::refreshTabbedRows() {
    refreshSelection();
    std::int32_t chosen = -1;
    // The first item of the first list speaks for both tabs: its situation selects the chosen BGM.
    // Without a situation or a sound system chosen stays -1 and nothing is marked.
    if (const std::int32_t situation = items[0][0].situation; situation >= 0) {
        if (const CSystemSound* sound = CSystemSound::GetGlobal()) {
            chosen = sound->GetChosenBgm(situation);
        }
    }
    const std::size_t list = std::size_t(std::clamp(tab, 0, 1));
    for (std::int32_t i = 0; i < kRowCount; ++i) {
        const std::int32_t n = top + i;
        if (n >= 0 && n < total[list]) {
            const LIST_ITEM& item = items[list][std::size_t(n)];
            copyName(rowTexts[std::size_t(i)].data(), item.name);
            rowKnown[std::size_t(i)] = item.enabled;
            // Compares the item's own index, not its place in the list, so the mark follows the
            // item while scrolling and works in both tabs.
            rowPlaying[std::size_t(i)] = chosen >= 0 && item.index == chosen ? 1 : 0;
        } else {
            // Rows past the total are cleared, so no name or mark remains from a longer tab or an
            // earlier scroll position.
            rowTexts[std::size_t(i)][0] = '\0';
            rowKnown[std::size_t(i)] = 0;
            rowPlaying[std::size_t(i)] = 0;
        }
    }
}
