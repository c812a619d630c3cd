#pragma once
// One playing effect: a slot of the effect manager's pool of 128. Its units each own a chain of emitters
// laid out in one engine block; their particles share a second block. The slot is driven by the one handle
// that started it, on whichever thread advances that handle; drawn on the main thread.

#include <atomic>
#include <cstdint>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Fx {
class fxEmitterBase;
}

namespace XelEngine {

struct EffectDataSet;

struct EffectInstance {
    std::uint32_t nameHash = 0;
    Fx::Vector3f translation{0.0f, 0.0f, 0.0f};
    Fx::Vector3f rotation{0.0f, 0.0f, 0.0f};
    Fx::Vector3f scale{1.0f, 1.0f, 1.0f};
    float time = -1.0f; // frames since the start; -1 before it
    std::int16_t unitCount = 0;
    Fx::EffectUnit* units = nullptr;
    Xellib::Matrix44 startWorld = Xellib::Matrix44::identity();
    const EffectDataSet* set = nullptr;
    float elapsed = 0.0f; // frames, for the shader timer
    Fx::EffectUnit* unitCopy = nullptr;
    Fx::fxEmitterBase* emitters = nullptr;
    void* particleBlock = nullptr;
    std::int32_t emitterCount = 0;
    std::uint8_t emitting = 1;
    Xellib::Matrix44 world = Xellib::Matrix44::identity(); // the owner writes it every frame
    // Written when the slot is taken or freed; read by handles on other threads.
    std::atomic<std::int32_t> serial{0};
    std::atomic<bool> inUse{false};

    // Fills the slot from an effect and lays out its emitters and particles; false (nothing kept) when the
    // engine arena cannot hold them.
    bool fill(const Fx::EffectRecord& effect, const EffectDataSet& dataSet);
    // The first emitter of a unit (its chain follows through next).
    Fx::fxEmitterBase* unitEmitter(std::int32_t unit) const;
    // The first update: keeps the matrix as the start world matrix, resets the emitters and runs one step.
    void start(const Xellib::Matrix44& worldMatrix, bool mirror);
    // One frame of every unit whose start frame has come, then time += the frame step.
    void step(const Xellib::Matrix44& worldMatrix, bool emit, bool mirror);
    // Started, and a unit still to start or a particle alive.
    bool isAlive() const;
    // Fade-out starts; immediate frees the slot, soft stops emission and kills looping particles.
    void stop(bool immediate);
    // Returns the blocks and frees the slot (serial 0, not in use).
    void release();

private:
    void place(std::int32_t unit, const Xellib::Matrix44& worldMatrix, bool emit,
               const Xellib::Matrix44& effectLocal, const Xellib::Matrix44& effectRS);
};

} // namespace XelEngine
