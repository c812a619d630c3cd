/*
 * Runs the story page of the game mode menu as a state machine that Update advances once per call.
 * Bind fetches the elements and wires the cursors, Open starts at state 0, and the item list (1)
 * leads to the difficulty list (2), the continue window (3 and 4) or the info window (7). The
 * paths that start a game meet in state 6, which waits for help and title to hide before
 * FinishChoice stores the result and closes the page. Cancelling the item list goes through state
 * 12 instead. The item cursor is shared by the whole program, while the other two cursors belong
 * to the menu.
 */
#include "Menu/StoryMenu.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonWindow.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/Singleton.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Hit area numbers run parallel to the items, so the item is the area minus 21: area 22 is item 1.
// Adding an item means widening this range, the cursor's upper bound and kItemTable together.
constexpr std::int32_t kFirstItemArea = 21;
constexpr std::int32_t kLastItemArea = 23;
// Four areas for five difficulties: 24 to 27 stand for difficulties 1 to 4, and entry 0 has no
// area because ShowDifficultyList keeps it hidden.
constexpr std::int32_t kFirstDropArea = 24;
constexpr std::int32_t kLastDropArea = 27;
constexpr std::int32_t kYesArea = 28;
constexpr std::int32_t kNoArea = 29;
constexpr std::int32_t kItemWheelArea = 30;
constexpr std::int32_t kDropWheelArea = 31;

// What each item leads to: the next state and the result it leaves with.
struct ItemRow {
    std::int32_t nextState;
    std::int32_t result;
};
// Indexed by the item cursor's value, so the row order must follow the item numbers: item 1 goes
// to state 3 and leaves with result 1.
constexpr ItemRow kItemTable[] = {{2, 0}, {3, 1}, {-1, 2}};

CValueCursor makeItemCursor() {
    CValueCursor cursor;
    cursor.upperBound = 2;
    cursor.boundMode = CValueCursor::kWrap;
    return cursor;
}

CValueCursor g_itemCursor = makeItemCursor();

// Puts a fresh cursor in place, which drops the owner and callback a menu had set as well as the
// position. A menu has to be constructed or bound again before cursor moves reach it.
void resetStoryMenuForTesting() {
    g_itemCursor = makeItemCursor();
}
const Xellib::SingletonResetRegistration g_resetStoryMenu(&resetStoryMenuForTesting);

// The common window's answer: 1 Yes or OK, 2 No or cancel, -1 closed otherwise, 0 while it waits.
// Without a common screen nothing is asked, so the answer is Yes.
std::int32_t commonAnswer() {
    const CCommonWindow* window = GetMenuCommonWindow();
    return window != nullptr ? window->result : 1;
}

} // namespace

// Hands out the shared cursor itself, not a copy. Writing its value moves the selection of the
// menu directly, without running onChange.
CValueCursor& StoryItemCursor() {
    return g_itemCursor;
}

// Takes over the shared item cursor at once. Until Bind installs the help callback, a change of
// item just plays the cursor sound.
CStoryMenu::CStoryMenu() {
    dropDownCursor.value = 1;
    dropDownCursor.upperBound = 4;
    dropDownCursor.boundMode = CValueCursor::kWrap;
    g_itemCursor.owner = this;
    g_itemCursor.onChange = [](std::int32_t, void*) { PlayMenuSe("sys_cursor_1"); };
}

CStoryMenu::~CStoryMenu() {
    ReleaseCallbacks();
}

// The callbacks hold a raw pointer to this menu, so they must be released before it goes away. The
// shared cursor is released just when this menu still owns it; a menu constructed later may have
// taken it over, and its callback has to stay.
void CStoryMenu::ReleaseCallbacks() {
    if (g_itemCursor.owner == this) {
        g_itemCursor.ReleaseCallback();
    }
    dropDownCursor.ReleaseCallback();
    yesNoCursor.ReleaseCallback();
}

// A negative StoryChapter means no story is saved; chapter 0 already counts as one. This decides
// whether continuing is enabled and whether a new game must reset progress first.
bool CStoryMenu::storySaved() const {
    return _game->GetVar("StoryChapter") >= 0;
}

// Out-of-range numbers are answered for the nearest end, so 5 is treated as 4 and -1 as 0.
bool CStoryMenu::IsDifficultySelectable(std::int32_t i) const {
    return IsChapterDifficultyOpen(*_game, std::clamp(i, 0, 4));
}

// Must run before Open has any visible effect, and the controller must not be null. The hooks and
// cursor callbacks installed here capture this object, so it has to stay at the same address while
// they can run.
void CStoryMenu::Bind(CGameCom* game, CMenuCtrlBase* controller) {
    _game = game;
    _controller = controller;
    g_itemCursor.value = 0;
    _root = controller->GetElement("ui_gamemode_storymode", 0);
    for (std::int32_t i = 0; i < 3; ++i) {
        _items[static_cast<std::size_t>(i)] = controller->GetElement("ui_gamemode_storymode_menu00", i);
    }
    _dropDown = controller->GetElement("ui_gamemode_dropdown", 0);
    for (std::int32_t i = 0; i < 5; ++i) {
        _dropDownItems[static_cast<std::size_t>(i)] = controller->GetElement("ui_gamemode_dropdown00", i);
    }
    _window = controller->GetElement("ui_gamemode_window", 0);
    for (std::int32_t i = 0; i < 2; ++i) {
        _buttons[static_cast<std::size_t>(i)] = controller->GetElement("ui_gamemode_window_button00", i);
    }

    // The page shows exactly while its root animates.
    const UiHook shownWithRoot{
        [this](CUiBase& element, CUiBase*) { element.setRender(_root->GetCurrentAnim() != 0, false); },
        nullptr};
    _root->SetHook(0, shownWithRoot);
    for (CScriptUi* item : _items) {
        item->SetHook(0, shownWithRoot);
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        _items[static_cast<std::size_t>(i)]->SetSlotString(MenuText("STORY_BUTTON", i), 0);
    }
    // One flag per item, in item order. Open works them out again, since progress may have changed
    // since the menu was bound.
    enabled = {true, storySaved(), IsOpenFlagSet(*game, "OpenChapter%02d", 0)};
    applyItemStyles();
    for (std::int32_t i = 0; i < 5; ++i) {
        CScriptUi* item = _dropDownItems[static_cast<std::size_t>(i)];
        SetSlotStyle(*item, 0, "StoryDiff");
        item->SetSlotString(
            IsChapterDifficultyOpen(*game, i) ? MenuText("DIFFICULT", i) : MenuText("LOCKED_ITEM", 0), 0);
    }
    const auto showHelp = [](std::int32_t, void* owner) { static_cast<CStoryMenu*>(owner)->ShowHelp(); };
    g_itemCursor.onChange = showHelp;
    g_itemCursor.owner = this;
    dropDownCursor.onChange = showHelp;
    dropDownCursor.owner = this;

    // Which chapter the continue entry starts from depends on the game mode; modes other than 1,
    // 2, 3 and 5 use stage 0. State 3 fills the entry again before the window shows it.
    const std::int32_t mode = game->gameMode;
    const std::int32_t stage = (mode == 1 || mode == 5)   ? game->currentChapter
                               : (mode == 2 || mode == 3) ? game->GetSelectingStageId()
                                                          : 0;
    continueEntry.Setup(*game, stage, game->difficulty);

    yesNoCursor.lowerBound = 0;
    yesNoCursor.upperBound = 1;
    yesNoCursor.value = 0;
    yesNoCursor.owner = this;
    // The sound is held back while the page is closed, so moving this cursor then stays silent.
    yesNoCursor.onChange = [](std::int32_t, void* owner) {
        if (static_cast<CStoryMenu*>(owner)->state != -1) {
            PlayMenuSe("sys_cursor_1");
        }
    };
    if (storySaved()) {
        g_itemCursor.value = kContinue;
    }
}

void CStoryMenu::applyItemStyles() {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        SetSlotStyle(*_items[i], 0, enabled[i] ? "MainMenu" : "MainMenuGray");
    }
}

// Result and state are reset even when the menu is unbound, but Update does nothing until Bind has
// run.
void CStoryMenu::Open() {
    result = kUndecided;
    state = 0;
    if (!IsBound()) {
        return;
    }
    if (!IsMenuInfoWindowClosed()) {
        CloseMenuInfoWindow();
    }
    SetMenuTitle(12, _root->GetPriority());
    SortUiRoot();
    enabled = {true, storySaved(), IsOpenFlagSet(*_game, "OpenChapter%02d", 0)};
    _root->PlayAnim("in");
    _window->setRender(false, true);
    _window->PlayAnim("out");
    CloseMenuFilters();
    applyItemStyles();
}

// Leaves the result untouched, which is why FinishChoice and state 12 set it before calling this:
// the owner can still read it afterwards. The continue window is not hidden here;
// UpdateContinueWindow does that before its path reaches state 6.
void CStoryMenu::Close() {
    state = -1;
    if (!IsBound()) {
        return;
    }
    for (CScriptUi* element : {_root, _items[0], _items[1], _items[2], _dropDown}) {
        element->setRender(false, true);
        element->ResetDisplay();
    }
    for (CScriptUi* item : _dropDownItems) {
        item->setRender(false, true);
        item->ResetDisplay();
    }
}

// Commits the choice to the game. The clamp protects the table lookup alone; the start kind
// receives the item as passed. Chapter select changes neither chapter nor difficulty here and just
// records its start kind and result.
void CStoryMenu::FinishChoice(CGameCom& game, std::int32_t item) {
    result = kItemTable[std::clamp(item, 0, 2)].result;
    if (item == kContinue) {
        game.ApplyChapterSelection();
    } else if (item == kNewGame) {
        game.SetStoryDifficulty(chosenDifficulty);
    }
    game.StoryStartKind() = item;
    Close();
}

// Advances one state per call. The input handlers change the state, and the new state is acted on
// in the next call.
void CStoryMenu::Update() {
    if (!IsBound() || state == -1) {
        return;
    }
    _root->setRender(true, false);
    for (CScriptUi* item : _items) {
        item->setRender(true, false);
    }
    switch (state) {
    case 0:
        // The state must change before ShowHelp, which picks its texts by state and would show
        // blank help in state 0.
        state = 1;
        ShowHelp();
        break;
    case 1:
        // Input waits until the opening animation has finished, so a press held over from the
        // previous page's last frames cannot choose an item too early.
        if (_root->IsCurrentAnim("in") && _root->IsEndAnim()) {
            HandleMenuInput();
        }
        break;
    case 2:
        HandleDifficultyInput();
        break;
    // Lasts a single update: it makes the selected stage the current chapter, fills the window for
    // it and starts the window at step 0 with Yes preselected and nothing confirmed.
    case 3: {
        const std::int32_t chapter = _game->GetSelectingStageId();
        _game->currentChapter = chapter;
        continueEntry.Setup(*_game, chapter, _game->GetVar("StoryDifficulty"));
        SetContinueTexts();
        try {
            _window->SetJointImage(
                "thumbnail_img00",
                FindPackImage(_controller->GetCatalog(), "thumbnail_icon", continueEntry.thumbnailName));
        } catch (const std::out_of_range& error) {
            // Without its picture the question is asked all the same.
            Xellib::DebugLog::getInstance().printError(
                tsd::string((std::string("story thumbnail refused: ") + error.what()).c_str()));
        }
        _window->PlayAnim("in");
        _window->setRender(true, true);
        state = 4;
        OpenMenuFilters(_window->GetPriority() + 1);
        windowStep = 0;
        yesNoCursor.value = 0;
        confirmed = false;
        break;
    }
    case 4:
        UpdateContinueWindow();
        break;
    // The close calls repeat each update until both help and title report hidden. The return then
    // skips the animation updates below, because FinishChoice has already closed the page.
    case 6:
        CloseMenuHelp();
        CloseMenuTitle();
        if (IsMenuHelpHidden() && IsMenuTitleHidden()) {
            FinishChoice(*_game, g_itemCursor.value);
            return;
        }
        break;
    case 7:
        if (IsMenuInfoWindowSettled()) {
            state = 6;
        }
        break;
    // State 8 asks with no saved story and state 9 with one. Yes goes straight to the start from
    // 8, but through the progress reset from 9. No or a plain close returns to the item list, and
    // 0 keeps waiting.
    case 8:
    case 9:
        if (const std::int32_t answer = commonAnswer(); answer == 1) {
            state = state == 8 ? 6 : 10;
        } else if (answer != 0) {
            state = 1;
        }
        break;
    // Progress is erased here, after the Yes and before the notice opens, so the reset happens
    // once. Without a common window the next update reads the answer as 1 and moves on.
    case 10:
        _game->ResetStoryProgress();
        state = 11;
        if (CCommonWindow* window = GetMenuCommonWindow()) {
            window->OpenOk(MenuText("STORY_START_DIALOG", 2));
        }
        break;
    case 11:
        // The reset is already done, so closing the notice counts the same as OK and the new game
        // starts.
        if (const std::int32_t answer = commonAnswer(); answer == -1 || answer == 1) {
            state = 6;
        }
        break;
    case 12:
        if (IsMenuInfoWindowSettled()) {
            result = kLeft;
            Close();
            return;
        }
        break;
    default:
        break;
    }
    UpdateItemAnims();
    UpdateDifficultyAnims();
}

// Movement is handled before the decision, so a direction and a decide in the same update choose
// the item just reached. Pointer movement comes last and is looked at just when nothing was
// decided or cancelled.
void CStoryMenu::HandleMenuInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstItemArea, kLastItemArea, kItemWheelArea);
    if ((pad.repeated & MenuPad::kUp) != 0 || hits.IsWheelUp()) {
        g_itemCursor.StepDown();
    } else if ((pad.repeated & MenuPad::kDown) != 0 || hits.IsWheelDown()) {
        g_itemCursor.StepUp();
    }
    if ((pad.pressed & MenuPad::kDecide) != 0 || hits.IsClicked()) {
        const std::int32_t item = g_itemCursor.value;
        // A disabled item can hold the cursor but refuses the decision with the error sound; the
        // state stays 1.
        if (!enabled[static_cast<std::size_t>(item)]) {
            PlayMenuSe("sys_ng_1");
            return;
        }
        PlayMenuSe("sys_decision_2");
        switch (item) {
        case kChapterSelect:
            CloseMenuHelp();
            OpenMenuInfoWindow(0);
            state = 7;
            break;
        case kNewGame:
            // The state has to be 2 before onChange is called by hand, since that callback is
            // ShowHelp and would otherwise show the item help instead of the difficulty help.
            state = kItemTable[kNewGame].nextState;
            dropDownCursor.value = 1;
            dropDownCursor.onChange(1, dropDownCursor.owner);
            chosenDifficulty = 1;
            ShowDifficultyList(true);
            break;
        default:
            state = kItemTable[kContinue].nextState;
            break;
        }
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        OpenMenuInfoWindow(1);
        state = 12;
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        const std::int32_t item = area - kFirstItemArea;
        if (item != g_itemCursor.value) {
            g_itemCursor.value = item;
            PlayMenuSe("sys_cursor_1");
        }
    }
}

// Keeps the cursor and chosenDifficulty equal; the latter is what FinishChoice gives the game.
// Writing the value directly does not notify, hence the explicit callback, which needs Bind to
// have set it.
void CStoryMenu::selectDifficulty(std::int32_t value) {
    dropDownCursor.value = value;
    dropDownCursor.onChange(value, dropDownCursor.owner);
    chosenDifficulty = value;
    PlayMenuSe("sys_cursor_1");
}

void CStoryMenu::HandleDifficultyInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kFirstDropArea, kLastDropArea, kDropWheelArea);
    std::int32_t direction = 0;
    if ((pad.repeated & MenuPad::kUp) != 0 || hits.IsWheelUp()) {
        dropDownCursor.StepDown();
        direction = -1;
    } else if ((pad.repeated & MenuPad::kDown) != 0 || hits.IsWheelDown()) {
        dropDownCursor.StepUp();
        direction = 1;
    }
    // The cursor has already stepped, so the search starts at the entry it landed on (i = 0) and
    // goes on in the same direction.
    if (direction != 0) {
        // The nearest selectable difficulty that way, wrapping; five candidates at most either way.
        const std::int32_t from = dropDownCursor.value;
        std::int32_t found = from;
        for (std::int32_t i = 0; i < 5; ++i) {
            // The added 5 keeps the remainder from going negative: from 1 moving up, the
            // candidates are 1, 0, then -1, which becomes 4. If none is selectable, the entry
            // landed on is kept.
            const std::int32_t candidate = ((from + direction * i) % 5 + 5) % 5;
            if (IsDifficultySelectable(candidate)) {
                found = candidate;
                break;
            }
        }
        selectDifficulty(found);
    }
    if ((pad.pressed & MenuPad::kDecide) != 0 || hits.IsClicked()) {
        if (CSystemSound* sound = CSystemSound::GetGlobal(); sound != nullptr && sound->IsReady()) {
            // Each difficulty has its own voice, numbered from 3: difficulty 2 plays voice 5.
            sound->PlayVoice(0, 3 + dropDownCursor.value, true, -1);
        }
        PlayMenuSe("sys_decision_2");
        CCommonWindow* window = GetMenuCommonWindow();
        // The state is set even when there is no common window; commonAnswer then gives Yes in the
        // next update, so neither path gets stuck.
        if (!storySaved()) {
            state = 8;
            if (window != nullptr) {
                window->OpenYesNo(MenuText("STORY_START_DIALOG", 0), true);
            }
        } else {
            state = 9;
            if (window != nullptr) {
                window->OpenYesNo(MenuText("STORY_START_DIALOG", 1), false);
            }
        }
        // The list closes before the question is answered, so a No leads back to the items rather
        // than to the difficulties.
        ShowDifficultyList(false);
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        ShowDifficultyList(false);
        state = 1;
    } else if (const std::int32_t area = hits.GetMovedArea(); area != 0) {
        // Area 24 gives difficulty 1 and area 27 gives 4. Locked entries ignore the pointer, and
        // resting on the current entry does not repeat the sound.
        const std::int32_t item = area - (kFirstDropArea - 1);
        if (IsDifficultySelectable(item) && item != dropDownCursor.value) {
            selectDifficulty(item);
        }
    }
}

// The texts depend on the state, so callers must set the state first. States other than 1 and 2
// blank both lines.
void CStoryMenu::ShowHelp() {
    if (state == 1) {
        OpenMenuHelp(MenuText("STORY_HELP_UNLOCK", g_itemCursor.value), MenuText("STORY_KEYHELP_TOP", 0));
    } else if (state == 2) {
        OpenMenuHelp(MenuText("DIFFICULT_HELP", dropDownCursor.value), MenuText("STORY_KEYHELP_DIFF", 0));
    } else {
        OpenMenuHelp("", "");
    }
}

void CStoryMenu::ShowDifficultyList(bool open) {
    if (open) {
        _root->attachChild(_dropDown);
        // The list hangs from the joint of the item under the cursor: item 0 uses j_dropdown00.
        // The formatted name is a temporary that lives until this call returns.
        _dropDown->setParentJoint(FormatVariableName("j_dropdown0%d", g_itemCursor.value).text);
        _dropDown->setRender(true, false);
        for (CScriptUi* item : _dropDownItems) {
            item->setRender(true, true);
        }
        _dropDownItems[0]->setRender(false, true);
        return;
    }
    // Undoes the attachment made on opening, so the hidden list no longer depends on the page
    // root.
    AttachToUiRoot(_dropDown);
    _dropDown->setRender(false, true);
    for (CScriptUi* item : _dropDownItems) {
        item->setRender(false, true);
    }
}

void CStoryMenu::UpdateItemAnims() {
    for (std::int32_t i = 0; i < 3; ++i) {
        PlayAnimUnlessCurrent(_items[static_cast<std::size_t>(i)], i == g_itemCursor.value ? "on" : "off");
    }
}

void CStoryMenu::UpdateDifficultyAnims() {
    for (std::int32_t i = 0; i < 5; ++i) {
        // The lock is tested first, so a locked entry looks locked even with the cursor on it.
        const char* animation = !IsDifficultySelectable(i)  ? "lock"
                                : i == dropDownCursor.value ? "on"
                                                            : "off";
        PlayAnimUnlessCurrent(_dropDownItems[static_cast<std::size_t>(i)], animation);
    }
}

void CStoryMenu::SetContinueTexts() {

    // The text is passed as an argument, so percent signs in it stay literal. A message longer
    // than the buffer is cut and still terminated.
    std::snprintf(_continueMessage.data(), _continueMessage.size(), "%s", MenuText("START_CONTINUE_MSG", 0));
    _window->SetSlotString(continueEntry.idText, 0);
    _window->SetSlotString(continueEntry.difficultyText, 1);
    _window->SetSlotString(continueEntry.titleText != nullptr ? continueEntry.titleText : "", 2);
    _window->SetSlotString(_continueMessage.data(), 3);
    _window->SetSlotString(continueEntry.infoText != nullptr ? continueEntry.infoText : "", 4);
}

// Steps through the window's life: 0 waits for it to come in, 1 takes input, 2 waits for the
// pushed button, 3 waits for it to leave.
void CStoryMenu::UpdateContinueWindow() {
    ShowSelectedButton(_buttons, yesNoCursor.value);
    switch (windowStep) {
    case 0:
        if (ShowButtonsOnceIn(_window, _buttons)) {
            windowStep = 1;
        }
        break;
    case 1:
        HandleContinueInput();
        break;
    case 2: {
        CloseMenuFilters();
        if (LeaveWindowAfterPush(_window, _buttons, yesNoCursor.value)) {
            windowStep = 3;
        }
        break;
    }
    case 3:
        CloseMenuFilters();
        if (_window->isRendered()) {
            // Window and buttons are hidden once the leaving animation ends. The state changes in
            // a later update, when the window is found hidden: to 6 when confirmed, otherwise back
            // to the items.
            if (IsAnimDone(_window)) {
                for (CScriptUi* element : {_window, _buttons[0], _buttons[1]}) {
                    element->setRender(false, true);
                    element->ResetDisplay();
                }
            }
        } else {
            state = confirmed ? 6 : 1;
        }
        break;
    default:
        break;
    }
}

void CStoryMenu::HandleContinueInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea hits(kYesArea, kNoArea, 0);
    // The pointer moves the cursor before the decision is read, so a click takes the button it
    // hits: with Yes selected, clicking area 29 steps to 1, pushes the second button and leaves
    // confirmed false. The value test keeps a resting pointer from stepping, and so sounding,
    // every update.
    if ((hits.IsAreaClicked(kYesArea) || hits.IsCursorIn(kYesArea)) && yesNoCursor.value != 0) {
        yesNoCursor.StepDown();
    } else if ((hits.IsAreaClicked(kNoArea) || hits.IsCursorIn(kNoArea)) && yesNoCursor.value != 1) {
        yesNoCursor.StepUp();
    }
    if ((pad.repeated & MenuPad::kLeft) != 0) {
        yesNoCursor.StepDown();
    } else if ((pad.repeated & MenuPad::kRight) != 0) {
        yesNoCursor.StepUp();
    }
    if ((pad.pressed & MenuPad::kDecide) != 0 || hits.IsClicked()) {
        _buttons[static_cast<std::size_t>(yesNoCursor.value)]->PlayAnim("push");
        PlayMenuSe("sys_decision_2");
        confirmed = yesNoCursor.value == 0;
        windowStep = 2;
    } else if ((pad.pressed & MenuPad::kCancel) != 0 || IsMenuRightClicked()) {
        PlayMenuSe("sys_cancel_1");
        // Cancelling pushes no button, so it starts the leaving animation itself and skips step 2.
        _window->PlayAnim("out");
        confirmed = false;
        windowStep = 3;
    }
}
