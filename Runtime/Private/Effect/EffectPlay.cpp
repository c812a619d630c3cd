#include "Runtime/Private/Effect/EffectPlay.h"

namespace XelEngine {

EffectPlay::EffectPlay() : _state(new State) {}

EffectPlay::~EffectPlay() {
    // The instance is not stopped: it runs out in its pool.
    delete _state;
}

const char* EffectPlay::getClassName() const {
    return "EffectPlay";
}

bool EffectPlay::isValid() const {
    return _state->instance != nullptr && _state->serialWord != nullptr &&
           *_state->serialWord == _state->serial;
}

void EffectPlay::update(float) {}

void EffectPlay::queueDraw() {}

void EffectPlay::stop(bool) {}

} // namespace XelEngine
