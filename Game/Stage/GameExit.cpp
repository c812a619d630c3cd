#include "Game/Stage/GameExit.h"

#include "Game/Context/GameCom.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/TTimerEvent.h"

std::int32_t TGameExit::first() {
    _state = 1;
    PostEventAfter(this, 0.0f, 1);
    return Running;
}

std::int32_t TGameExit::update() {
    switch (_state) {
    case 1:
        if (_game != nullptr && _game->ExitRequest() != 0) {
            // Posted once: the state moves on when the event arrives.
            _state = 0;
            PostEventAfter(this, 0.0f, 2);
        }
        break;
    case 3:
        _state = 0;
        PostEventAfter(this, 0.0f, 5);
        break;
    case 5:
        if (_game != nullptr) {
            _game->ExitRequest() = 0;
        }
        _state = 0;
        PostEventAfter(this, 0.0f, 1);
        break;
    default:
        break;
    }
    return Running;
}

std::int32_t TGameExit::event(std::int32_t argument) {
    switch (argument) {
    case 0:
        _state = 0;
        return Finished;
    case 1:
        _state = 1;
        return Running;
    case 2:
        _state = 2;
        PostEventAfter(this, 0.0f, 3);
        return Running;
    case 3:
        _state = 3;
        return Running;
    case 5:
        _state = 5;
        Xellib::Hardware::getInstance();
        RequestWindowClose();
        return Running;
    default:
        return Running;
    }
}
