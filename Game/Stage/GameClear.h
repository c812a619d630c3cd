#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CEnemyManager;
class CGameCom;
class TPlayerController;

// The stage clear: stops the enemy AI and plays the chapter-clear logo of the stage's result record,
// then tells its parent. first starts the logo (or reports at once for the first part of the two-part
// stage) -> running while the logo plays -> done event posted, finished. Update thread.
class TGameClear : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    TGameClear(TPlayerController* controller, CEnemyManager* enemies, std::int32_t doneEvent, CGameCom* game)
        : _controller(controller), _enemies(enemies), _doneEvent(doneEvent), _game(game) {}

    std::int32_t first() override;
    std::int32_t update() override;

    // The logo kind of a result record's clear-logo word (none: no record); -1 plays no logo.
    static std::int32_t LogoKind(const std::uint32_t* clearLogoWord);

private:
    std::int32_t done();

    TPlayerController* _controller;
    CEnemyManager* _enemies;
    std::int32_t _doneEvent;
    CGameCom* _game;
};
