#include "Game/GameCom.h"

#include "Game/ScriptVariable.h"

#include <atomic>

namespace {

std::atomic<CGameCom*> g_gameCom{nullptr};

} // namespace

CGameCom::CGameCom() : _flowScriptName("test_00spt") {}

void CGameCom::SetFlowScriptName(const char* text) {
    _flowScriptName = CStringHash(text);
}

CGameCom* CGameCom::GetGlobal() {
    return g_gameCom.load(std::memory_order_acquire);
}

void CGameCom::SetGlobal(CGameCom* context) {
    g_gameCom.store(context, std::memory_order_release);
}

void CGameCom::SetVar(const char* name, std::int32_t value) {
    if (variables != nullptr) {
        *static_cast<std::int32_t*>(variables->At(CHashWrap(name))) = value;
    }
}

bool CGameCom::IsFinalChapterCleared() const {
    for (std::int32_t difficulty = 1; difficulty <= 4; ++difficulty) {
        if (HasChapterRank(24, difficulty)) {
            return true;
        }
    }
    return false;
}
