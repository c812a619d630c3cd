#pragma once
// The survival and mission mode: the survival and mission select (tutorial 15 the first time), then
// the character select; reports 11 to start, 13 back to the menu scene. first -> 1 load -> 2 build ->
// 3 open -> 4 tutorial -> 5 running -> 6 select -> (7 cancelled -> 3) -> 9 report. Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/ScreenUiCtrls.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TSurvival : public CMenuModeTask {
public:
    static constexpr std::int32_t kTutorial = 15;

    explicit TSurvival(CGameCom* game) : CMenuModeTask(game, 13), _screen(game) {}
    ~TSurvival() override;

    std::int32_t first() override;
    std::int32_t update() override;

    CSurvivalUiCtrl& GetScreen() { return _screen; }

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    std::int32_t openSelect();

    CFileCatalog _catalog;
    CSurvivalUiCtrl _screen;
};
