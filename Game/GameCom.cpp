/*
 * Publishes the game context through an atomic pointer and gives it access to the script variables
 * by name. Numbered settings are read by building the variable's name first; without a variable
 * store they read as 0 and writes do nothing. The language index and the final chapter test are
 * small lookups beside this.
 */
#include "Game/GameCom.h"

#include "Game/Main/WinMain.h"
#include "Game/ScriptVariable.h"

#include <cstdio>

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
    // Release here pairs with the acquire in GetGlobal, so a thread that sees the pointer also
    // sees what was written to the context before.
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

std::int32_t CGameCom::GetTextLanguageIndex() {
    switch (GetTextLanguage()) {
    case 0:
        return 0;
    case 10:
        return 2;
    case 11:
        return 3;
    case 9:
        return 4;
    // Any code not listed falls back to English.
    default:
        return 1;
    }
}

namespace {

std::int32_t readNumbered(ScriptVariable* variables, const char* format, std::int32_t action) {
    if (variables == nullptr) {
        return 0;
    }
    char name[32];
    // Action 7 with the pad format gives "KeyBtnConfig07".
    std::snprintf(name, sizeof name, format, action);
    return variables->ReadInt(CHashWrap(name));
}

} // namespace

std::int32_t CGameCom::GetKeyBtnConfig(std::int32_t action) const {
    return readNumbered(variables, "KeyBtnConfig%02d", action);
}

std::int32_t CGameCom::GetKeyBoardConfig(std::int32_t action) const {
    return readNumbered(variables, "KeyBoardConfig%02d", action) & 0xFF;
}
