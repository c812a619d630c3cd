/*
 * Runs the pause menu: it opens the menu list, hands the chosen entry to a sub-screen, a question
 * or the free camera, and returns to the list when that ends. Init makes the object the one
 * GetInstance returns, and Setup builds the elements that opening and updating rely on.
 * UpdateScreen then runs either UpdateMenu or UpdateEquipMode, with state naming the active
 * screen. Options, quest and music belong to other controllers: OpenSmartphone calls borrow their
 * windows into the zoom layout, and the matching CloseSmartphone calls give them back. Restart and
 * retire are left as request flags once the menu has closed.
 */
#include "Menu/PauseUiCtrl.h"

#include "Game/GameCom.h"
#include "Menu/Music/MusicUiCtrl.h"
#include "Menu/OptionUiCtrl.h"
#include "Menu/Quest/QuestUiCtrl.h"
#include "Menu/ScreenUiCtrls.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/Action/TalkWinUi.h"
#include "Ui/CommonUiCtrl.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"

#include <array>
#include <exception>

namespace {

// The pause screen that last ran Init. Not owned here: Release and the destructor clear it only
// when it still points to themselves, so an older object going away does not unregister a newer
// one.
CPauseUiCtrl* g_instance = nullptr;

constexpr std::int32_t kFilterPriority = 1099;
// Used for the list's count, the size of the unlocked array and the count given to OpenList, so
// tutorialList must supply at least 15 titles and unlocked entries.
constexpr std::int32_t kTutorials = 15;
constexpr const char* kLanguagePacks[] = {"Pause_ja", "Pause_en", "Pause_zh-TW", "Pause_zh-CN", "Pause_ko"};
constexpr const char* kBindJoint = "j_smaphBind_bind";

struct Priority {
    const char* name;
    std::int32_t priority;
};
// Priorities that Setup writes to single elements; the menu icons get theirs in a separate loop
// because they share one name and differ by index. A name listed here must exist in the loaded
// screen, since the element is used without a null check.
constexpr Priority kPriorities[] = {{"freeCamera_logo", 203},    {"ui_pause_smaph", 301},
                                    {"ui_pause_comboList", 600}, {"ui_mainmenu_bg", 1094},
                                    {"ui_pause_pause", 1095},    {"ui_smaphZoom_layout", 1095}};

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

void refreshHud() {
    if (CActUiCtrl* hud = CActUiCtrl::GetInstance()) {
        hud->Refresh();
    }
}

// An element of another screen, null when that screen does not have it.
CUiBase* findElement(const CUiCtrlBase* screen, const char* name) {
    return screen != nullptr ? screen->FindElement(name, 0) : nullptr;
}

CUiBase* commonMenuTitle() {
    return findElement(CCommonUiCtrl::GetInstance(), "mainMenu_menutitle");
}

// A borrowed element back under the UI root.
void giveBack(CUiBase* element) {
    if (element == nullptr) {
        return;
    }
    if (element->isJointBound()) {
        element->setParentJoint("");
    }
    AttachToUiRoot(element);
}

} // namespace

CPauseUiCtrl::CPauseUiCtrl(CGameCom* owner) : CMenuCtrlBase(owner), tutorialList(owner) {}

CPauseUiCtrl::~CPauseUiCtrl() {
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

CPauseUiCtrl* CPauseUiCtrl::GetInstance() {
    return g_instance;
}

void CPauseUiCtrl::Init() {
    CMenuCtrlBase::Init();
    _catalog = nullptr;
    open = false;
    g_instance = this;
    savedVisibility.clear();
    state = kClosed;
    restartRequested = false;
    retireRequested = false;
    equipMode = false;
}

void CPauseUiCtrl::Release() {
    CMenuCtrlBase::Release();
    if (g_instance == this) {
        g_instance = nullptr;
    }
    _catalog = nullptr;
    equipMode = false;
}

// Requests the packs of all five languages along with the screen, whichever language is in use.
void CPauseUiCtrl::Load(CFileCatalog* catalog, const char* screen) {
    CMenuCtrlBase::Load(catalog, screen);
    for (const char* pack : kLanguagePacks) {
        UiModelRequest::Load(catalog, pack);
    }
}

void CPauseUiCtrl::Setup() {
    // Kept in a local because the failure path runs Release and Init, which both clear _catalog.
    CFileCatalog* catalog = _catalog;
    try {
        AfterLoad(true, kPriority);
        CScriptUi* frame = GetElement("ui_pause_smaph", 0);
        std::array<CScriptUi*, CPauseMenuList::kCells> icons{};
        for (std::int32_t i = 0; i < CPauseMenuList::kCells; ++i) {
            icons[std::size_t(i)] = GetElement("ui_pause_pause_icon00", i);
        }
        menuList.Setup(_owner, GetElement("ui_smaphZoom_layout", 0), GetElement("ui_pause_pause", 0), icons,
                       frame);
        status.Setup(_owner, catalog, this);
        freeCameraLogo.Init(GetElement("freeCamera_logo", 0), _owner, catalog);
        freeCameraLogo.state = 0;
        tutorialList = CTutorialList(_owner);
        std::array<CScriptUi*, CItemPage::kCells> cells{};
        for (std::int32_t i = 0; i < CItemPage::kCells; ++i) {
            cells[std::size_t(i)] = GetElement("item_cursor", i);
        }
        itemPage.Setup(_owner, GetElement("item_base", 0), cells, frame, catalog);
        background.Init(GetElement("ui_mainmenu_bg", 0), _owner);
        skillListPage.Setup(_owner, catalog, this);
        // Priorities are assigned before SortUiRoot below, so that one sort covers the table
        // entries and the icons.
        for (const Priority& p : kPriorities) {
            GetElement(p.name, 0)->SetPriority(p.priority);
        }
        for (CScriptUi* icon : icons) {
            icon->SetPriority(1094);
        }
        SortUiRoot();
        // The same animation that zoomOut plays, so the layout starts in its zoomed-out form
        // before the first zoomIn.
        GetElement("ui_smaphZoom_layout", 0)->PlayAnim("out_h");
    } catch (const std::exception&) {
        // Still the pause screen the tasks find, unbuilt: no pause menu opens.
        CPauseUiCtrl::Release();
        // Release has just cleared g_instance; Init registers this object again and resets its
        // state. The catalog is then restored and the exception passed on, so the caller still
        // learns that the build failed.
        CPauseUiCtrl::Init();
        _catalog = catalog;
        throw;
    }
}

void CPauseUiCtrl::HideAll() {
    for (auto& [key, element] : GetElements()) {
        element->setRender(false, false);
    }
}

void CPauseUiCtrl::SetAllActive(bool active) {
    _active = active;
    for (auto& [key, element] : GetElements()) {
        element->setActive(active);
    }
}

// Clears both request flags, so an answer from an earlier pause cannot carry over into this one.
// Does nothing on an unbuilt screen.
void CPauseUiCtrl::OpenPause() {
    if (!IsBuilt()) {
        return;
    }
    _menuScript.SetMenuOpenTrigger(true);
    open = true;
    menuList.Open();
    state = kMenu;
    restartRequested = false;
    retireRequested = false;
    equipMode = false;
    SortUiRoot();
}

// A second call returns at once because open is already false. The request flags are left alone:
// UpdateMenu sets them after this call, and the next OpenPause clears them.
void CPauseUiCtrl::Close() {
    if (!IsBuilt() || !open) {
        return;
    }
    open = false;
    equipMode = false;
    _menuScript.SetMenuOpenTrigger(false);
    CScriptUi* frame = menuList.GetFrame();
    frame->ResetDisplay();
    frame->setRender(false, true);
    menuList.SetState(CPauseMenuList::kClosed);
    closeFilters();
    status.Close();
    freeCameraLogo.state = 0;
    CScriptUi* logo = GetElement("freeCamera_logo", 0);
    logo->setRender(false, true);
    logo->ResetDisplay();
    HideAll();
    state = kClosed;
    closeFilters();
    closeFilters();
}

void CPauseUiCtrl::UpdateScreen(float dt) {
    if (!IsBuilt()) {
        return;
    }
    if (equipMode) {
        UpdateEquipMode(dt);
    } else {
        UpdateMenu(dt);
    }
}

void CPauseUiCtrl::backToMenu() {
    state = kMenu;
    menuList.Open();
}

// Turns the decided menu entry into a state and opens what belongs to it. Music, quest and options
// only set the state here; their windows are brought in by the OpenSmartphone methods. A value
// outside 1 to 11 changes nothing, so it can be called on each update in kMenu.
void CPauseUiCtrl::actOnEntry() {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    switch (menuList.decided) {
    case 1:
        status.OpenStatus(false);
        state = kStatus;
        break;
    case 2:
        status.OpenShop(false);
        state = kShop;
        break;
    case 3:
        skillListPage.Open(false);
        state = kSkillList;
        break;
    case 4:
        itemPage.Open();
        state = kItem;
        break;
    case 5:
        state = kMusic;
        break;
    case 6: {
        tutorialList.count = kTutorials;
        tutorialList.pollState = 0;
        tutorialList.result = 0;
        tutorialList.Fill();
        state = kTutorialList;
        if (common != nullptr) {
            // OpenList takes one byte per entry, so the unlocked marks are converted to 1 or 0
            // first.
            std::array<std::uint8_t, kTutorials> unlocked{};
            for (std::size_t i = 0; i < unlocked.size(); ++i) {
                unlocked[i] = tutorialList.unlocked[i] ? 1 : 0;
            }
            common->commonWindow.OpenList(MenuText(0, "TUTORIAL_SYS", 0),
                                          reinterpret_cast<CCommonWindow::Names>(tutorialList.title.data()),
                                          unlocked.data(), kTutorials);
        }
        break;
    }
    case 7:
        state = kQuest;
        break;
    case 8:
        if (_owner != nullptr) {
            // Only the flag is set. UpdateMenu tests it right after this method returns and starts
            // the free camera in the same update, which also lets the flag start it when set from
            // elsewhere.
            _owner->SetFlag("IsPauseFreeCamera", 1);
        }
        break;
    case 9:
        state = kOption;
        break;
    case 10:
    case 11:
        state = menuList.decided == 10 ? kRestart : kRetire;
        if (common != nullptr) {
            common->commonWindow.OpenYesNo(
                MenuText(0, menuList.decided == 10 ? "RESTART_SYS" : "RETIRE_SYS", 0), true);
        }
        break;
    default:
        break;
    }
}

void CPauseUiCtrl::startFreeCamera() {
    savedVisibility.clear();
    // One visibility entry is stored per key, in GetKeys order. UpdateMenu restores them by
    // position, so the set of elements must not change while the free camera runs.
    for (const UiElementKey& key : GetKeys()) {
        CScriptUi* element = GetElement(key.name.c_str(), key.index);
        savedVisibility.push_back(element->isRendered() ? 1 : 0);
        element->setRender(false, false);
    }
    state = kFreeCamera;
    freeCameraLogo.Show();
    closeFilters();
    refreshHud();
}

// Works in two passes. The first switch reacts to results and may change state; the second updates
// whatever screen state now names. A newly opened item page is therefore updated at once, while a
// result produced in the second pass is acted on in the next update.
void CPauseUiCtrl::UpdateMenu(float dt) {
    CCommonUiCtrl* common = CCommonUiCtrl::GetInstance();
    // 1 accepts the question, 2 or -1 returns to the menu, and 0 means still waiting. Without the
    // common UI it stays 0, so a question is not taken as answered.
    const std::int32_t answer = common != nullptr ? common->commonWindow.result : 0;
    switch (state) {
    case kMenu:
        actOnEntry();
        if (_owner != nullptr && _owner->GetFlag("IsPauseFreeCamera") != 0) {
            startFreeCamera();
        }
        break;
    case kShop:
    case kStatus:
        if (status.result != 0) {
            backToMenu();
        }
        break;
    case kTutorialList:
        if (tutorialList.result == -2) {
            backToMenu();
        } else if (tutorialList.result == 1 && common != nullptr && _owner != nullptr) {
            // The variable counts from 1 and the window from 0: with top 5 and cursor 2 the chosen
            // row is index 7 and the event is 8.
            _owner->SetVar("TutorialEvent", common->commonWindow.top + common->commonWindow.cursor + 1);
            tutorialList.pollState = -1;
        }
        break;
    case kRestart:
    case kRetire:
        if (answer == 1) {
            // Read before Close, which sets state to kClosed and would lose the difference between
            // restart and retire.
            const bool restart = state == kRestart;
            Close();
            closeFilters();
            closeFilters();
            if (CTalkWinUi* talk = CTalkWinUi::GetInstance()) {
                talk->Close();
            }
            (restart ? restartRequested : retireRequested) = true;
        } else if (answer == 2 || answer == -1) {
            backToMenu();
        }
        break;
    case kFreeCamera: {
        // Tested before the logo's Update, so a state of 1 reached during that Update clears the
        // flag one update later. Clearing the flag from elsewhere ends the free camera in the same
        // way.
        if (freeCameraLogo.state == 1 && _owner != nullptr) {
            _owner->SetFlag("IsPauseFreeCamera", 0);
        }
        freeCameraLogo.Update();
        if (_owner != nullptr && _owner->GetFlag("IsPauseFreeCamera") != 0) {
            break;
        }
        std::size_t i = 0;
        for (const UiElementKey& key : GetKeys()) {
            // Elements beyond the saved list keep their current visibility instead of reading past
            // its end.
            if (i < savedVisibility.size()) {
                GetElement(key.name.c_str(), key.index)->setRender(savedVisibility[i] != 0, false);
            }
            ++i;
        }
        state = kMenu;
        refreshHud();
        openFilters();
        menuList.Resume();
        // Leaves before the second switch, so the menu list gets its first Update after Resume in
        // the next update.
        return;
    }
    case kOptionClosing:
    case kQuestClosing:
    case kMusicClosing:
        // Keeps the closing state until the layout's zoom-out has ended; only then does kMenu
        // accept entries again.
        if (AnimEnded(*menuList.GetLayout(), "out_h")) {
            SortUiRoot();
            background.state = 1;
            state = kMenu;
        }
        break;
    case kItem:
        if (itemPage.result == -2 && itemPage.state == CItemPage::kClosed) {
            backToMenu();
        }
        break;
    case kSkillList:
        if (skillListPage.state == CSkillListPage::kClosed) {
            backToMenu();
        }
        break;
    default:
        break;
    }

    switch (state) {
    case kMenu:
        menuList.Update();
        break;
    case kShop:
    case kStatus:
        status.Update(dt);
        break;
    case kTutorialList:
        // Polls the window only while pollState is 0. A result of -1 becomes -2, which leads back
        // to the menu; another nonzero result becomes 1, which makes the next update store
        // TutorialEvent.
        if (tutorialList.pollState == 0 && common != nullptr) {
            const std::int32_t chosen = common->commonWindow.result;
            if (chosen == -1) {
                tutorialList.result = -2;
                tutorialList.pollState = -1;
            } else if (chosen != 0) {
                tutorialList.result = 1;
                tutorialList.pollState = 1;
            }
        }
        break;
    case kItem:
        itemPage.Update();
        refreshHud();
        break;
    case kSkillList:
        skillListPage.Update(dt);
        break;
    default:
        break;
    }

    background.UpdateHide();
    // Both must be closed: the menu list alone may be closed while the status or shop screen is
    // still in use.
    if (menuList.GetState() == CPauseMenuList::kClosed && status.state == CStatusScreen::kClosed) {
        open = false;
    }
}

// Updates the status, shop or skill list screen without the menu list. There is no way back to the
// menu from here: once both screens are closed, open turns false.
void CPauseUiCtrl::UpdateEquipMode(float dt) {
    if (state == kShop || state == kStatus) {
        status.Update(dt);
    } else if (state == kSkillList) {
        skillListPage.Update(dt);
    }
    background.UpdateHide();
    if (status.state == CStatusScreen::kClosed && skillListPage.state == CSkillListPage::kClosed) {
        open = false;
    }
}

// Moves another screen's element under the zoom layout and ties it to the bind joint, so that it
// follows the layout's animation. Each borrowed element has to go through giveBack later.
void CPauseUiCtrl::borrow(CUiBase* element) {
    if (element == nullptr) {
        return;
    }
    CScriptUi* layout = menuList.GetLayout();
    layout->attachChild(element);
    element->setParentJoint(kBindJoint);
}

// The window and the shared menu title are attached before RefreshPose and the animation, so they
// are part of the layout when the zoom starts. A null window is skipped and the zoom still plays.
void CPauseUiCtrl::zoomIn(std::int32_t zoomed, CUiBase* window) {
    state = zoomed;
    menuList.GetFrame()->PlayAnim("in_h");
    borrow(commonMenuTitle());
    borrow(window);
    CScriptUi* layout = menuList.GetLayout();
    layout->RefreshPose();
    layout->PlayAnim("in_h");
    background.Show();
    SortUiRoot();
}

void CPauseUiCtrl::OpenSmartphoneOption() {
    if (IsBuilt()) {
        zoomIn(kOption, findElement(COptionUiCtrl::GetInstance(), "option_base"));
    }
}

void CPauseUiCtrl::OpenSmartphoneQuest() {
    if (IsBuilt()) {
        zoomIn(kQuest, findElement(CQuestUiCtrl::GetInstance(), "quest_wnd"));
    }
}

// The instant form jumps to the end of the zoom and leaves state and the window's parent
// unchanged. Both forms then open the music screen itself, if it is built, with screenState set to
// 0 before Open.
void CPauseUiCtrl::OpenSmartphoneMusic(bool instant) {
    if (!IsBuilt()) {
        return;
    }
    CScriptUi* frame = menuList.GetFrame();
    CScriptUi* layout = menuList.GetLayout();
    if (instant) {
        for (CScriptUi* element : {frame, layout}) {
            element->PlayAnim("in_h");
            element->SkipAnimToEnd();
        }
    } else {
        state = kMusic;
        frame->PlayAnim("in_h");
        borrow(findElement(CMusicUiCtrl::GetInstance(), "wnd_music"));
        layout->RefreshPose();
        layout->PlayAnim("in_h");
        SortUiRoot();
    }
    background.Show();
    if (CMusicUiCtrl* music = CMusicUiCtrl::GetInstance(); music != nullptr && music->IsBuilt()) {
        music->screenState = 0;
        music->Open();
    }
}

// Gives the window and title back at once, while the zoom-out is still playing. UpdateMenu waits
// in the closing state for the end of that animation.
void CPauseUiCtrl::zoomOut(std::int32_t closing, CUiBase* window) {
    state = closing;
    menuList.Resume();
    menuList.GetFrame()->PlayAnim("out_h");
    menuList.GetLayout()->PlayAnim("out_h");
    giveBack(window);
    giveBack(commonMenuTitle());
}

void CPauseUiCtrl::CloseSmartphoneOption() {
    if (IsBuilt()) {
        zoomOut(kOptionClosing, findElement(COptionUiCtrl::GetInstance(), "option_base"));
    }
}

void CPauseUiCtrl::CloseSmartphoneQuest() {
    if (IsBuilt()) {
        zoomOut(kQuestClosing, findElement(CQuestUiCtrl::GetInstance(), "quest_wnd"));
    }
}

void CPauseUiCtrl::CloseSmartphoneMusic(bool instant) {
    if (!IsBuilt()) {
        return;
    }
    CScriptUi* frame = menuList.GetFrame();
    CScriptUi* layout = menuList.GetLayout();
    if (instant) {
        for (CScriptUi* element : {frame, layout}) {
            element->PlayAnim("out_h");
            element->SkipAnimToEnd();
        }
        // Pairs with the instant opening, which borrowed nothing and set no state, so there is
        // nothing to give back and no closing state to wait in.
        return;
    }
    // The music screen is released right after: its window must not stay in the zoom layout.
    zoomOut(kMusicClosing, findElement(CMusicUiCtrl::GetInstance(), "wnd_music"));
}
