/*
 * Builds the shared screen from scene elements, publishes it through a global pointer and runs its
 * ten widget frames in a fixed order. Init must come before GetInstance returns this object, and
 * Build hands the elements to the widgets. The wipe and the menu title are small state machines:
 * the open, set and close calls change the state and start animations, and the per-frame Update
 * moves on when an animation has ended. An exception from one widget's frame is caught and logged,
 * so the following widgets still run.
 */
#include "Ui/CommonUiCtrl.h"

#include "Common/GameText.h"
#include "Common/TextTag.h"
#include "Game/Context/GameCom.h"
#include "Menu/Quest/Quest.h"
#include "Pomlib/Audio/AppAudio.h"
#include "Ui/UiModelRequest.h"
#include "Ui/UiRoot.h"
#include "Ui/UiWidget.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Resource/DataPack.h"
#include "Xellib/Source/Resource/FileCatalog.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

using namespace UiWidget;

namespace {

CCommonUiCtrl* g_commonUiCtrl = nullptr;

constexpr std::int32_t kQuestSoundTrack = 6;
constexpr const char* kMenuTitleModels[] = {"Menutitle_ja", "Menutitle_en", "Menutitle_zh-TW",
                                            "Menutitle_zh-CN", "Menutitle_ko"};
// The three wipe tables are indexed by the variant, 0 or 1, and must stay in step.
constexpr const char* kWipeCover[] = {"in", "in1"};
constexpr const char* kWipeLoop[] = {"loop", "loop1"};
constexpr const char* kWipeUncover[] = {"out", "out1"};
// The widgets in the order the screen's frame runs them.
constexpr const char* kWidgetNames[] = {
    "dialog window", "cutscene overlay",   "loading screen", "tutorial viewer", "message panel",
    "menu title",    "quest-clear notice", "wipe",           "notice window",   "filters"};

// Raises the standard out_of_range type, which SetMenuTitle catches by name and runWidget through
// std::exception.
[[noreturn]] void missingKey() {
    throw std::out_of_range("invalid unordered_map<K, T> key");
}

} // namespace

CCommonUiCtrl::CCommonUiCtrl(CGameCom* owner) : CMenuCtrlBase(owner), gameCom(owner) {}

CCommonUiCtrl::~CCommonUiCtrl() {
    // The pointer is cleared only if it still names this object; a controller initialised later
    // stays published when an older one is destroyed. Release keeps the same rule.
    if (g_commonUiCtrl == this) {
        g_commonUiCtrl = nullptr;
    }
}

CCommonUiCtrl* CCommonUiCtrl::GetInstance() {
    return g_commonUiCtrl;
}

void CCommonUiCtrl::Init() {
    CMenuCtrlBase::Init();
    g_commonUiCtrl = this;
}

void CCommonUiCtrl::Release() {
    CMenuCtrlBase::Release();
    if (g_commonUiCtrl == this) {
        g_commonUiCtrl = nullptr;
    }
}

void CCommonUiCtrl::Build(UI_LAYER base) {
    CMenuCtrlBase::Build(base);
    CGameCom* game = GetOwner();

    CCommonWindow::Elements window;
    window.window = GetElement("ui_common_window", 0);
    // The "ui_common_button00" elements are shared out by index: 0 and 1 are yes and no, 2 is OK,
    // and 3 goes to the notice window below.
    window.okButton = GetElement("ui_common_button00", 2);
    window.yesNo = {GetElement("ui_common_button00", 0), GetElement("ui_common_button00", 1)};
    for (std::int32_t i = 0; i < 4; ++i) {
        window.selects[std::size_t(i)] = GetElement("ui_common_select00", i);
    }
    for (std::int32_t i = 0; i < 12; ++i) {
        window.thumbnails[std::size_t(i)] = GetElement("ui_common_thumbnail00", i);
    }
    for (std::int32_t i = 0; i < CCommonWindow::kRowCount; ++i) {
        window.rows[std::size_t(i)] = GetElement("ui_common_window_select_list00", i);
    }
    for (std::int32_t i = 0; i < CCommonWindow::kRowCount; ++i) {
        window.playMarks[std::size_t(i)] = GetElement("ui_common_playerButton00", i);
    }
    window.scrollFrame = GetElement("ui_common_scrollBar_frame", 0);
    window.scrollBar = GetElement("ui_common_scrollBar_bar", 0);
    window.tabStrip = GetElement("ui_common_window_tab", 0);
    window.tabButtons = {GetElement("ui_common_tabButton00", 0), GetElement("ui_common_tabButton00", 1)};
    // The same "filter_black" element 1 is also handed to the notice window and to the filter
    // pair, so a change made by one shows in the others.
    window.filter = GetElement("filter_black", 1);
    commonWindow.Setup(GetCatalog(), window);

    CScriptUi* demoFrame = GetElement("ui_common_demo_j", 0);
    CScriptUi* subtitles = GetElement("ui_common_demo", 0);
    CScriptUi* hints = GetElement("ui_common_demo_ctrl", 0);
    for (CScriptUi* element : {demoFrame, subtitles, hints}) {
        element->SetTopLayer(true);
    }
    demoOverlay.Setup(game, demoFrame, subtitles, hints);

    loadingScreen.Setup(game, this, GetCatalog());
    tutorialViewer.Setup(game, this);
    hicPanel.Setup(game, this);

    menuTitle.element = GetElement("mainMenu_menutitle", 0);
    menuTitle.game = game;
    menuTitle.catalog = GetCatalog();
    questClear.element = GetElement("pnl_questClear", 0);
    questClear.game = game;
    wipe.element = GetElement("wipe", 0);
    wipe.game = game;

    noticeWindow.Setup(GetElement("ui_infoWindow", 0), GetElement("ui_common_button00", 3),
                       GetElement("filter_black", 1), game);
    filters.Setup(GetElement("filter_black", 0), GetElement("filter_black", 1), game);
    savingIcon.element = GetElement("saving", 0);
    savingIcon.game = game;

    // Each name must exist as an element with index 0. The sort below comes after this loop so
    // that it works on the new priorities.
    const std::pair<const char*, std::int32_t> priorities[] = {
        {"tutorial", 206},  {"loading_base", 202}, {"loading_logo", 201},
        {"hic_panel", 208}, {"wipe", 207},         {"pnl_questClear", 205}};
    for (const auto& [name, priority] : priorities) {
        GetElement(name, 0)->SetPriority(priority);
    }
    SortUiRoot();
    // SetTitle only looks a pack up and raises if it is not loaded, so the packs of all five
    // languages are requested in advance.
    for (const char* model : kMenuTitleModels) {
        UiModelRequest::Load(GetCatalog(), model);
    }
}

template <typename Frame> void CCommonUiCtrl::runWidget(std::size_t widget, Frame&& frame) {
    // Adding a widget means raising kWidgetCount, adding its name and giving it a call in
    // UpdateScreen; a count that does not match the names stops the build.
    static_assert(std::size(kWidgetNames) == kWidgetCount);
    try {
        frame();
    } catch (const std::exception& error) {
        std::string& last = _widgetFailures.at(widget);
        // Only the last message is kept, and a frame that succeeds does not clear it. The same
        // failure returning later is therefore not logged again, while messages A, B, A give three
        // entries.
        if (last != error.what()) {
            last = error.what();
            Xellib::DebugLog::getInstance().printError(
                tsd::string(("screen \"" + GetScreenName() + "\", widget " + kWidgetNames[widget] + ": " +
                             error.what() + "; the other widgets go on")
                                .c_str()));
        }
    }
}

void CCommonUiCtrl::UpdateScreen(float dt) {
    runWidget(0, [&] { commonWindow.Update(); });
    runWidget(1, [&] { demoOverlay.Update(dt); });
    runWidget(2, [&] { loadingScreen.Update(dt); });
    runWidget(3, [&] { tutorialViewer.Update(); });
    runWidget(4, [&] { hicPanel.Update(dt); });
    runWidget(5, [&] { menuTitle.Update(); });
    // Runs after the loading screen's frame, so the notice sees the state of this frame and not of
    // the last.
    runWidget(6, [&] { questClear.Update(loadingScreen.state); });
    runWidget(7, [&] { wipe.Update(); });
    runWidget(8, [&] { noticeWindow.Update(); });
    runWidget(9, [&] {
        // A filter is taken off the screen only after its "out" has ended. The null test covers
        // filters that have not been set up.
        for (CScriptUi* filter : filters.elements) {
            if (filter != nullptr && filter->IsEndAnim() && filter->IsCurrentAnim("out")) {
                filter->setRender(false, true);
            }
        }
    });
}

void CCommonUiCtrl::SetMenuTitle(std::int32_t number, std::int32_t priority) {
    try {
        menuTitle.SetTitle(number);
    } catch (const std::out_of_range& error) {
        // Without its picture the title shows what it showed; the screen that asked goes on.
        Xellib::DebugLog::getInstance().printError(
            tsd::string(("menu title " + std::to_string(number) + " refused: " + error.what()).c_str()));
    }
    // The priority is applied even when the picture was refused, as the element may still show its
    // earlier title.
    if (menuTitle.element != nullptr) {
        menuTitle.element->SetPriority(priority);
    }
    SortUiRoot();
}

void CCommonUiCtrl::OpenWipe(bool firstVariant) {
    // A wipe that is covering or covered is left alone, including its variant. One that is
    // uncovering may be turned round and starts covering again.
    if (wipe.state != 0 && wipe.state != 3) {
        return;
    }
    wipe.state = 1;
    wipe.variant = firstVariant ? 0 : 1;
    Show(wipe.element);
    Play(wipe.element, kWipeCover[wipe.variant]);
}

// With an element, the looping animation counts as covered and state 2 alone does not. State 3
// counts at once, even when CloseWipe was called before the cover had finished.
bool CCommonUiCtrl::IsWipeSettled() const {
    // A screen that was never built has no wipe: it counts as covered once its (empty) cover ended.
    return (wipe.element == nullptr && wipe.state == 2) || IsCurrent(wipe.element, "loop") ||
           IsCurrent(wipe.element, "loop1") || wipe.state == 0 || wipe.state == 3;
}

void CCommonUiCtrl::CloseWipe() {
    if (wipe.state != 0) {
        // Only marks the wipe; its Update starts the uncovering animation.
        wipe.state = 3;
    }
}

void CCommonWipe::Update() {
    // Values other than 1 fall back to variant 0, which keeps the table index in range.
    const std::size_t v = variant == 1 ? 1 : 0;
    if (state == 1) {
        if (HasEnded(element, kWipeCover[v])) {
            state = 2;
        }
    } else if (state == 3) {
        // A wipe closed while still covering uncovers once it has covered.
        if (IsCurrent(element, kWipeLoop[v]) || HasEnded(element, kWipeCover[v])) {
            Play(element, kWipeUncover[v]);
        }
        // Besides a missing element and a finished "out", any animation other than covering or
        // uncovering ends the wipe, so it cannot stay in state 3 when something else has taken
        // over the element. A loop does not get here as such, because the step above has just
        // replaced it.
        if (element == nullptr || HasEnded(element, kWipeUncover[v]) ||
            !(element->IsCurrentAnim(kWipeCover[v]) || element->IsCurrentAnim(kWipeUncover[v]))) {
            state = 0;
            Hide(element);
        }
    }
}

const char* CMenuTitle::ModelName(std::int32_t language) {
    // The range test guards the five-entry table against an unexpected language index.
    return language >= 0 && language <= 4 ? kMenuTitleModels[language] : "menu_title";
}

void CMenuTitle::SetTitle(std::int32_t number) {
    if (number == title) {
        return;
    }
    title = number;
    if (number != -1 && element != nullptr) {
        const char* model = ModelName(CGameCom::GetTextLanguageIndex());
        const CFileCatalog::Entry* entry = catalog != nullptr ? catalog->Find(CHashWrap(model)) : nullptr;
        if (entry == nullptr || !entry->dataPackHandle.isLoaded()) {
            missingKey();
        }
        char name[32];
        // Title 7 looks for "menuTitle_07".
        std::snprintf(name, sizeof name, "menuTitle_%02d", number);
        const auto& textures = entry->GetDataPack().GetTextures();
        const auto found = textures.find(CHashWrap(name));
        if (found == textures.end()) {
            missingKey();
        }
        element->ChangeTexture("title", found->second, 0);
    }
    // Going back to 0 also cancels a close in progress: a title set while "out" plays is shown
    // instead of being hidden by Update. The lookups above raise before this point, so a missing
    // picture leaves state and animation untouched.
    state = 0;
    Play(element, "in");
    Show(element);
}

void CMenuTitle::Close() {
    if (state != 2 && title != -1) {
        state = 2;
        Play(element, "out");
    }
}

void CMenuTitle::Update() {
    if (state == -1 || title == -1) {
        return;
    }
    if (state == 2 && HasEnded(element, "out")) {
        Hide(element);
        state = -1;
        // Forgetting the number lets the same title be opened again; otherwise SetTitle would
        // return early for it.
        title = -1;
    }
}

void CSavingIcon::Show() {
    Play(element, "all");
    // The namespace is needed because the member named Show hides the free function here; Hide
    // below needs it for the same reason.
    UiWidget::Show(element);
}

void CSavingIcon::Hide() {
    UiWidget::Hide(element);
}

void CQuestClearNotice::Update(std::int32_t loadingState) {
    if (game == nullptr) {
        return;
    }
    const bool playing = IsCurrent(element, "oneshot") && !element->IsEndAnim();
    // Loading states -1 and 2 are the two that let the notice appear.
    const bool hidden = game->GetFlag("DispQuestClearUi") == 0 || game->GetFlag("DispActUiAll") == 0 ||
                        (loadingState != -1 && loadingState != 2) || shown == 0 ||
                        game->GetFlag("IsRealTimeDemo") != 0;
    if (element != nullptr) {
        // The playing test takes the notice off the screen once "oneshot" has ended. It was read
        // before a new announcement can start below, so that one is first rendered by the next
        // call.
        element->setRender(!hidden && playing, true);
    }
    CQuest* quest = CQuest::GetGlobal();
    if (quest != nullptr) {
        // The quest values are refreshed even while checking is off.
        quest->RefreshValues();
    }
    if (checking == 0 || quest == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < CQuest::kQuestCount; ++i) {
        char variable[24];
        std::snprintf(variable, sizeof variable, "QuestRank%02d", i);
        const std::int32_t rank = game->GetVar(variable);
        // The stored rank is the index of the next threshold, so only 0 to 2 are valid and 3 means
        // that all are reached. A quest at rank 1 whose value meets thresholds[1] is announced as
        // rank 2.
        if (rank < 0 || rank >= 3 || quest->GetValue(i) < quest->GetRecord(i).thresholds[rank]) {
            continue;
        }
        // Leaving before the rank is written keeps this quest pending, and it is found again once
        // the running notice has ended.
        if (IsCurrent(element, "oneshot") && !element->IsEndAnim()) {
            return;
        }
        const char* format = GetSystemText("QUEST_CLEAR", 0);
        const FormatArgument arguments[] = {i + 1, GetGameText(8, "QUEST_CLEAR_TEXT", i), rank + 1};
        FormatText(text, static_cast<int>(kTextSize), format, arguments, 3);
        AssignText(element, text, 0);
        Play(element, "oneshot");
        SoundManager::CreateAudioPlay("sys_quest_finish", kQuestSoundTrack);
        // Storing the new rank prevents a second announcement. A quest that passed two thresholds
        // at once moves up one rank per notice.
        game->SetVar(variable, rank + 1);
        quest->CheckCompleteAchievement();
        return;
    }
}
