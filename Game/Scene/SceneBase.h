#pragma once

#include "Xellib/Source/System/CTask.h"

#include <cstdint>

class CGameCom;

// A top-level scene of the scene controller: its game context and the event it posts when it ends.
// By itself it stays running; the scenes built on it bring their own steps. Update thread.
class CSceneTask : public CTask {
public:
    // Its parent waits for the event it posts when it ends.
    bool reportsToParent() const override { return true; }
    CSceneTask(CGameCom* game, std::int32_t returnEvent) : _game(game), _returnEvent(returnEvent) {}

    std::int32_t first() override { return Running; }
    std::int32_t update() override { return state(); }

    // Posts the return event to the parent; the scene's step then returns the result (finished).
    std::int32_t End() {
        if (parent() != nullptr) {
            parent()->postEvent(_returnEvent);
        }
        return Finished;
    }

    CGameCom* GetGameCom() const { return _game; }
    std::int32_t GetReturnEvent() const { return _returnEvent; }

private:
    CGameCom* _game;
    std::int32_t _returnEvent;
};
