#include "Menu/MainMenuUiCtrl.h"

#include "Game/GameCom.h"

void CMainMenuUiCtrl::OpenMainMenu(CGameCom* game) {
    if (game != nullptr) {
        game->RequestWriteSave();
    }
    shown = true;
    listState = 0;
    selection = 0;
    ++menuOpens;
}
