#pragma once
// The story mode: the story menu and chapter select; new game and continue start at once before the
// final chapter is cleared, anything else goes through the character select. Reports 9 new game, 10
// continue, 11 chapter chosen or 13 back to the menu scene. first -> 1 load -> 2 build -> 3 open ->
// 4, 5 running -> (6, 7 select cancelled) -> 9 report. Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Menu/ScreenUiCtrls.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TStoryMode : public CMenuModeTask {
public:
    explicit TStoryMode(CGameCom* game) : CMenuModeTask(game, 13), _screen(game) {}
    ~TStoryMode() override;

    std::int32_t first() override;
    std::int32_t update() override;

    // The story menu's decision on its sub-screen 0; on the chapter select 2 once a chapter was
    // chosen; -1 otherwise.
    std::int32_t StoryDecision() const;
    CGameModeUiCtrl& GetScreen() { return _screen; }

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    // Opens the character select once the info window has settled; false while waiting.
    bool selectCharacters(std::int32_t cancelEvent);

    CFileCatalog _catalog;
    CGameModeUiCtrl _screen;
    bool _infoOpened = false;
};

// Story decisions posted to the menu scene: 0 -> 9, 1 -> 10, 2 -> 11, anything else 13.
std::int32_t StoryReport(std::int32_t decision);
