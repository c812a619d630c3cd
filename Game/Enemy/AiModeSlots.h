#pragma once

#include <array>
#include <cstdint>

// How many AIs use each behaviour mode (0 and 1) and the limit of each; a negative limit means none.
// Threads: Update thread.
struct AiModeSlots {
    struct Slot {
        std::int32_t count = 0;
        std::int32_t limit = -1;
    };
    std::array<Slot, 2> modes{};
};

AiModeSlots& GetAiModeSlots();
// Both modes back to {0, -1}; the enemy manager does it when built and when destroyed.
void ResetAiModeSlots();
// The flow commands' limits: the battle AI is mode 0, the extra AI mode 1; the counts stay.
void SetButtleAILimit(std::int32_t limit);
void SetExtraAILimit(std::int32_t limit);
// Moves an AI from its mode to mode `to` (0 or 1) unless `to` is full; false leaves everything as it was.
bool SwitchAIMode(std::int32_t& aiMode, std::int32_t to);
