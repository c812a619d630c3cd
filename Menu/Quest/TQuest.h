#pragma once
// The quest mode: the quest screen from the main menu or, zoomed into the smartphone frame, from the
// pause menu; reports once the player closed it. first -> 3 wait -> 4 open -> 5 running -> 7 report.
// Update thread.

#include "Game/Scene/MenuModeTask.h"
#include "Xellib/Source/Resource/FileCatalog.h"

class TQuest : public CMenuModeTask {
public:
    TQuest(CGameCom* game, std::int32_t returnEvent, bool fromPause)
        : CMenuModeTask(game, returnEvent), _fromPause(fromPause) {}

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;

private:
    bool _fromPause;
    // Kept as the mode's own; the quest screen lives in the menu scene.
    CFileCatalog _catalog;
};
