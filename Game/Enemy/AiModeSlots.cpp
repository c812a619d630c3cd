#include "Game/Enemy/AiModeSlots.h"

#include "Xellib/Source/System/CheckedIndex.h"
#include "Xellib/Source/System/Singleton.h"

namespace {
AiModeSlots g_aiModeSlots;
} // namespace

AiModeSlots& GetAiModeSlots() {
    return g_aiModeSlots;
}

void ResetAiModeSlots() {
    g_aiModeSlots = AiModeSlots{};
}

void SetButtleAILimit(std::int32_t limit) {
    g_aiModeSlots.modes[0].limit = limit;
}

void SetExtraAILimit(std::int32_t limit) {
    g_aiModeSlots.modes[1].limit = limit;
}

bool SwitchAIMode(std::int32_t& aiMode, std::int32_t to) {
    AiModeSlots::Slot& target = Xellib::checkedAt(g_aiModeSlots.modes, static_cast<std::size_t>(to));
    if (target.limit >= 0 && target.count >= target.limit) {
        return false;
    }
    if (aiMode >= 0 && static_cast<std::size_t>(aiMode) < g_aiModeSlots.modes.size()) {
        AiModeSlots::Slot& from = g_aiModeSlots.modes[static_cast<std::size_t>(aiMode)];
        if (from.count > 0) {
            --from.count;
        }
    }
    ++target.count;
    aiMode = to;
    return true;
}

namespace {
const Xellib::SingletonResetRegistration g_resetAiModeSlots(&ResetAiModeSlots);
} // namespace
