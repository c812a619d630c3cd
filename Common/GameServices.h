#pragma once

#include <cstdint>

class CGameCom;

// What the shared vocabulary asks of the game above it: the text language, the game contexts of the
// HUD and of the common screen, and the game's variables. The game installs the table at start-up
// (InstallGameServices); a missing entry answers "none" (no context, no variable, English).
// Threads: installed before the frames run; read on the Update thread (the text language on any).
struct GameServices {
    std::int32_t (*textLanguageIndex)() = nullptr;
    CGameCom* (*hudGame)() = nullptr;
    CGameCom* (*screenGame)() = nullptr;
    bool (*hasVariable)(const CGameCom& game, const char* name) = nullptr;
    std::int32_t (*getVar)(const CGameCom& game, const char* name) = nullptr;
    float (*getVarFloat)(const CGameCom& game, const char* name) = nullptr;
    void (*setVar)(CGameCom& game, const char* name, std::int32_t value) = nullptr;
    std::int32_t (*currentChapter)(const CGameCom& game) = nullptr;
    std::int32_t (*keyBtnConfig)(const CGameCom& game, std::int32_t action) = nullptr;
    std::int32_t (*keyBoardConfig)(const CGameCom& game, std::int32_t action) = nullptr;
};

void SetGameServices(const GameServices& services);
const GameServices& GetGameServices();

// The calls the shared vocabulary makes, each answering "none" without its service.
namespace GameService {
// 1 (English) without the game.
std::int32_t TextLanguageIndex();
CGameCom* HudGame();
CGameCom* ScreenGame();
bool HasVariable(const CGameCom* game, const char* name);
// 0 for an undeclared name or without the game.
std::int32_t GetVar(const CGameCom& game, const char* name);
float GetVarFloat(const CGameCom& game, const char* name);
// Nothing for an undeclared name.
void SetVar(CGameCom& game, const char* name, std::int32_t value);
std::int32_t CurrentChapter(const CGameCom& game);
// -1 (no control) while the action's variable is undeclared.
std::int32_t KeyBtnConfig(const CGameCom& game, std::int32_t action);
std::int32_t KeyBoardConfig(const CGameCom& game, std::int32_t action);
} // namespace GameService
