#pragma once
// The music screen task: waits for the info window, opens the music screen, reports once the player
// closed it. first -> 3 wait -> 4 open -> 5 running -> 7 report. Update thread.

#include "Game/Scene/MenuModeTask.h"

class TMusic : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;
};
