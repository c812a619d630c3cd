#pragma once
// One particle of an emitter: spawned and aged along its particle record's curves and random ranges.
// Emitters own fixed arrays of them; draw kinds read the fields. The thread that advances the effect.

#include <cstdint>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Fx {

// The effect system's frame step (1.0 per frame at 60 frames a second), kept per thread: whoever
// advances an instance sets it just before.
float frameStep();
void setFrameStep(float step);

// What a spawn reads of its emitter. The node is written: a box shape keeps its second vector as the
// negated first.
struct fxEmitterState {
    EmitterNode* node = nullptr;
    const ParticleRecord* record = nullptr;
    const DrawRecord* draw = nullptr; // the node's first draw record
    Xellib::Matrix44 worldMatrix = Xellib::Matrix44::identity();
    float spawnTime = 0.0f; // particles spawn only on whole values
    float clock = 0.0f;     // the emitter's frame
    bool spawnAtParticle = false;
};

class fxCoreBase {
public:
    enum Alive : std::uint8_t { kFree = 0, kAlive = 2, kLate = 3 };

    fxCoreBase();
    virtual ~fxCoreBase();
    virtual void onSpawn(const ParticleRecord& record, const DrawRecord& draw);
    virtual void onUpdate(const ParticleRecord& record, const DrawRecord& draw, std::int16_t frame);

    // One spawn attempt; a declined attempt leaves the particle untouched.
    static void spawn(fxCoreBase& particle, const fxEmitterState& emitter,
                      const Xellib::Matrix44& spawnMatrix, const Xellib::Vector4* inheritedVelocity);
    // One frame of an alive particle.
    static void update(fxCoreBase& particle, const ParticleRecord& record, const DrawRecord& draw,
                       std::int16_t frame, const Xellib::Vector4* target);
    // The orbit offset (the record's orbit curves) turned by m and the particle's rotation, plus the
    // position.
    static Xellib::Vector4 worldPosition(const fxCoreBase& particle, const ParticleRecord& record,
                                         const Xellib::Matrix44& m);
    // The same with the particle's rotation matrix already made.
    static Xellib::Vector4 worldPosition(const fxCoreBase& particle, const ParticleRecord& record,
                                         const Xellib::Matrix44& m, const Xellib::Matrix44& rotation);
    static Xellib::Vector4 colour(const fxCoreBase& particle, const DrawRecord& draw);
    static Xellib::Vector4 plainColour(const fxCoreBase& particle, const DrawRecord& draw);

    std::uint8_t alive = kFree;
    std::uint8_t childState = 0; // 0 none, 1 emit this frame, 2 emit once now, 3 done
    std::int16_t modelIndex = 0;
    std::int16_t cell = 0;
    Xellib::Vector4 handOver;
    float seed = 0.0f;
    float ageFraction = 0.0f;
    std::int32_t life = 0;
    float damping = 0.0f;
    Xellib::Vector4 position{0, 0, 0, 1};
    Xellib::Vector4 rotation{0, 0, 0, 1};
    Xellib::Vector4 scale{1, 1, 1, 1};
    Xellib::Vector4 velocity{0, 0, 0, 1};
    Xellib::Vector4 rotationSpeed{0, 0, 0, 1}; // the rotation offset with the absolute-rotation flag
    Xellib::Vector4 baseScale{1, 1, 1, 1};
    float wobble = 0.0f;
    Xellib::Vector4 randomColour;
    Xellib::Vector4 facing;
    Xellib::Matrix44 spawnMatrix = Xellib::Matrix44::identity();
    float age = 0.0f;
    std::int32_t childCounter = 0;
    Xellib::Vector4 orbitBase{0, 0, 0, 1};
    Xellib::Vector4 orbitRange{0, 0, 0, 1};
    Xellib::Vector4 spawnScale{1, 1, 1, 1};
};

} // namespace Fx
