#pragma once
// The emitter of one effect unit (and of each child link behind it): a fixed array of particles that it
// spawns by its node's timing, updates, hands to its child emitter and draws through its node's chain of
// draw records. Emitters live in their effect instance's block and are driven by that instance on the
// thread that advances it; draw runs on the main thread in the effect draw pass.

#include <cstdint>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Xellib/Source/System/VectorMath.h"

namespace XelEngine {
struct EffectDataSet;
}

namespace Fx {

class fxShaderAccessor;

// Base of the effect system's objects that live in engine blocks; no virtual operations.
class fxMemory {};

class fxEmitterBase : public fxMemory {
public:
    // Draw-record chains are cut after this many records, so a cycle cannot hang the draw pass.
    static constexpr int kMaxDrawRecords = 11;

    fxEmitterBase() = default;
    fxEmitterBase(const fxEmitterBase&) = delete;
    fxEmitterBase& operator=(const fxEmitterBase&) = delete;

    virtual ~fxEmitterBase();
    // Capacity particle records (0 without a node or for a negative capacity).
    virtual std::uint32_t getParticleMemorySize() const;
    // The emission step of one frame.
    virtual void emit(const Xellib::Matrix44& spawnMatrix, const Xellib::Matrix44& worldMatrix,
                      const Xellib::Vector4& scale, const Xellib::Vector4* inheritedVelocity,
                      const Xellib::Vector4* target);
    virtual void emitBurstAtOrigin(const Xellib::Matrix44& spawnMatrix, const Xellib::Vector4* target);
    // Particle update and child emission, then the child's update and advanceTime.
    virtual void update();
    virtual void advanceTime();
    // The node's draw chain with the colour (none: white) and the unit's placement flags, then the child.
    virtual void draw(const Xellib::Vector4* colour, std::uint8_t drawFlags);
    // One draw record: its blending, depth, culling and scene textures, then its kind (an empty sprite
    // sheet is written back as one cell).
    virtual void drawRecord(DrawRecord& record);
    virtual void drawQuads(const DrawRecord& record);
    virtual void drawFlatQuads(const DrawRecord& record);
    virtual void drawSprites(const DrawRecord& record);
    virtual void drawRings(const DrawRecord& record);
    virtual void drawSpirals(const DrawRecord& record);
    virtual void drawShadedSprites(const DrawRecord& record);
    virtual void drawFacingQuads(const DrawRecord& record);
    virtual void drawRibbon(const DrawRecord& record, bool flag);
    virtual void reserved0();
    virtual void drawStretchedQuads(const DrawRecord& record);
    virtual void reserved1();
    virtual void drawModels(const DrawRecord& record);
    virtual void drawGlowSprites(const DrawRecord& record);
    virtual void drawShards(const DrawRecord& record);
    virtual void drawSceneColourQuads(const DrawRecord& record);
    virtual void drawSceneColourSprites(const DrawRecord& record);
    virtual void drawBeams(const DrawRecord& record);
    virtual void reserved2();
    // Clears the particles and timers, then the child's.
    virtual void reset();
    // Texture number of the data set's texture on a stage of the accessor; a number outside the texture
    // binds nothing.
    virtual void bindTexture(fxShaderAccessor& accessor, std::int32_t number, std::int32_t stage);

    // Binds the emitter to its set and node (none: an emitter that does nothing).
    void bind(const XelEngine::EffectDataSet* set, EmitterNode* node);
    bool canEmit() const;
    // The clock truncated toward zero, clamped to the i16 range.
    std::int16_t getFrame() const;
    // Alive particles into list in slot order; farthest first when sorting is allowed and the record asks.
    std::int32_t gatherParticles(fxCoreBase** list, const DrawRecord& record, bool sortAllowed) const;
    // The full matrix of a model particle by the record's orientation kind; false (nothing to draw) when
    // the orientation has no defined direction (a still particle, a particle at the eye).
    bool computeParticleMatrix(Xellib::Matrix44& out, const fxCoreBase& particle,
                               const DrawRecord& record) const;
    // Youngest first; free particles last.
    static void sortParticlesByAge(fxCoreBase** list, std::int32_t count);
    void spawnParticles(fxCoreBase* particles, Xellib::Matrix44& spawnMatrix,
                        const Xellib::Vector4* inheritedVelocity);
    void updateParticles(fxCoreBase* particles);

    std::int32_t capacity() const;
    bool hasChild() const { return next != nullptr && next != this; }
    const ParticleRecord* particleRecord() const;
    const DrawRecord* firstDrawRecord() const;

    EmitterNode* node = nullptr;
    fxEmitterBase* next = nullptr; // the child; none or itself means none
    fxCoreBase* particles = nullptr;
    Xellib::Matrix44 outerMatrix = Xellib::Matrix44::identity();
    std::uint8_t hasFreeSlot = 1;
    std::uint8_t spawnAtParticle = 0;
    Xellib::Vector4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    Xellib::Matrix44 instanceMatrix = Xellib::Matrix44::identity();
    Xellib::Matrix44 worldMatrix = Xellib::Matrix44::identity();
    Xellib::Vector4 emissionPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float clock = 0.0f;
    float previousClock = 0.0f;
    std::uint8_t drawFlags = 0;
    std::uint8_t intervalCrossed = 1;
    float spawnTime = 0.0f;
    float accumulatedTime = 0.0f;
    float previousAccumulatedTime = 0.0f;
    const XelEngine::EffectDataSet* set = nullptr;
    Xellib::Vector4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    const Xellib::Vector4* target = nullptr;
    std::uint8_t burstDone = 0;
    Xellib::Vector4 previousUnitPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Vector4 unitPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Xellib::Matrix44 unitMatrix = Xellib::Matrix44::identity();

private:
    fxEmitterState spawnState() const;
    std::uint8_t updateSlots(fxCoreBase* slots);
    void spawnAlongPath(Xellib::Matrix44& spawnMatrix, const Xellib::Vector4* inheritedVelocity);
    bool fadeAlpha(float& alpha) const;
};

} // namespace Fx
