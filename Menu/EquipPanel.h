#pragma once

#include "Menu/MenuPieces.h"

#include <array>
#include <cstdint>

class CGameCom;
class CMenuCtrlBase;
class CScriptUi;

// The equipment mode's top panel the main menu hosts: three entries (0 status and rings, 1 shop, 2 skill
// command list) in a window over the backdrop. The equipment task opens it; the main menu updates it in
// its preparation mode; once its state is back at 0 the task reads the result. Update thread.
class CPreparationPanel {
public:
    static constexpr std::int32_t kEntries = 3;
    static constexpr std::int32_t kCancel = -2;
    // Touch areas of the three entries and the wheel area.
    static constexpr std::int32_t kFirstArea = 60;
    static constexpr std::int32_t kWheelArea = 63;

    enum State : std::int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };

    // Finds the window and the entries in the owner's map (a missing one raises
    // "invalid unordered_map<K, T> key"), names the entries and sends the window out.
    void Init(CMenuCtrlBase* owner, CGameCom* game);
    // The first entry, no result, the help and the menu title; the window comes in.
    void Open();
    void SetState(std::int32_t next);
    void Update();

    // -1 none, 0 to 2 the chosen entry, kCancel when left.
    std::int32_t result = -1;
    std::int32_t state = kClosed;
    CListCursor cursor;

private:
    CScriptUi* entry(std::int32_t index) const { return _entries[static_cast<std::size_t>(index)]; }
    std::int32_t current() const { return cursor.top + cursor.pos; }
    void nameEntries();
    void showEntries(bool shown);
    void showHelp();
    void input();

    CMenuCtrlBase* _owner = nullptr;
    CGameCom* _game = nullptr;
    CScriptUi* _window = nullptr;
    std::array<CScriptUi*, kEntries> _entries{};
};
