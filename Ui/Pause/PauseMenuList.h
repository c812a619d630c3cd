#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class CGameCom;
class CScriptUi;
class CUiBase;

// Whether the grid's cell is available in the context's game mode: practice (4) bars the shop and
// the items, survival (3) the shop and the restart, a mission (2) the shop when a kind word of its
// flow-index entry is 6.
bool IsPauseEntryEnabled(const CGameCom* game, std::int32_t cell);

// The pause menu's grid of twelve icons, three columns by four rows, on the phone frame
// "ui_pause_smaph"; the cell is row x 3 + column, its entry the cell + 1.
// Threads: Update thread, except SyncPanel (the panel's sync step, sync phase). The phases do not
// overlap: the grid state is a relaxed atomic, nothing is locked.
class CPauseMenuList {
public:
    static constexpr std::int32_t kCells = 12;
    static constexpr std::int32_t kColumns = 3;
    static constexpr std::int32_t kRows = 4;
    // The touch areas of cells 0 to 11.
    static constexpr std::int32_t kFirstArea = 199;
    static constexpr std::int32_t kLastArea = 210;

    // Grid states.
    enum State : std::int32_t { kClosed = -1, kOpening = 0, kActive = 1, kDecided = 2 };

    // Installs SyncPanel on the panel (every sync step) and UpdateIcon on each icon (after its update).
    void Setup(CGameCom* game, CScriptUi* layout, CScriptUi* panel,
               const std::array<CScriptUi*, kCells>& icons, CScriptUi* frame);
    // A closed grid opens on cell 0 with the frame's "in"; an open one keeps its cursor.
    void Open();
    // Back from a page or a zoom: the panel again, the frame alone.
    void Resume();
    void Close();
    // The pause screen's menu state only.
    void Update();
    void HandleInput();
    void UpdateSelection();
    bool IsEntryEnabled(std::int32_t cell) const;
    // Shows, hides and re-parents the panel from the grid state and the frame's animation.
    void SyncPanel(CUiBase& panel);
    // Dims an unavailable icon, plays "on" on the selected one.
    void UpdateIcon(CUiBase& icon);

    std::int32_t GetState() const { return _state.load(std::memory_order_relaxed); }
    void SetState(std::int32_t state) { _state.store(state, std::memory_order_relaxed); }
    std::int32_t GetCell() const { return row * kColumns + column; }
    CScriptUi* GetFrame() const { return _frame; }
    CScriptUi* GetLayout() const { return _layout; }
    CScriptUi* GetPanel() const { return _panel; }

    std::array<bool, kCells> selected{};
    std::array<bool, kCells> enabled{};
    // 0 none, 1 to 11 the decided entry, -2 cancelled.
    std::int32_t decided = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;

private:
    void refreshTexts();

    CScriptUi* _layout = nullptr;
    CScriptUi* _panel = nullptr;
    std::array<CScriptUi*, kCells> _icons{};
    CScriptUi* _frame = nullptr;
    std::atomic<std::int32_t> _state{kClosed};
    CGameCom* _game = nullptr;
    // The icons keep the texts' addresses.
    std::array<const char*, kCells> _texts{};
};
