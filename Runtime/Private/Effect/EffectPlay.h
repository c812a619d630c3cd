#pragma once

#include <cstdint>

namespace XelEngine {

// One playing effect as its holder sees it: a handle that remembers the pool slot and serial it was
// given and acts only while the slot still carries that serial.
// Least form: the handle and its cleared state; with no effect pool yet every handle stays invalid,
// so update, queueDraw and stop do nothing.
// Threads: Update thread; queueDraw on the main thread while it draws.
class EffectPlay {
public:
    struct State {
        void* instance = nullptr;
        const std::int32_t* serialWord = nullptr;
        std::int32_t slot = 0;
        std::int32_t serial = -1;
        std::uint8_t pass = 0;
        std::int32_t order = 0;
        std::uint8_t depthSort = 1;
    };

    EffectPlay();
    EffectPlay(const EffectPlay&) = delete;
    EffectPlay& operator=(const EffectPlay&) = delete;

    virtual ~EffectPlay();
    virtual const char* getClassName() const;
    virtual void update(float dt);
    virtual void queueDraw();
    virtual void stop(bool immediate);

    // Set and still carrying the serial it was given.
    bool isValid() const;
    const State& state() const { return *_state; }

private:
    State* _state;
};

} // namespace XelEngine
