#pragma once

#include <cstdint>

// The equipment mode's top panel the main menu hosts.
// Least form: never busy, so the equipment task takes the choice of page and cursor at once (0, the
// character list); the panel, its list and input come with the equipment screen. Update thread.
class CPreparationPanel {
public:
    static constexpr std::int32_t kCancel = -2;

    void Init() {
        busy = false;
        page = 0;
        cursor = 0;
    }
    void Update() {}
    // 0 character list, 1 shop, 2 player status; kCancel when cancelled.
    std::int32_t GetChoice() const { return page + cursor; }

    bool busy = false;
    std::int32_t page = 0;
    std::int32_t cursor = 0;
};
