#pragma once

#include <array>
#include <cstdint>

class CFileCatalog;
class CGameCom;
class CScriptUi;

// The pause screen's item page: a three-by-three grid on the phone frame, items 0 to 6 in cells 0 to 6,
// an empty cell 7 the cursor only passes over, and the "back" cell 8. Deciding on an item uses one on
// the playing heroine. Update thread (the hooks run in the elements' updates).
class CItemPage {
public:
    static constexpr std::int32_t kCells = 9;
    static constexpr std::int32_t kItems = 8;
    static constexpr std::int32_t kEmptyCell = 7;
    static constexpr std::int32_t kBackCell = 8;
    // Touch areas of cells 0 to 6, then the back cell.
    static constexpr std::int32_t kFirstArea = 211;
    static constexpr std::int32_t kBackArea = 218;

    enum State : std::int32_t { kClosed = -1, kOpened = 0, kActive = 1, kPassing = 2, kClosing = 3 };

    // Reads the counts, installs the hooks and puts the icons of "pausemenu_icon" on the cells; an absent
    // image raises "invalid unordered_map<K, T> key".
    void Setup(CGameCom* game, CScriptUi* base, const std::array<CScriptUi*, kCells>& cells, CScriptUi* frame,
               CFileCatalog* catalog);
    void Open();
    void Update();
    // One item on the heroine of "UsePlayer1"'s slot; false when it cannot be used.
    bool UseItem(std::int32_t item);

    std::int32_t GetCell() const { return row * 3 + column; }

    std::int32_t state = kClosed;
    // 0 while open, -2 closed by the player.
    std::int32_t result = 0;
    std::array<std::int32_t, kItems> maxCount{};
    std::array<std::int32_t, kItems> ownedCount{};
    std::array<char, 64> itemName{};
    std::array<char, 64> title{};
    std::array<char, 256> description{};
    std::array<std::array<char, 64>, kCells> countText{};
    std::int32_t column = 0;
    std::int32_t row = 0;

private:
    void readCounts();
    void handleInput();
    void close();
    void refreshTexts();
    void animateCell(CScriptUi& cell, std::int32_t n);
    void baseHook(CScriptUi& base);
    void cellHook(CScriptUi& cell);
    void backHook(CScriptUi& cell);
    CScriptUi* cell(std::int32_t n) const { return _cells[static_cast<std::size_t>(n)]; }

    CScriptUi* _base = nullptr;
    std::array<CScriptUi*, kCells> _cells{};
    CScriptUi* _frame = nullptr;
    CGameCom* _game = nullptr;
    CFileCatalog* _catalog = nullptr;
    // The side the cursor entered the empty cell from: +1 from cell 6, -1 from the back cell.
    std::int32_t _passing = 0;
};
