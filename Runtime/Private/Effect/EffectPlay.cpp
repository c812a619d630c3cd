/*
 * Guards a pooled effect instance by its serial number, so that a handle whose slot carries
 * another serial does nothing. Once attached, the handle lets its holder move, step and stop the
 * instance, each call checking the serial first. With synced values in use, drawing reads a copy
 * of the state instead of the live one.
 */
#include "Runtime/Private/Effect/EffectPlay.h"

#include "Runtime/Private/Effect/EffectInstance.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"

namespace XelEngine {

EffectPlay::EffectPlay() : _state(new State) {}

EffectPlay::~EffectPlay() {
    // The instance is not stopped: it runs out in its pool.
    delete _state;
}

const char* EffectPlay::getClassName() const {
    return "EffectPlay";
}

bool EffectPlay::isValid(const State& state) {
    return state.instance != nullptr && state.serialWord != nullptr &&
           state.serialWord->load(std::memory_order_acquire) == state.serial;
}

bool EffectPlay::isValid() const {
    return isValid(*_state);
}

void EffectPlay::clear() {
    *_state = State{};
}

void EffectPlay::attach(EffectInstance* instance, std::int32_t slot, std::int32_t serial, std::uint8_t pass,
                        std::int32_t order, std::uint8_t depthSort) {
    *_state = State{instance, &instance->serial, slot, serial, pass, order, depthSort};
}

void EffectPlay::setWorldMatrix(const Xellib::Matrix44& current, const Xellib::Matrix44* start) {
    if (!isValid()) {
        return;
    }
    _state->instance->world = current;
    if (start != nullptr) {
        _state->instance->startWorld = *start;
    }
}

void EffectPlay::update(float dt) {
    if (!isValid()) {
        return;
    }
    EffectInstance& instance = *_state->instance;
    // Must come before the step, which takes no time argument of its own.
    Fx::setFrameStep(dt);
    instance.step(instance.world, instance.emitting != 0, false);
    instance.elapsed += dt;
    if (!instance.isAlive()) {
        // Gives the slot back and then forgets it, so the holder sees an invalid handle right
        // after the last step.
        instance.release();
        clear();
    }
}

void EffectPlay::queueDraw() {
    const State& state = useSyncedValues() ? _drawState : *_state;
    // The copy is checked again, since its instance may have ended after the sync that took it.
    if (isValid(state)) {
        EffectManager::getInstance()->addToDrawList(state.instance, state.pass, state.order, state.depthSort);
    }
}

void EffectPlay::stop(bool immediate) {
    if (!isValid()) {
        return;
    }
    _state->instance->stop(immediate);
    // A soft stop keeps the handle, so later updates can run the effect to its end.
    if (immediate) {
        clear();
    }
}

} // namespace XelEngine
