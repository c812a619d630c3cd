#pragma once
// The ranking screen ("Ranking"): the list of opened chapters and survival missions, a ranking window of
// ten rows a page over four tabs with its scroll bar, and a detail window. The screen has no source of
// ranking data: the window's rows stay without texts, its connection indicator only animates, and the
// detail shows placeholder lines. The ranking task drives it. Update thread.

#include "Ui/UiCtrlBase.h"

#include <array>
#include <cstdint>
#include <vector>

class CGameCom;
class CRankingUiCtrl;
class CScriptUi;

// The chapters and survival missions the player has opened, scrolled so that the cursor's entry sits
// on line 5 of twelve.
class CRankingChapterList {
public:
    static constexpr std::int32_t kLineCount = 12;
    static constexpr std::int32_t kCursorLine = 5;
    static constexpr std::size_t kTextSize = 128;

    struct ENTRY {
        std::uint8_t kind = 0; // 1 chapter, 0 survival mission
        std::int32_t number = 0;
        std::array<char, kTextSize> title{};
    };

    // Finds "ranking_chapterSelect" (a missing one raises "invalid unordered_map<K, T> key"); cursor 0.
    void Setup(CGameCom* game, CRankingUiCtrl& controller);
    // Rebuilds the entries from the open flags and starts opening; the cursor keeps its value.
    void Fill();
    void Update();
    void HandleInput();
    void Redraw();
    void Close();
    void ReleaseEntries();

    const std::vector<ENTRY>& GetEntries() const { return _entries; }
    const char* GetLine(std::int32_t line) const { return _lines.at(std::size_t(line)).data(); }
    CScriptUi* GetElement() const { return _element; }

    std::int32_t cursor = 0;
    // The entry the lines are centred on; it follows the cursor once the scroll has played.
    std::int32_t shownCursor = 0;
    // -1 closed, 0 opening, 1 input, 2 scrolling, 3 decided, 4 closing.
    std::int32_t state = -1;
    // -1 none, 0 decided, 1 cancelled.
    std::int32_t result = -1;

private:
    CGameCom* _game = nullptr;
    CScriptUi* _element = nullptr;
    std::vector<ENTRY> _entries;
    std::array<std::array<char, kTextSize>, kLineCount> _lines{};
};

// The ranking window: ten rows a page, pages over the row count, four tabs on the tab strip.
class CRankingList {
public:
    static constexpr std::int32_t kRowsPerPage = 10;
    static constexpr std::int32_t kTabCount = 4;

    explicit CRankingList(std::int32_t rows) : rowCount(rows) {}

    // Finds "wnd_ranking", "pnl_ranking_player" 0-9, "ranking_connecting" and "pnl_span" (a missing one
    // raises "invalid unordered_map<K, T> key").
    void Setup(CRankingUiCtrl& controller);
    void Open();
    void ShowPanel();
    void Close();
    void Update();
    void HandleInput();
    void UpdateRows();
    void UpdateTabs();
    void UpdateScrollBar();

    CScriptUi* GetWindow() const { return _window; }
    CScriptUi* GetRow(std::int32_t row) const { return _rows.at(std::size_t(row)); }
    CScriptUi* GetConnecting() const { return _connecting; }
    CScriptUi* GetTabStrip() const { return _tabStrip; }

    // -1 closed, 0 resting, 1 opening, 2 opened, 3 input, 5 decided, 6 closing.
    std::int32_t state = -1;
    // -1 none, 0 decided, 1 cancelled.
    std::int32_t result = -1;
    std::int32_t row = 0;
    std::int32_t tab = 0;
    std::int32_t page = 0;
    std::int32_t rowCount;
    std::int32_t pageCount = 0;

private:
    CScriptUi* _window = nullptr;
    std::array<CScriptUi*, kRowsPerPage> _rows{};
    CScriptUi* _connecting = nullptr;
    CScriptUi* _tabStrip = nullptr;
};

// The detail window of a ranking row: 24 placeholder lines.
class CRankingDetail {
public:
    static constexpr std::int32_t kLineCount = 24;

    // Finds "ranking_detail" (a missing one raises "invalid unordered_map<K, T> key").
    void Setup(CRankingUiCtrl& controller);
    void Open();
    void Close();
    void Update();
    void HandleInput();

    const char* GetLine(std::int32_t line) const { return _lines.at(std::size_t(line)).data(); }
    CScriptUi* GetElement() const { return _element; }

    // -1 closed, 0 opening, 1 shown, 2 closing.
    std::int32_t state = -1;
    // -1 none, 0 decided, 1 cancelled.
    std::int32_t result = -1;

private:
    CScriptUi* _element = nullptr;
    std::array<std::array<char, 64>, kLineCount> _lines{};
};

// The ranking screen controller. Its screen state: -1 closed, 0 chapter list, 1 opening the ranking
// window, 2 showing its panel, 3 ranking window, 4 detail, 5 leaving.
class CRankingUiCtrl : public CMenuCtrlBase {
public:
    static constexpr UI_LAYER kPriority = 799;
    static constexpr std::int32_t kTitlePriority = 800;
    static constexpr std::int32_t kMenuTitle = 11;
    static constexpr std::int32_t kPageSize = 100;

    explicit CRankingUiCtrl(CGameCom* owner = nullptr);
    ~CRankingUiCtrl() override;

    // Empties the screen; not opened, state -1. Registers no global instance.
    void Init() override;
    // The menu script cleared, the elements released, the catalogue forgotten.
    void Release() override;
    // Builds at 799 and binds the three parts; a missing element raises
    // "invalid unordered_map<K, T> key" and leaves the screen unbuilt.
    void Setup() override;
    void UpdateScreen(float step) override;

    // Nothing on an unbuilt screen.
    void Open();
    // What the task does once the screen has closed: not opened, state -1, every element (alone) hidden.
    void HideAll();

    CRankingChapterList chapterList;
    CRankingList rankingList{kPageSize};
    CRankingDetail detail;
    bool opened = false;
    std::int32_t state = -1;
};
