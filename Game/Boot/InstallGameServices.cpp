#include "Game/Boot/InstallGameServices.h"

#include "Common/GameServices.h"
#include "Game/Character/CharacterComponent.h"
#include "Game/Context/GameCom.h"
#include "Game/Enemy/AIComponent.h"
#include "Game/Main/WinMain.h"
#include "Ui/Action/ActUiCtrl.h"
#include "Ui/CommonUiCtrl.h"
#include "Xellib/Source/Font/FontSet.h"

#include <cstdio>

namespace {

CGameCom* hudGame() {
    CActUiCtrl* hud = CActUiCtrl::GetInstance();
    return hud != nullptr ? hud->gameCom : nullptr;
}

CGameCom* screenGame() {
    CCommonUiCtrl* screen = CCommonUiCtrl::GetInstance();
    return screen != nullptr ? screen->gameCom : nullptr;
}

bool declared(const CGameCom& game, const char* format, std::int32_t action) {
    char name[32];
    std::snprintf(name, sizeof name, format, action);
    return game.HasVariable(name);
}

} // namespace

void InstallGameServices() {
    SetAIComponentFactory(&CreateAIComponent);
    Xellib::Font::setTextLanguageSource([] { return static_cast<std::int32_t>(GetTextLanguage()); });
    SetGameServices({
        .textLanguageIndex = &CGameCom::GetTextLanguageIndex,
        .hudGame = &hudGame,
        .screenGame = &screenGame,
        .hasVariable = [](const CGameCom& game, const char* name) { return game.HasVariable(name); },
        .getVar = [](const CGameCom& game, const char* name) { return game.GetVar(name); },
        .getVarFloat = [](const CGameCom& game, const char* name) { return game.GetVarFloat(name); },
        .setVar = [](CGameCom& game, const char* name, std::int32_t value) { game.SetVar(name, value); },
        .currentChapter = [](const CGameCom& game) { return game.currentChapter; },
        .keyBtnConfig =
            [](const CGameCom& game, std::int32_t action) {
                return declared(game, "KeyBtnConfig%02d", action) ? game.GetKeyBtnConfig(action) : -1;
            },
        .keyBoardConfig =
            [](const CGameCom& game, std::int32_t action) {
                return declared(game, "KeyBoardConfig%02d", action) ? game.GetKeyBoardConfig(action) : -1;
            },
    });
}
