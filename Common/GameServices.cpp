#include "Common/GameServices.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

GameServices g_services;

// The game installs its services at start-up; a test reset takes them away.
void clearServices() {
    g_services = GameServices{};
}
const Xellib::SingletonResetRegistration g_resetGameServices(&clearServices);

} // namespace

void SetGameServices(const GameServices& services) {
    g_services = services;
}

const GameServices& GetGameServices() {
    return g_services;
}

namespace GameService {

std::int32_t TextLanguageIndex() {
    return g_services.textLanguageIndex != nullptr ? g_services.textLanguageIndex() : 1;
}

CGameCom* HudGame() {
    return g_services.hudGame != nullptr ? g_services.hudGame() : nullptr;
}

CGameCom* ScreenGame() {
    return g_services.screenGame != nullptr ? g_services.screenGame() : nullptr;
}

bool HasVariable(const CGameCom* game, const char* name) {
    return game != nullptr && g_services.hasVariable != nullptr && g_services.hasVariable(*game, name);
}

std::int32_t GetVar(const CGameCom& game, const char* name) {
    return HasVariable(&game, name) && g_services.getVar != nullptr ? g_services.getVar(game, name) : 0;
}

float GetVarFloat(const CGameCom& game, const char* name) {
    return HasVariable(&game, name) && g_services.getVarFloat != nullptr ? g_services.getVarFloat(game, name)
                                                                         : 0.0f;
}

void SetVar(CGameCom& game, const char* name, std::int32_t value) {
    if (HasVariable(&game, name) && g_services.setVar != nullptr) {
        g_services.setVar(game, name, value);
    }
}

std::int32_t CurrentChapter(const CGameCom& game) {
    return g_services.currentChapter != nullptr ? g_services.currentChapter(game) : 0;
}

std::int32_t KeyBtnConfig(const CGameCom& game, std::int32_t action) {
    return g_services.keyBtnConfig != nullptr ? g_services.keyBtnConfig(game, action) : -1;
}

std::int32_t KeyBoardConfig(const CGameCom& game, std::int32_t action) {
    return g_services.keyBoardConfig != nullptr ? g_services.keyBoardConfig(game, action) : -1;
}

} // namespace GameService
