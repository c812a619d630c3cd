#pragma once

#include "Menu/MenuCtrlBase.h"

#include <array>
#include <cstdint>

// The character-select screen, built with the mission flag.
// Least form: the fields the select task reads and writes (main and partner choice, cursor page, each
// heroine's entry, active state and decision) and the operations it calls; the pages, lists and input
// come with the menu screens. Update thread.
class CCharaSelectUiCtrl : public CMenuScreen<CCharaSelectUiCtrl> {
public:
    struct Entry {
        std::int32_t heroine = -1;
        std::int32_t costume = -1;
        std::int32_t mainWeapon = -1;
        std::int32_t subWeapon = -1;
    };
    // Decisions: -1 none, 1 confirm, 2 open the music screen, any other value cancel.
    static constexpr std::int32_t kConfirm = 1;
    static constexpr std::int32_t kMusic = 2;

    explicit CCharaSelectUiCtrl(std::uint8_t missionFlag = 0) : missionFlag(missionFlag) {}

    // Resets state and lists, refreshes the panels, plays "in".
    void Open() {
        shown = true;
        ++opens;
    }
    // The lists again after the music screen.
    void ReopenLists() { ++listReopens; }
    void ShowMenuTitle() { menuTitleShown = true; }

    std::uint8_t missionFlag;
    bool open = false;
    // 1 while the player is on the screen, 0 once left.
    std::int32_t active = 0;
    std::int32_t decision = -1;
    std::int32_t mainChoice = 0;
    std::int32_t partnerChoice = -1;
    // 0-3 main page, 4-7 partner page.
    std::int32_t cursor = 0;
    std::array<Entry, 3> entries{};
    bool menuTitleShown = false;
    std::int32_t opens = 0;
    std::int32_t listReopens = 0;
};
