#pragma once

#include <atomic>
#include <cstdint>

#include "Xellib/Source/System/VectorMath.h"

namespace XelEngine {

struct EffectInstance;

// One playing effect as its holder sees it: a handle that remembers the pool slot and serial it was
// given and acts only while the slot still carries that serial.
// Threads: the holder's; update and stop run where the holder advances the effect (Update thread, a sync
// worker or the main thread while it draws), syncDrawState in the sync phase, queueDraw on the main thread
// while it draws.
class EffectPlay {
public:
    struct State {
        EffectInstance* instance = nullptr;
        const std::atomic<std::int32_t>* serialWord = nullptr;
        std::int32_t slot = 0;
        std::int32_t serial = -1;
        std::uint8_t pass = 0;
        std::int32_t order = 0;
        std::uint8_t depthSort = 1;
    };

    EffectPlay();
    EffectPlay(const EffectPlay&) = delete;
    EffectPlay& operator=(const EffectPlay&) = delete;

    // Does not stop the instance.
    virtual ~EffectPlay();
    virtual const char* getClassName() const;
    // Advances the instance by dt frames; frees the slot when the effect has ended.
    virtual void update(float dt);
    // Puts the instance on the manager's draw list of its pass, order and sort flag. The draw side queues
    // the instance the last syncDrawState saw: the holder's next update may already start another.
    virtual void queueDraw();
    // Soft (emission stops, the effect runs out) or immediate (the slot is freed now).
    virtual void stop(bool immediate);

    // Set and still carrying the serial it was given.
    bool isValid() const;
    const State& state() const { return *_state; }
    // The copy of the state that queueDraw reads on the draw side.
    void syncDrawState() { _drawState = *_state; }
    // The instance's current and start world matrix; nothing on an invalid handle.
    void setWorldMatrix(const Xellib::Matrix44& current, const Xellib::Matrix44* start);
    // Back to the cleared state (pass 0, order 0, depth-sort 1).
    void clear();
    // Bound by the manager's play to the slot it filled.
    void attach(EffectInstance* instance, std::int32_t slot, std::int32_t serial, std::uint8_t pass,
                std::int32_t order, std::uint8_t depthSort);

private:
    static bool isValid(const State& state);

    State* _state;
    State _drawState;
};

} // namespace XelEngine
