#pragma once
// The practice mode: the main menu's practice panel, then the character select; reports its return
// event (12) to start practice, 13 back to the menu scene. first -> 1 -> 2 -> 3 wait -> 4 open -> 5
// running -> 6 select -> (7 cancelled -> 5) -> 9 report. Update thread.

#include "Game/Scene/MenuModeTask.h"

class TPracticeMenu : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;
    std::int32_t BackEvent() const override { return 13; }
};
