#pragma once
// The gallery page of the main menu: five panels name the pages (profiles, illustrations, music,
// tutorials, tips); a page's list opens in the common window, and a chosen entry shows in a viewer, in
// the common tutorial viewer, or starts playing. A panel carries a "new" mark while an unlocked entry of
// its page was never listed. The gallery task opens it and waits for state -1. Update thread.

#include "Menu/Gallery/GalleryViewers.h"

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CScriptUi;
class CUiCtrlBase;

// One illustration of the list: records 0-29 form its first tab, 30-49 its second.
struct GalleryIllust {
    std::int32_t number = 0;
    std::uint8_t open = 0;
    std::array<char, 64> title{};
    std::array<char, 64> picture{};
};

class CGalleryMenu {
public:
    static constexpr std::int32_t kPageCount = 5;
    static constexpr std::int32_t kIllustCount = 50;
    static constexpr std::int32_t kIllustFirstTab = 30;
    static constexpr std::int32_t kBgmFirstTab = 22;
    static constexpr std::size_t kTextSize = 64;

    enum Page : std::int32_t { kProfiles = 0, kIllusts = 1, kBgm = 2, kTutorials = 3, kTips = 4 };
    enum State : std::int32_t {
        kClosed = -1,
        kOpening = 0,
        kPageChoice = 1,
        kProfileShown = 2,
        kProfileList = 3,
        kIllustShown = 4,
        kIllustList = 5,
        kBgmList = 6,
        kTutorialShown = 7,
        kTutorialList = 8,
        kTipShown = 9,
        kTipsList = 10,
        kClosing = 11
    };

    // Binds both viewers, "bg_gallery" and the panels "pnl_gallery" 0-4 (a missing element raises
    // "invalid unordered_map<K, T> key") and installs the panels' hook.
    void Setup(CGameCom* game, CUiCtrlBase& screen, CFileCatalog* catalog);
    // Forgets the elements of a released screen; closed.
    void Release();
    // Opens the gallery (nothing before Setup).
    void Open();
    void Update(float step);
    void HandlePanelInput();
    void HandleViewerInput();
    // After a refused change the list index names the picture still shown.
    void keepShownIllust();
    void OpenProfileList();
    void OpenIllustList();
    void OpenBgmList();
    void OpenTutorialList();
    void OpenTipsList();
    void Leave();
    void ShowKeyHelp();
    void OnPanelFrame(CScriptUi& panel);

    CScriptUi* GetBackground() const { return _background; }
    CScriptUi* GetPanel(std::int32_t page) const { return _panels.at(std::size_t(page)); }

    std::int32_t state = kClosed;
    std::int32_t pageCursor = 0;
    // The entry last chosen or shown in the current list.
    std::int32_t listIndex = 0;
    std::array<std::array<char, kTextSize>, kPageCount> panelTexts{};
    std::array<std::uint8_t, kPageCount> newMark{};
    std::array<std::uint8_t, kPageCount> selected{};
    std::array<char, kTextSize> bgmName{};
    CGalleryTextViewer textViewer;
    CIllustViewer illustViewer;
    std::array<GalleryIllust, kIllustCount> illusts{};

private:
    void fillPanelTexts();
    void fillIllusts();
    void updateList();
    void decideEntry(std::int32_t entry);
    void showIllust();
    // The next unlocked record in the direction within the tab of listIndex; listIndex when none.
    std::int32_t stepIllust(std::int32_t direction) const;
    bool isEntryOpen(std::int32_t page, std::int32_t entry) const;
    void playBgm(const char* name);
    void markListed(std::int32_t page, std::int32_t first, std::int32_t last);

    CGameCom* _game = nullptr;
    CScriptUi* _background = nullptr;
    std::array<CScriptUi*, kPageCount> _panels{};
    // The names and unlock flags handed to the common window (it copies them).
    char _names[2][64][kTextSize] = {};
    std::uint8_t _enabled[2][64] = {};
};
