#include "Menu/Gallery/GalleryMenu.h"

#include "Common/GameText.h"
#include "Common/SystemSound.h"
#include "Game/Context/GameCom.h"
#include "Game/Context/VariableName.h"
#include "Game/Unlock/UnlockTable.h"
#include "Menu/MenuCommon.h"
#include "Menu/MenuPieces.h"
#include "Ui/CommonWindow.h"
#include "Ui/ScriptUi.h"
#include "Ui/TutorialViewer.h"
#include "Ui/UiCtrlBase.h"
#include "Ui/UiHitArea.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Input/Pad.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using namespace MenuPad;

constexpr std::int32_t kMenuTitle = 9;
constexpr std::int32_t kMenuTitlePriority = 1069;
constexpr std::int32_t kFirstPanelArea = 136;
constexpr std::int32_t kLastPanelArea = 140;
constexpr std::int32_t kPreviousArea = 141;
constexpr std::int32_t kNextArea = 142;
constexpr std::int32_t kWheelArea = 143;
constexpr const char* kGalleryBgm = "bgm_10";

constexpr std::int32_t kProfileCount = 20;
constexpr std::int32_t kBgmCount = 52;
constexpr std::int32_t kTutorialCount = 15;
constexpr std::int32_t kTipCount = 31;

// The entries each page's "new" mark looks at.
constexpr std::int32_t kPageCounts[CGalleryMenu::kPageCount] = {kProfileCount, CGalleryMenu::kIllustFirstTab,
                                                                kBgmCount, 14, kTipCount};
constexpr const char* kOpenPatterns[CGalleryMenu::kPageCount] = {"OpenProfile%02d", "OpenIllust%02d",
                                                                 "OpenBGM%02d", "OpenTutorial%02d", nullptr};

template <std::size_t N> void copyName(char (&out)[N], const char* text) {
    std::snprintf(out, N, "%s", text != nullptr ? text : "");
}
template <std::size_t N> void copyName(std::array<char, N>& out, const char* text) {
    std::snprintf(out.data(), N, "%s", text != nullptr ? text : "");
}

const char* unknownName() {
    return MenuText(0, "UNKNOWN_LISTNAME", 0);
}

const char* listCaption(std::int32_t page) {
    return MenuText(0, "GALLARY_LISTTITLE", page);
}

} // namespace

void CGalleryMenu::Setup(CGameCom* game, CUiCtrlBase& screen, CFileCatalog* catalog) {
    _game = game;
    textViewer.Setup(game, screen, catalog);
    illustViewer.Setup(game, screen, catalog);
    _background = screen.GetElement("bg_gallery", 0);
    for (std::int32_t i = 0; i < kPageCount; ++i) {
        _panels[std::size_t(i)] = screen.GetElement("pnl_gallery", i);
    }
    fillPanelTexts();
    for (CScriptUi* panel : _panels) {
        panel->SetHook(0, ElementHook([this](CScriptUi& element) { OnPanelFrame(element); }));
    }
}

void CGalleryMenu::Release() {
    state = kClosed;
    textViewer.state = -1;
    illustViewer.state = -1;
    _background = nullptr;
    _panels = {};
}

void CGalleryMenu::fillPanelTexts() {
    for (std::int32_t i = 0; i < kPageCount; ++i) {
        copyName(panelTexts[std::size_t(i)], MenuText(0, "GALLARY_PANEL", i));
    }
}

bool CGalleryMenu::isEntryOpen(std::int32_t page, std::int32_t entry) const {
    const char* pattern = kOpenPatterns[page];
    return pattern == nullptr || IsOpenFlagSet(*_game, pattern, entry);
}

void CGalleryMenu::playBgm(const char* name) {
    if (CSystemSound* sound = CSystemSound::GetGlobal()) {
        sound->PlayBgm(name);
    }
}

void CGalleryMenu::Open() {
    if (_background == nullptr) {
        return; // never set up: nothing to show
    }
    SetMenuTitle(kMenuTitle, kMenuTitlePriority);
    state = kOpening;
    for (std::int32_t page = 0; page < kPageCount; ++page) {
        std::uint8_t mark = 0;
        for (std::int32_t i = 0; i < kPageCounts[page] && mark == 0; ++i) {
            mark = isEntryOpen(page, i) && !IsGalleryLooked(*_game, page, i) ? 1 : 0;
        }
        newMark[std::size_t(page)] = mark;
    }
    fillPanelTexts();
    pageCursor = 0;
    listIndex = 0;
    _background->setRender(true, true);
    _background->PlayAnim("in");
    for (std::int32_t page = 0; page < kPageCount; ++page) {
        selected[std::size_t(page)] = page == pageCursor ? 1 : 0;
    }
    copyName(bgmName, kGalleryBgm);
    if (const CSystemSound* sound = CSystemSound::GetGlobal();
        sound != nullptr && std::strcmp(sound->GetCurrentBgmName(), bgmName.data()) != 0) {
        playBgm(bgmName.data());
    }
    fillIllusts();
}

void CGalleryMenu::fillIllusts() {
    for (std::int32_t i = 0; i < kIllustCount; ++i) {
        GalleryIllust& record = illusts[std::size_t(i)];
        record.number = i;
        record.open = IsOpenFlagSet(*_game, "OpenIllust%02d", i) ? 1 : 0;
        copyName(record.title, record.open != 0 ? MenuText(3, "GALLARY_ILLUST_TITLE", i) : unknownName());
        copyName(record.picture, FormatVariableName("illust_%02d", i).text);
    }
}

void CGalleryMenu::OnPanelFrame(CScriptUi& panel) {
    const std::int32_t i = panel.GetIndex();
    if (state == kClosed || i < 0 || i >= kPageCount) {
        return;
    }
    panel.SetSlotString(panelTexts[std::size_t(i)].data(), 0);
    if (selected[std::size_t(i)] != 0) {
        if (!panel.IsCurrentAnim("on") && !panel.IsCurrentAnim("onLoop")) {
            panel.PlayAnim("on");
        }
    } else if (!panel.IsCurrentAnim("off") && !panel.IsCurrentAnim("offLoop")) {
        panel.PlayAnim("off");
    }
    panel.SetJointVisible("new_icon", newMark[std::size_t(i)]);
}

void CGalleryMenu::Update(float step) {
    if (_background == nullptr || state == kClosed) {
        return;
    }
    CCommonWindow* window = GetMenuCommonWindow();
    switch (state) {
    case kOpening:
        if (AnimEnded(*_background, "in")) {
            state = kPageChoice;
        }
        break;
    case kPageChoice:
        HandlePanelInput();
        for (std::int32_t page = 0; page < kPageCount; ++page) {
            selected[std::size_t(page)] = page == pageCursor ? 1 : 0;
        }
        break;
    case kProfileShown:
    case kTipShown:
        textViewer.Update();
        if (textViewer.state == -1) {
            state = state == kProfileShown ? kProfileList : kTipsList;
            if (window != nullptr) {
                window->SetListCursor(textViewer.index);
            }
        }
        break;
    case kProfileList:
    case kIllustList:
    case kBgmList:
    case kTutorialList:
    case kTipsList:
        updateList();
        break;
    case kIllustShown:
        HandleViewerInput();
        illustViewer.Update(step);
        keepShownIllust();
        if (illustViewer.state == -1) {
            state = kIllustList;
            if (window != nullptr) {
                window->SetTabListCursor(-1);
            }
        }
        break;
    case kTutorialShown:
        if (const CTutorialViewer* viewer = CTutorialViewer::GetCommon();
            viewer == nullptr || viewer->state == -1) {
            state = kTutorialList;
            if (window != nullptr) {
                window->SetListCursor(-1);
            }
        }
        break;
    case kClosing:
        if (AnimEnded(*_background, "out")) {
            _background->setRender(false, true);
            for (CScriptUi* panel : _panels) {
                panel->setRender(false, true);
            }
            state = kClosed;
        }
        break;
    default:
        break;
    }
    if (state != kClosed) {
        ShowKeyHelp();
    }
}

void CGalleryMenu::updateList() {
    const CCommonWindow* window = GetMenuCommonWindow();
    if (window == nullptr) {
        state = kPageChoice; // no common screen shows no list
        return;
    }
    std::int32_t entry = window->top + window->cursor;
    if (window->tab == 1 && state == kIllustList) {
        entry += kIllustFirstTab;
    } else if (window->tab == 1 && state == kBgmList) {
        entry += kBgmFirstTab;
    }
    if (state == kProfileList || state == kIllustList || state == kBgmList) {
        listIndex = entry;
    }
    if (window->result == -1) {
        state = kPageChoice;
    } else if (window->result >= 1) {
        decideEntry(entry);
    }
}

void CGalleryMenu::decideEntry(std::int32_t entry) {
    CCommonWindow* window = GetMenuCommonWindow();
    switch (state) {
    case kProfileList:
        state = kProfileShown;
        textViewer.OpenProfile(entry);
        break;
    case kIllustList:
        showIllust();
        break;
    case kBgmList:
        copyName(bgmName, FormatVariableName("bgm_%02d", entry).text);
        if (const CSystemSound* sound = CSystemSound::GetGlobal();
            sound != nullptr && sound->IsReady() && entry >= 0 && entry < kBgmCount) {
            playBgm(BgmList()[std::size_t(entry)]);
        }
        window->SetTabListCursor(entry);
        break;
    case kTutorialList:
        listIndex = entry + 1; // tutorials are numbered from 1
        state = kTutorialShown;
        if (CTutorialViewer* viewer = CTutorialViewer::GetCommon()) {
            viewer->Open(listIndex, false);
        }
        break;
    case kTipsList:
        listIndex = entry;
        state = kTipShown;
        textViewer.OpenTips(entry);
        break;
    default:
        break;
    }
}

void CGalleryMenu::showIllust() {
    try {
        illustViewer.Open(illusts[std::size_t(std::clamp(listIndex, 0, kIllustCount - 1))].picture.data());
        state = kIllustShown;
    } catch (const std::out_of_range& error) {
        // A picture the pack lacks is refused; the list comes back.
        Xellib::DebugLog::getInstance().printError(tsd::string(
            (std::string("gallery_illust refused: ") + illusts[std::size_t(listIndex)].picture.data())
                .c_str()));
        if (CCommonWindow* window = GetMenuCommonWindow()) {
            window->SetTabListCursor(-1);
        }
    }
}

void CGalleryMenu::HandlePanelInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kFirstPanelArea, kLastPanelArea, kWheelArea);
    const std::int32_t before = pageCursor;
    if ((pad.repeated & kUp) != 0 || areas.IsWheelUp()) {
        --pageCursor;
        listIndex = 0;
    } else if ((pad.repeated & kDown) != 0 || areas.IsWheelDown()) {
        ++pageCursor;
        listIndex = 0;
    } else if ((pad.pressed & kDecide) != 0 || areas.IsClicked()) {
        switch (pageCursor) {
        case kProfiles:
            state = kProfileList;
            OpenProfileList();
            break;
        case kIllusts:
            state = kIllustList;
            OpenIllustList();
            break;
        case kBgm:
            state = kBgmList;
            OpenBgmList();
            break;
        case kTutorials:
            state = kTutorialList;
            OpenTutorialList();
            break;
        default:
            state = kTipsList;
            OpenTipsList();
            break;
        }
    } else if ((pad.pressed & kCancel) != 0 || IsMenuRightClicked()) {
        Leave();
    } else if (const std::int32_t area = areas.GetMovedArea(); area != 0) {
        pageCursor = area - kFirstPanelArea;
    }
    if (pageCursor < 0) {
        pageCursor = kPageCount - 1;
    } else if (pageCursor >= kPageCount) {
        pageCursor = 0;
    }
    if (pageCursor != before) {
        PlayMenuSe("sys_cursor_1");
    }
}

void CGalleryMenu::markListed(std::int32_t page, std::int32_t first, std::int32_t last) {
    newMark[std::size_t(page)] = 0;
    for (std::int32_t i = first; i <= last; ++i) {
        if (isEntryOpen(page, i)) {
            MarkGalleryLooked(*_game, page, i);
        }
    }
}

void CGalleryMenu::OpenProfileList() {
    for (std::int32_t i = 0; i < kProfileCount; ++i) {
        const bool open = isEntryOpen(kProfiles, i);
        _enabled[0][i] = open ? 1 : 0;
        copyName(_names[0][i], open ? MenuText(3, "PROFILE_CHARANAME", i) : unknownName());
    }
    if (CCommonWindow* window = GetMenuCommonWindow()) {
        window->OpenList(listCaption(kProfiles), _names[0], _enabled[0], kProfileCount);
    }
    markListed(kProfiles, 0, kProfileCount - 1);
}

void CGalleryMenu::OpenIllustList() {
    for (std::int32_t i = 0; i < kIllustCount; ++i) {
        const std::int32_t tab = i < kIllustFirstTab ? 0 : 1;
        const std::int32_t row = i - tab * kIllustFirstTab;
        _enabled[tab][row] = illusts[std::size_t(i)].open;
        copyName(_names[tab][row], illusts[std::size_t(i)].title.data());
    }
    if (CCommonWindow* window = GetMenuCommonWindow()) {
        window->OpenIllustTabList(listCaption(kIllusts), _names[0], _names[1], _enabled[0], _enabled[1],
                                  kIllustCount - kIllustFirstTab);
    }
    markListed(kIllusts, 0, kIllustFirstTab - 1);
}

void CGalleryMenu::OpenBgmList() {
    for (std::int32_t i = 0; i < kBgmCount; ++i) {
        const std::int32_t tab = i < kBgmFirstTab ? 0 : 1;
        const std::int32_t row = i - tab * kBgmFirstTab;
        const bool open = isEntryOpen(kBgm, i);
        _enabled[tab][row] = open ? 1 : 0;
        copyName(_names[tab][row], open ? MenuText(4, "MUSIC_TITLE", i) : unknownName());
    }
    // A decided track plays while the list stays open on it.
    if (CCommonWindow* window = GetMenuCommonWindow()) {
        window->OpenTabList(listCaption(kBgm), _names[0], _names[1], _enabled[0], _enabled[1], kBgmFirstTab,
                            kBgmCount - kBgmFirstTab, 0);
    }
    markListed(kBgm, 0, kBgmCount - 1);
}

void CGalleryMenu::OpenTutorialList() {
    CTutorialList tutorials(_game);
    tutorials.count = kTutorialCount;
    tutorials.Fill();
    for (std::int32_t i = 0; i < kTutorialCount; ++i) {
        const bool open = tutorials.unlocked[std::size_t(i)];
        _enabled[0][i] = open ? 1 : 0;
        copyName(_names[0][i], open ? tutorials.GetTitle(i) : unknownName());
    }
    if (CCommonWindow* window = GetMenuCommonWindow()) {
        window->OpenList(listCaption(kTutorials), _names[0], _enabled[0], kTutorialCount);
    }
    markListed(kTutorials, 0, kTutorialCount);
}

void CGalleryMenu::OpenTipsList() {
    for (std::int32_t i = 0; i < kTipCount; ++i) {
        _enabled[0][i] = 1;
        copyName(_names[0][i], MenuText(3, "TIPS_TITLE", i));
    }
    if (CCommonWindow* window = GetMenuCommonWindow()) {
        window->OpenList(listCaption(kTips), _names[0], _enabled[0], kTipCount);
    }
    markListed(kTips, 0, kTipCount - 1);
}

std::int32_t CGalleryMenu::stepIllust(std::int32_t direction) const {
    const std::int32_t current = std::clamp(listIndex, 0, kIllustCount - 1);
    const std::int32_t first = current < kIllustFirstTab ? 0 : kIllustFirstTab;
    const std::int32_t size = current < kIllustFirstTab ? kIllustFirstTab : kIllustCount - kIllustFirstTab;
    // One pass over the tab at most; the record itself comes last.
    std::int32_t at = current;
    for (std::int32_t n = 0; n < size; ++n) {
        at = first + (at - first + direction + size) % size;
        if (illusts[std::size_t(at)].open != 0) {
            return at;
        }
    }
    return current;
}

void CGalleryMenu::HandleViewerInput() {
    const Xellib::Pad pad(0);
    const CUiHitArea areas(kPreviousArea, kNextArea, 0);
    const std::int32_t before = listIndex;
    if ((pad.pressed & kCancel) != 0 || IsMenuRightClicked()) {
        illustViewer.Close();
    } else if (illustViewer.state == 1 && ((pad.pressed & kL1) != 0 || areas.IsAreaClicked(kPreviousArea))) {
        listIndex = stepIllust(-1);
    } else if (illustViewer.state == 1 && ((pad.pressed & kR1) != 0 || areas.IsAreaClicked(kNextArea))) {
        listIndex = stepIllust(1);
    }
    listIndex = std::clamp(listIndex, 0, kIllustCount - 1);
    if (listIndex != before) {
        illustViewer.Change(illusts[std::size_t(listIndex)].picture.data());
    }
}

void CGalleryMenu::keepShownIllust() {
    // A refused change leaves the previous picture up: the list follows what is shown.
    if (illustViewer.state != 1 ||
        std::strcmp(illusts[std::size_t(listIndex)].picture.data(), illustViewer.currentName.data()) == 0) {
        return;
    }
    for (std::int32_t i = 0; i < kIllustCount; ++i) {
        if (std::strcmp(illusts[std::size_t(i)].picture.data(), illustViewer.currentName.data()) == 0) {
            listIndex = i;
            return;
        }
    }
}

void CGalleryMenu::Leave() {
    OpenMenuInfoWindow(1);
    state = kClosing;
    _background->PlayAnim("out");
    if (std::strcmp(bgmName.data(), kGalleryBgm) != 0) {
        playBgm(kGalleryBgm);
    }
    PlayMenuSe("sys_cancel_1");
    CloseMenuHelp();
    CloseMenuTitle();
}

void CGalleryMenu::ShowKeyHelp() {
    switch (state) {
    case kPageChoice:
        OpenMenuHelp("", MenuText(0, "GALLARY_KEYHELP", 0));
        break;
    case kProfileShown:
        OpenMenuHelp("", MenuText(0, "GALLARY_PROFILE_KEYHELP", 0));
        break;
    case kProfileList:
    case kIllustList:
    case kTutorialList:
    case kTipsList:
        OpenMenuHelp("", MenuText(0, "GALLARY_LIST_KEYHELP", 0));
        break;
    case kBgmList:
        OpenMenuHelp(isEntryOpen(kBgm, listIndex) ? MenuText(4, "MUSIC_HELP", listIndex)
                                                  : MenuText(0, "GALLARY_LOCK_ITEM", 0),
                     MenuText(0, "GALLARY_SOUNDLIST_KEYHELP", 0));
        break;
    case kTipShown:
        OpenMenuHelp("", MenuText(0, "GALLARY_TIPS_KEYHELP", 0));
        break;
    case kIllustShown:
    case kTutorialShown:
        CloseMenuHelp();
        break;
    default:
        break;
    }
}
