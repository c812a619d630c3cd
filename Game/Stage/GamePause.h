#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;
class TPlayerController;

// Least form: the in-stage pause task with the events it reports to the play task (resume, restart,
// leave); the pause menu comes with the pause screen. Tests answer through Report. Update thread.
class TGamePause : public CTask {
public:
    TGamePause(CGameCom* game, const std::int32_t (&events)[3], TPlayerController* controller)
        : events{events[0], events[1], events[2]}, _game(game), _controller(controller) {}

    std::int32_t first() override { return Running; }
    // Reports one of the three events (0 resume, 1 restart, 2 leave) and ends.
    void Report(int which) {
        if (parent() != nullptr) {
            parent()->postEvent(events[which]);
        }
        setState(Finished);
    }

    std::int32_t events[3];

private:
    CGameCom* _game;
    TPlayerController* _controller;
};
