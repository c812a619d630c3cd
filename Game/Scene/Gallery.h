#pragma once
// The gallery task: the main menu's gallery part until the player closes it. first -> 3 wait -> 4 open
// -> 5 running -> 6 -> 7 report. Update thread.

#include "Game/Scene/MenuModeTask.h"

class TGallery : public CMenuModeTask {
public:
    using CMenuModeTask::CMenuModeTask;

    std::int32_t first() override;
    std::int32_t update() override;

protected:
    std::int32_t Step(std::int32_t number) override;
};
