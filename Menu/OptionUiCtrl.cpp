/*
 * Runs the options screen: the controller builds the elements and updates the menu, a state
 * machine in which states 0 to 3 are the pages and the others are dialogs, lists, the key page,
 * opening and closing. On a page, input changes the screen values and the whole table is written
 * through to the game in the same update, so a change takes effect before it is saved. The
 * snapshot, taken on opening and after a save, tells whether closing must ask and what to restore.
 * The hooks draw the rows from the same values, first item and cursor row. Setup has to succeed
 * before Open, and the screen state has to leave -1 before the menu is updated.
 */
#include "Menu/OptionUiCtrl.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/ScriptUi.h"
#include "Ui/UiHitArea.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Input/Pad.h"
#include "Xellib/Source/Input/WmMouse.h"
#include "Xellib/Source/System/DebugPrintf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// Bits tested in the pad's words. Moving the cursor and stepping a value use the repeated word;
// deciding, cancelling, resetting and changing page use the pressed one.
constexpr std::uint32_t kUp = 1u << 0;
constexpr std::uint32_t kRight = 1u << 1;
constexpr std::uint32_t kDown = 1u << 2;
constexpr std::uint32_t kLeft = 1u << 3;
constexpr std::uint32_t kCancel = 1u << 4;
constexpr std::uint32_t kReset = 1u << 5;
constexpr std::uint32_t kDecide = 1u << 7;
constexpr std::uint32_t kNextPage = 1u << 8;
constexpr std::uint32_t kPreviousPage = 1u << 9;

// Numbers of the mouse areas. From here to the gauges each is a base to which the row is added, so
// row 2's right arrow is 152. The bases are 6 apart: a seventh row would run into the next block.
constexpr std::int32_t kLeftArrowArea = 144;
constexpr std::int32_t kRightArrowArea = 150;
constexpr std::int32_t kFirstChoiceArea = 156;
constexpr std::int32_t kSecondChoiceArea = 162;
constexpr std::int32_t kRowArea = 168;
constexpr std::int32_t kGaugeArea = 174;
constexpr std::int32_t kPreviousArrowArea = 180;
constexpr std::int32_t kNextArrowArea = 181;
constexpr std::int32_t kFirstTabArea = 182;
constexpr std::int32_t kScrollBarArea = 186;
constexpr std::int32_t kWheelArea = 187;
constexpr float kScrollTrack = 556.0f;
constexpr float kGaugeLength = 398.0f;
constexpr std::int32_t kMenuTitle = 4;

struct PageInfo {
    std::int32_t first;
    std::int32_t count;
    std::int32_t previous;
    std::int32_t next;
};
// First item, item count, and the pages to the left and right, which wrap around. The ranges must
// agree with the page column of OptionItemTable, because IsRowShown tests that column while
// scrolling uses these numbers.
constexpr PageInfo kPages[4] = {{0, 5, 3, 1}, {5, 7, 0, 2}, {12, 12, 1, 3}, {24, 16, 2, 0}};

constexpr const char* kPanelNames[3] = {"option_panel_00", "option_panel_01", "option_panel_02"};
constexpr const char* kGaugeParts[] = {"option_bar_frame", "option_bar_red", "option_bar_eff",
                                       "option_arrow_L", "option_arrow_R"};

bool isPage(std::int32_t state) {
    return state >= 0 && state <= 3;
}

std::int32_t typeOf(std::int32_t item) {
    // -1 for an item outside the table matches no real type, so such an item can't be stepped or
    // open a list.
    return item >= 0 && item < kOptionItems ? OptionItemTable[static_cast<std::size_t>(item)].type : -1;
}

// The row kind an item is drawn on: 0 on/off, 1 gauge or list, 2 three choices.
std::int32_t kindOf(std::int32_t type) {
    return type == 0 ? 0 : type == 2 ? 2 : 1;
}

// The furthest a page can scroll, with its last item on the last row. A page that fits its rows
// stays at its own first item.
std::int32_t lastFirstItem(const PageInfo& page) {
    return page.first + std::max(0, page.count - COptionMenu::kRows);
}

std::int32_t lastRow(const PageInfo& page) {
    return std::min(page.count, COptionMenu::kRows) - 1;
}

// Must equal the upper bounds in ClampOptionValue, or a full gauge and the highest value would no
// longer meet.
std::int32_t gaugeMaximum(std::int32_t type) {
    return type == 3 ? 5 : 10;
}

const char* systemText(const char* name, std::int32_t subIndex) {
    return GetSystemText(name, subIndex);
}

CCommonWindow* commonWindow() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    return common != nullptr ? &common->commonWindow : nullptr;
}

// The common window's answer: 0 while pending; a cancel without a common screen.
std::int32_t windowAnswer() {
    const CCommonWindow* window = commonWindow();
    // The -1 lets the states that wait for an answer go back to the page instead of waiting
    // forever for a window that isn't there.
    return window != nullptr ? window->result : -1;
}

bool leftClicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseLeft) != 0;
}

bool rightClicked() {
    return (Xellib::WmMouse::getInstance()->state().pressed & Xellib::kMouseRight) != 0;
}

bool areaClicked(std::int32_t area) {
    return CUiHitArea(area).IsAreaClicked(area);
}

void loopAnim(CScriptUi& element, const char* name) {
    // The hooks call this on every draw, so the animation is started only when it changes, not
    // over and over.
    if (!element.IsCurrentAnim(name)) {
        element.PlayAnim(name);
    }
}

// The menu title shows the options' title just below the frame; its pictures are data.
void showMenuTitle(std::int32_t priority) {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    if (common == nullptr) {
        return;
    }
    try {
        common->SetMenuTitle(kMenuTitle, priority);
    } catch (const std::exception& error) {
        // A title that can't be shown is logged and the options go on without it.
        Xellib::DebugLog::getInstance().printError(
            tsd::string((std::string("options menu title not shown: ") + error.what()).c_str()));
    }
}

bool menuTitleClosed() {
    const CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    // A missing common screen or a title that was not shown counts as closed; otherwise the
    // closing state could wait without end.
    return common == nullptr || common->menuTitle.state == -1 || common->menuTitle.title == -1;
}

// The button glyphs of a text, cut to the buffer.
void expandGlyphs(char* destination, std::size_t size, const char* name) {
    char expanded[kButtonTagBufferSize] = {};
    ExpandButtonTags(expanded, systemText(name, 0));
    // Cuts a long text but still ends it with a null. The text goes through "%s" so that a percent
    // sign in it is not read as a format.
    std::snprintf(destination, size, "%s", expanded);
}

} // namespace

// ---- the controller ----

void COptionUiCtrl::Init() {
    CMenuScreen::Init();
    _catalog = nullptr;
    screenState = -1;
}

void COptionUiCtrl::Release() {
    // Only the global instance releases the base and the catalog.
    if (GetInstance() == this) {
        CMenuScreen::Release();
        _catalog = nullptr;
    }
    // The menu keeps plain pointers to elements, so it is emptied along with them.
    menu = COptionMenu{};
    screenState = -1;
    open = false;
}

void COptionUiCtrl::Setup() {
    // The elements must exist before Bind looks them up by name.
    Build(kPriority);
    DebugPrintf("CMenuCtrlBase::AfterLoad(false, static_cast<UI_LAYER>(LAYER_OPTION))\n");
    try {
        menu.Bind(_owner, _catalog, this);
    } catch (const std::exception&) {
        // Init clears the catalog, so it is put aside and restored, which leaves this screen ready
        // for another Setup.
        CFileCatalog* catalog = _catalog;
        CMenuScreen::Release();
        CMenuScreen::Init(); // still the options the task finds, unbuilt
        _catalog = catalog;
        // Bind may have stopped halfway, with some element pointers already set.
        menu = COptionMenu{};
        throw;
    }
    SortUiRoot();
    // The title models of all five text languages are requested here, since the language can
    // change while the screen is open.
    for (const char* model :
         {"Menutitle_ja", "Menutitle_en", "Menutitle_zh-TW", "Menutitle_zh-CN", "Menutitle_ko"}) {
        UiModelRequest::Load(_catalog, model);
    }
}

void COptionUiCtrl::UpdateScreen(float) {
    if (screenState == 0 && menu.state == COptionMenu::kClosed) {
        // Reports the closed menu to the owner. The state stays 1 until Close sets it to -1, and
        // the menu's Update does nothing in the meantime.
        screenState = 1;
    }
    if (screenState != -1) {
        menu.Update();
    }
}

void COptionUiCtrl::Open() {
    if (!IsBuilt()) {
        return;
    }
    shown = true;
    COptionMenu& m = menu;
    // The base is made visible by the first Update in this state, not here.
    m.state = COptionMenu::kOpening;
    m.cursorRow = 0;
    m.firstItem = 0;
    m.page = 0;
    m.pendingChoice = -1;
    m.base->PlayAnim("in");
    for (CScriptUi* icon : m.icons) {
        icon->PlayAnim("onLoop");
    }
    for (auto& kind : m.panels) {
        for (CScriptUi* row : kind) {
            row->PlayAnim("onLoop");
        }
    }
    m.arrowRight->PlayAnim("loop");
    m.arrowLeft->PlayAnim("loop");
    // Values and snapshot start equal, so closing straight away asks nothing.
    for (std::int32_t item = 0; item < kOptionValues; ++item) {
        const std::int32_t value = m.ReadItem(item);
        m.values[static_cast<std::size_t>(item)] = value;
        m.snapshot[static_cast<std::size_t>(item)] = value;
    }
    showMenuTitle(m.base->GetPriority() - 1);
    m.ShowHelp();
}

// Hides the screen at once, without the closing animation that CloseScreen plays.
void COptionUiCtrl::Close() {
    open = false;
    if (IsBuilt()) {
        screenState = -1;
        HideAll();
    }
}

// ---- the page state ----

void COptionMenu::Bind(CGameCom* context, CFileCatalog* resources, COptionUiCtrl* owner) {
    controller = owner;
    game = context;
    catalog = resources;
    keyConfig.Bind(owner, context, resources);
    base = owner->GetElement("option_base", 0);
    for (std::int32_t i = 0; i < 4; ++i) {
        icons[static_cast<std::size_t>(i)] = owner->GetElement("option_icon", i);
    }
    // Each row position has three elements, one per row kind; IsRowShown decides which of them is
    // drawn.
    for (std::size_t kind = 0; kind < panels.size(); ++kind) {
        for (std::int32_t row = 0; row < kRows; ++row) {
            panels[kind][static_cast<std::size_t>(row)] = owner->GetElement(kPanelNames[kind], row);
        }
    }
    arrowRight = owner->GetElement("option_arrow_r", 0);
    arrowLeft = owner->GetElement("option_arrow_l", 0);
    // Wraps a member function as an element hook. It captures this menu's address, so the menu
    // must stay where it is as long as the elements can call it; resetting it by assignment keeps
    // the address.
    auto hook = [this](void (COptionMenu::*draw)(CScriptUi&)) {
        return UiHook{
            [this, draw](CUiBase& element, CUiBase*) { (this->*draw)(static_cast<CScriptUi&>(element)); },
            nullptr};
    };
    base->SetHook(1, hook(&COptionMenu::DrawFrame));
    for (CScriptUi* icon : icons) {
        icon->SetHook(1, hook(&COptionMenu::DrawPageIcon));
    }
    for (CScriptUi* row : panels[0]) {
        row->SetHook(1, hook(&COptionMenu::DrawToggleRow));
    }
    for (CScriptUi* row : panels[1]) {
        row->SetHook(1, hook(&COptionMenu::DrawGaugeRow));
    }
    for (CScriptUi* row : panels[2]) {
        row->SetHook(1, hook(&COptionMenu::DrawChoiceRow));
    }
    for (std::int32_t i = 0; i < 4; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "option_icon_%02d", i);
        // The four icons are the same element, each with its own picture in place of the first:
        // icon 2 takes "option_icon_02".
        icons[static_cast<std::size_t>(i)]->ChangeTexture("option_icon_00",
                                                          FindPackImage(catalog, "option_icon", name), 0);
    }
    RefreshArrowTexts();
}

void COptionMenu::RefreshArrowTexts() {
    expandGlyphs(l1Text, sizeof l1Text, "L1_BTN");
    expandGlyphs(r1Text, sizeof r1Text, "R1_BTN");
    arrowLeft->SetSlotString(l1Text, 0);
    arrowRight->SetSlotString(r1Text, 0);
}

// Returns to the page a dialog was opened from. Whoever leaves a page has to store it in
// savedState first, as it is cleared here.
void COptionMenu::Back() {
    state = savedState;
    savedState = -1;
}

// Performs one step of the current state. A page handles its input first and then writes all
// values through; the dialog states write nothing until they are answered.
void COptionMenu::Update() {
    switch (state) {
    case 0:
        UpdateSoundPage();
        ApplyItem(-1);
        break;
    case 1:
        UpdateControlPage();
        ApplyItem(-1);
        break;
    case 2:
        UpdateSystemPage();
        ApplyItem(-1);
        break;
    case 3:
        UpdateDisplayPage();
        ApplyItem(-1);
        break;
    case kSaveQuestion:
        AnswerSave(windowAnswer());
        break;
    case kMessage:
        if (windowAnswer() != 0) {
            Back();
        }
        break;
    case kResetQuestion:
        AnswerReset(windowAnswer());
        break;
    case kCloseQuestion: {
        const std::int32_t answer = windowAnswer();
        if (answer == 1) {
            // The changes are already in force through the write-through, so discarding them means
            // writing the snapshot back, not just closing.
            values = snapshot;
            ApplyItem(-1);
            CloseScreen(false);
        } else if (answer != 0) {
            Back();
        }
        break;
    }
    case kKeyConfig:
        keyConfig.Update();
        if (keyConfig.state == -1) {
            if (keyConfig.IsChanged()) {
                // The page to return to is handed on, because the save question stores it again as
                // its own.
                OpenSaveDialog(savedState);
            } else {
                Back();
            }
            ShowHelp();
        }
        break;
    case kListOpening:
        // The list opens one update after the press that asked for it.
        OpenList();
        break;
    case kList: {
        // The choice is held here and not in the values, so that a window mode or size isn't
        // applied before the save question is answered with yes.
        pendingChoice = -1;
        const std::int32_t answer = windowAnswer();
        if (answer == -1) {
            Back();
        } else if (answer != 0) {
            // Not null here: without a window the answer is -1, which was handled above.
            const CCommonWindow* window = commonWindow();
            // Scroll position plus cursor gives the entry: top 4 and cursor 2 choose entry 6,
            // which is 1600 by 900 for the window size.
            pendingChoice = window->top + window->cursor;
            OpenSaveDialog(savedState);
        }
        break;
    }
    case kOpening:
        base->setRender(true, true);
        state = 0;
        break;
    case kClosing:
        // Waits for both the base's animation and the title, so neither is cut off.
        if (base->IsCurrentAnim("out") && base->IsEndAnim() && menuTitleClosed()) {
            state = kClosed;
            savedState = -1;
            base->setRender(false, true);
        }
        break;
    default:
        return;
    }
    RefreshArrowTexts();
}

// Answer 0 is still pending and 1 is yes. Any other answer drops the list choice and reloads the
// keys, but values changed on the page stay in force unsaved, so closing will still ask about
// them.
void COptionMenu::AnswerSave(std::int32_t answer) {
    if (answer == 0) {
        return;
    }
    if (answer != 1) {
        pendingChoice = -1;
        keyConfig.Load();
        Back();
        return;
    }
    const std::int32_t item = CurrentItem();
    if (pendingChoice != -1) {
        // The pages take no input while a list or question is open, so the cursor is still on the
        // item whose list was shown.
        values[static_cast<std::size_t>(item)] = pendingChoice;
        if (typeOf(item) == 8) {
            const auto& preset =
                GraphicsPresetTable[static_cast<std::size_t>(std::clamp(pendingChoice, 0, 2))];
            // Fills items 16 to 20 from the preset. Preset 1 (0, 0, 1, 0, 1) turns on shadow,
            // outline and anti-aliasing, turns anisotropic filtering off and picks 60 frames.
            std::copy(preset.begin(), preset.end(), values.begin() + 16);
        }
    }
    pendingChoice = -1;
    ApplyItem(-1);
    SaveSettingsFile();
    for (std::int32_t i = 0; i < kOptionValues; ++i) {
        // Taken from the store and not from the values, because RequestClose compares with
        // ReadItem too. Item 23 shows why: it reads 2 whichever preset was chosen.
        snapshot[static_cast<std::size_t>(i)] = ReadItem(i);
    }
    keyConfig.Commit();
    // savedState still holds the page, so the message returns there.
    state = kMessage;
    game->ApplyOptionSettings();
    game->RequestWriteSave();
    // The text language may just have changed, so the title and help are shown again.
    showMenuTitle(base->GetPriority() - 1);
    ShowHelp();
    if (CCommonWindow* window = commonWindow()) {
        window->OpenOk(systemText("OPTION_SAVE_DIALOG", 1));
    }
}

void COptionMenu::AnswerReset(std::int32_t answer) {
    if (answer == 0) {
        return;
    }
    if (answer != 1) {
        Back();
        return;
    }
    // The defaults go straight to the store. The values have to be read back from it below before
    // a page runs again, or its write-through would undo the reset.
    ResetItem(-1);
    CGameCom::SetDefaultKeyConfig(game);
    keyConfig.Load();
    ApplyFixedKeyBindings();
    for (std::int32_t i = 0; i < kOptionValues; ++i) {
        values[static_cast<std::size_t>(i)] = ReadItem(i);
    }
    state = kMessage;
    game->ApplyOptionSettings();
    game->RequestWriteSave();
    ShowHelp();
    if (CCommonWindow* window = commonWindow()) {
        window->OpenOk(systemText("OPTION_RESET_DIALOG", 1));
    }
}

// Fills the common window's list for the current item. An entry's position is the value it stores,
// so each count and order has to match the table behind it: three window modes, ten sizes, three
// presets, four voice and five text languages. An item without a list goes back to the page.
void COptionMenu::OpenList() {
    const char* list = nullptr;
    std::int32_t count = 0;
    switch (typeOf(CurrentItem())) {
    case 5:
        list = "WINDOW_MODE_LIST";
        count = 3;
        break;
    case 6:
        list = "WINDOW_SIZE_WH_LIST";
        count = 10;
        break;
    case 8:
        list = "BATCH_SET_LIST";
        count = 3;
        break;
    case 9:
        list = "VOICE_LANGUAGE_LIST";
        count = 4;
        break;
    case 10:
        list = "TEXT_LAMGUAGE_LIST";
        count = 5;
        break;
    default:
        Back();
        return;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        std::snprintf(_listNames[k], sizeof _listNames[k], "%s", systemText(list, k));
        _listEnabled[k] = 1;
    }
    if (CCommonWindow* window = commonWindow()) {
        window->OpenList(systemText("OPTION_ITEM", OptionTextNumber(CurrentItem())), _listNames, _listEnabled,
                         count);
        state = kList;
    } else {
        Back();
    }
}

// The argument is the page to return to. The state changes even without a common window; the next
// update then reads a cancel and goes back.
void COptionMenu::OpenSaveDialog(std::int32_t back) {
    savedState = back;
    state = kSaveQuestion;
    if (CCommonWindow* window = commonWindow()) {
        window->OpenYesNo(systemText("OPTION_SAVE_DIALOG", 0), true);
    }
}

void COptionMenu::OpenResetDialog(std::int32_t back) {
    savedState = back;
    state = kResetQuestion;
    if (CCommonWindow* window = commonWindow()) {
        window->OpenYesNo(systemText("OPTION_RESET_DIALOG", 0), true);
    }
}

// Compares the store with the snapshot. That works because the previous update has already written
// the page's values through. The first difference is enough to ask; with none the screen closes at
// once.
void COptionMenu::RequestClose(std::int32_t back) {
    for (std::int32_t i = 0; i < kOptionValues; ++i) {
        if (ReadItem(i) != snapshot[static_cast<std::size_t>(i)]) {
            savedState = back;
            state = kCloseQuestion;
            if (CCommonWindow* window = commonWindow()) {
                window->OpenYesNo(systemText("OPTION_CLOSE_DIALOG", 0), true);
            }
            return;
        }
    }
    CloseScreen(true);
}

void COptionMenu::CloseScreen(bool withSound) {
    // When it comes straight from a page, this keeps the page number, and the row hooks go on
    // drawing during the closing animation.
    savedState = state;
    state = kClosing;
    base->PlayAnim("out");
    if (withSound) {
        PlayMenuSe("sys_cancel_1");
    }
    if (CCommonUiCtrl* common = CCommonUiCtrl::GetInstance()) {
        common->menuTitle.Close();
        common->CloseHicPanel();
    }
}

// ---- the pages ----

void COptionMenu::ChangePage(std::int32_t number) {
    state = number;
    page = number;
    firstItem = kPages[number].first;
    cursorRow = 0;
    ShowHelp();
    PlayMenuSe("sys_cursor_1");
}

// Opens the key page for item 11 and a list for items 12 to 15 and 23; on any other item it asks
// to save.
void COptionMenu::Decide(bool clicked) {
    const std::int32_t item = CurrentItem();
    // A click outside the rows asks to save even on an item that opens something.
    const bool opens = !clicked || CUiHitArea(kRowArea, kRowArea + kRows - 1, 0).IsClicked();
    if (item == 11 && opens) {
        savedState = state;
        keyConfig.Open();
        state = kKeyConfig;
    } else if (((item >= 12 && item <= 15) || item == 23) && opens) {
        savedState = state;
        state = kListOpening;
    } else {
        OpenSaveDialog(state);
    }
}

// Handles one input per update: the chain below takes the first that applies, then the cursor and
// value are brought back into range and compared with those from before to choose sound, animation
// and help.
void COptionMenu::UpdatePage(std::int32_t number) {
    const PageInfo& info = kPages[number];
    const Xellib::Pad pad(0);
    const std::int32_t item = CurrentItem();
    const std::int32_t valueBefore = values[static_cast<std::size_t>(item)];
    const std::int32_t type = typeOf(item);
    // Only switches, choices and gauges change with left and right; items that open a list or the
    // key page do not.
    const bool stepped = type >= 0 && type <= 4;
    const CUiHitArea tabs(kFirstTabArea, kFirstTabArea + 3, 0);
    const CUiHitArea wheel(0, -1, kWheelArea);

    // 0 means no tab was clicked. A click on the current page's own tab is ignored here and falls
    // through to the rest.
    if (const std::int32_t tab = tabs.GetClickedArea(); tab != 0 && tab - kFirstTabArea != number) {
        ChangePage(tab - kFirstTabArea);
        // Leaves before the range checks at the end, which use the old page's limits.
        return;
    }
    if ((pad.pressed & kPreviousPage) != 0 || areaClicked(kPreviousArrowArea)) {
        arrowLeft->PlayAnim("on");
        ChangePage(info.previous);
        return;
    }
    if ((pad.pressed & kNextPage) != 0 || areaClicked(kNextArrowArea)) {
        arrowRight->PlayAnim("on");
        ChangePage(info.next);
        return;
    }
    std::int32_t& value = values[static_cast<std::size_t>(item)];
    if ((pad.pressed & kDecide) != 0) {
        Decide(leftClicked());
    } else if ((pad.pressed & kCancel) != 0 || rightClicked()) {
        RequestClose(state);
    } else if ((pad.pressed & kReset) != 0) {
        OpenResetDialog(state);
    } else if ((pad.repeated & kUp) != 0 || wheel.IsWheelUp()) {
        if (cursorRow > 0) {
            --cursorRow;
        } else {
            // At the top row the list scrolls instead. This may leave the page, as from item 5 to
            // 4 on page 1; the clamp below takes it back, and since the item is then unchanged
            // there is no sound.
            --firstItem;
        }
    } else if ((pad.repeated & kDown) != 0 || wheel.IsWheelDown()) {
        if (cursorRow < kRows - 1) {
            ++cursorRow;
        } else {
            ++firstItem;
        }
    } else if (stepped && ((pad.repeated & kRight) != 0 || areaClicked(kRightArrowArea + cursorRow) ||
                           (type == 0 && areaClicked(kSecondChoiceArea + cursorRow)))) {
        // May pass the maximum until the clamp below. Clicking the second choice when it is
        // already chosen gives 2, which is clamped back to 1 and so counts as no change.
        ++value;
    } else if (stepped && ((pad.repeated & kLeft) != 0 || areaClicked(kLeftArrowArea + cursorRow) ||
                           (type == 0 && areaClicked(kFirstChoiceArea + cursorRow)))) {
        --value;
    } else if (ClickGauge() || (number > 0 && DragScrollBar()) || HoverRow()) {
    } else if (leftClicked()) {
        // Reached only when no gauge, scroll bar or row movement has used this update.
        Decide(true);
    }

    // The limits apply to every way of moving, so the branches above need no checks of their own.
    // The first item goes before the row because both together give the current item.
    firstItem = std::clamp(firstItem, info.first, lastFirstItem(info));
    cursorRow = std::clamp(cursorRow, 0, lastRow(info));
    const std::int32_t current = CurrentItem();
    std::int32_t& now = values[static_cast<std::size_t>(current)];
    now = ClampOptionValue(current, now);
    // A new item takes precedence over a new value: dragging the gauge of another row moves the
    // cursor there without an arrow animation.
    if (current != item) {
        PlayMenuSe("sys_cursor_1");
        ShowHelp();
    } else if (now != valueBefore) {
        const std::int32_t kind = kindOf(type);
        panels[static_cast<std::size_t>(kind)][static_cast<std::size_t>(cursorRow)]->PlayAnim(
            now > valueBefore ? "right" : "left");
        PlayMenuSe("sys_cursor_1");
        ShowHelp();
    }
}

bool COptionMenu::ClickGauge() {
    const PageInfo& info = kPages[page];
    for (std::int32_t row = 0; row <= lastRow(info); ++row) {
        const std::int32_t item = firstItem + row;
        const std::int32_t type = typeOf(item);
        // Rows without a gauge are skipped, because list items share the same row kind.
        if (type != 1 && type != 3 && type != 4) {
            continue;
        }
        const CUiScrollArea gauge(kGaugeArea + row, 0.0f);
        if (gauge.IsHeld()) {
            cursorRow = row;
            // Rounds to the nearest step: halfway along a gauge of 5 is 2.5 and gives 3. The far
            // left gives 0, which UpdatePage raises to 1 for types 3 and 4.
            values[static_cast<std::size_t>(item)] = static_cast<std::int32_t>(
                std::lround(static_cast<float>(gaugeMaximum(type)) * gauge.GetCursorRateX()));
            return true;
        }
    }
    return false;
}

// Scrolls by the held bar, whose handle covers the visible share of the page. Needs a page with
// more items than rows, otherwise the range below is not positive.
bool COptionMenu::DragScrollBar() {
    const PageInfo& info = kPages[page];
    const CUiScrollArea bar(kScrollBarArea, static_cast<float>(kRows) / static_cast<float>(info.count));
    if (!bar.IsHeld()) {
        return false;
    }
    // Rate 0 shows the page's first item on top and rate 1 its last item on the bottom row. The
    // cursor keeps its row, so the current item changes with the scrolling.
    firstItem = info.first + static_cast<std::int32_t>(
                                 std::lround(static_cast<float>(info.count - kRows) * bar.GetScrollRate()));
    return true;
}

bool COptionMenu::HoverRow() {
    const PageInfo& info = kPages[page];
    const std::int32_t moved = CUiHitArea(kRowArea, kRowArea + lastRow(info), 0).GetMovedArea();
    // 0 means no row, which is unambiguous as the row areas start at 168.
    if (moved == 0) {
        return false;
    }
    cursorRow = moved - kRowArea;
    return true;
}

void COptionMenu::ShowHelp() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    if (common == nullptr) {
        return;
    }
    CHicPanel::TEXT text;
    // The help texts are numbered like the captions, so both go through OptionTextNumber.
    text.text0 = systemText("OPTION_HELP", OptionTextNumber(CurrentItem()));
    text.text1 = systemText("OPTION_KEYHELP", 0);
    common->hicPanel.Open(text);
}

// ---- the hooks ----

bool COptionMenu::IsRowShown(std::int32_t kind, std::int32_t row) const {
    const std::int32_t item = firstItem + row;
    // The page test hides rows past the end of a page: on page 0 a row 5 would hold item 5, which
    // belongs to page 1. The kind test leaves only one of the three elements of a row visible.
    return item >= 0 && item < kOptionItems && OptionItemTable[static_cast<std::size_t>(item)].page == page &&
           kindOf(typeOf(item)) == kind;
}

void COptionMenu::DrawFrame(CScriptUi& element) {
    if (!isPage(state) && !isPage(savedState) && state != kKeyConfig && state != kClosing) {
        return;
    }
    SetSlotStyle(element, 0, "PopFury36OutRed");
    element.SetSlotString(systemText("OPTION_MENUTITLE", page), 0);
    // During a dialog the frame keeps showing the page it came from; the key page counts as page
    // 1, where its item is.
    const std::int32_t shownPage = isPage(state) ? state : state == kKeyConfig ? 1 : savedState;
    if (!isPage(shownPage)) {
        return;
    }
    const PageInfo& info = kPages[shownPage];
    const bool scrolls = info.count > kRows;
    // The scroll bar's joints are shown only on pages that scroll, and the joint count bounds the
    // loop for an element with fewer.
    for (std::int32_t joint = 2; joint <= 5 && joint < element.GetJointCount(); ++joint) {
        element.SetJointVisibleIndex(joint, scrolls ? 1 : 0);
    }
    float top = 0.0f;
    float bottom = 0.0f;
    if (scrolls) {
        // Shares of the page above the view and down to its end. With item 28 first on page 3, top
        // is 4 / 16 = 0.25 and the bar moves 139 of 556 down; at the end of the list bottom is 1
        // and the size offset is 0.
        top = static_cast<float>(firstItem - info.first) / static_cast<float>(info.count);
        bottom = static_cast<float>(firstItem - info.first + kRows) / static_cast<float>(info.count);
    }
    element.OffsetJoint("j_scrollBar_move", 0.0f, -kScrollTrack * top, 0.0f);
    element.OffsetJoint("j_scrollBar_size", 0.0f, kScrollTrack * (1.0f - bottom), 0.0f);
}

namespace {

// Highlight and caption, common to the three row kinds.
void drawRowBase(CScriptUi& element, bool selected, std::int32_t item) {
    loopAnim(element, selected ? "onLoop" : "offLoop");
    element.SetSlotString(systemText("OPTION_ITEM", OptionTextNumber(item)), 0);
    // Text language index 1 gets smaller captions. The scale is set on every draw, so a change of
    // language shows without reopening.
    const float scale = CGameCom::GetTextLanguageIndex() == 1 ? 0.72f : 0.9f;
    auto& slot = element.GetFontInfo().GetSlot(0);
    slot.scale[0] = scale;
    slot.scale[1] = scale;
}

} // namespace

void COptionMenu::DrawToggleRow(CScriptUi& element) {
    if (!isPage(state) && !isPage(savedState)) {
        return;
    }
    const std::int32_t row = element.GetIndex();
    const bool shown = IsRowShown(0, row);
    // Set before leaving, so that a row which scrolling gave to another kind disappears.
    element.setRender(shown, true);
    if (!shown) {
        return;
    }
    const std::int32_t item = firstItem + row;
    drawRowBase(element, row == cursorRow, item);
    const char* choices = "ON";
    const char* second = "OFF";
    if (item == 5 || item == 6) {
        choices = second = "OPTION_CAMERA_SELECT";
    } else if (item == 10) {
        choices = second = "OPTION_LOCKON_SELECT";
    } else if (item == 20) {
        choices = second = "FPS_LIST";
    } else if (item == 22) {
        choices = second = "OPTION_BLOOD_SELECT";
    }
    // Compares the pointers, not the letters: they are equal when one text name was assigned to
    // both, and the two choices are then its entries 0 and 1. Otherwise they are entry 0 of "ON"
    // and of "OFF".
    const bool pair = choices == second;
    element.SetSlotString(systemText(choices, 0), 1);
    element.SetSlotString(systemText(second, pair ? 1 : 0), 2);
    // Value 0 is the first choice for every switch; ReadItem has already turned round the flags
    // stored the other way.
    const bool first = values[static_cast<std::size_t>(item)] == 0;
    SetSlotStyle(element, 1, first ? "PopFury36Red" : "PopFury36Gray");
    SetSlotStyle(element, 2, first ? "PopFury36Gray" : "PopFury36Red");
}

void COptionMenu::DrawGaugeRow(CScriptUi& element) {
    if (!isPage(state) && !isPage(savedState)) {
        return;
    }
    const std::int32_t row = element.GetIndex();
    const bool shown = IsRowShown(1, row);
    element.setRender(shown, true);
    if (!shown) {
        return;
    }
    const std::int32_t item = firstItem + row;
    drawRowBase(element, row == cursorRow, item);
    const std::int32_t type = typeOf(item);
    // List items and the key page item use this row kind too, but with the gauge parts hidden.
    const bool gauge = type == 1 || type == 3 || type == 4;
    for (const char* part : kGaugeParts) {
        element.SetJointVisible(part, gauge ? 1 : 0);
    }
    if (gauge) {
        const float fill = static_cast<float>(values[static_cast<std::size_t>(item)]) /
                           static_cast<float>(gaugeMaximum(type));
        // Pulls the end back by the empty share: value 3 of 5 is 0.6 full, so the end moves 0.4 *
        // 398 = 159.2 to the left.
        element.OffsetJoint("gauge_end", -kGaugeLength * (1.0f - fill), 0.0f, 0.0f);
    }
}

void COptionMenu::DrawChoiceRow(CScriptUi& element) {
    // While a dialog is open savedState still names the page, so the rows stay drawn behind it.
    if (!isPage(state) && !isPage(savedState)) {
        return;
    }
    const std::int32_t row = element.GetIndex();
    const bool shown = IsRowShown(2, row);
    element.setRender(shown, true);
    if (shown) {
        drawRowBase(element, row == cursorRow, firstItem + row);
    }
}

void COptionMenu::DrawPageIcon(CScriptUi& element) {
    if (!isPage(state) && !isPage(savedState)) {
        return;
    }
    // Compares with the page and not the state, so the icon stays lit during a dialog.
    loopAnim(element, element.GetIndex() == page ? "onLoop" : "offLoop");
}
