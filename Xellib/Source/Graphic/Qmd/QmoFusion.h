#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {

class CQmoInstance;

// One per node of the motion being faded out.
struct alignas(16) FusionRecord {
    static constexpr std::uint32_t kUnresolved = 0x1;
    static constexpr std::uint32_t kExcluded = 0x2;

    Matrix44 matrix;        // the pose saved when the blend started
    std::uint32_t hash = 0; // name hash of the node in the old motion
    std::int32_t target = -1;
    std::uint32_t flags = 0;
};

static_assert(sizeof(FusionRecord) == 80, "the engine carves 80-byte blend records");

// Cross-fades from the pose a model had when its motion changed to the new motion's pose, node by node,
// matching nodes by name.
// Threads: all operations on the one thread that runs the owner's update (Update).
class CQmoFusion {
public:
    static constexpr std::uint32_t kHoldTime = 0x1; // the instance's time stands while the blend runs

    CQmoFusion() = default;
    CQmoFusion(const CQmoFusion&) = delete;
    CQmoFusion& operator=(const CQmoFusion&) = delete;

    virtual ~CQmoFusion();
    virtual void reset();
    virtual void release();
    virtual void construct(std::int32_t recordCount, void* block);
    virtual void update(CQmoInstance& instance, float dt);
    // Saves the instance's current pose under its current motion's node names; only as many nodes as
    // the capacity holds are saved.
    virtual void start(CQmoInstance& instance, float duration, std::uint32_t blendFlags);
    virtual bool setDuration(float duration);
    virtual void setNodeExcluded(std::int32_t record, bool on);

    bool isActive() const noexcept { return _active != 0; }
    float getElapsed() const noexcept { return _elapsed; }
    float getDuration() const noexcept { return _duration; }
    std::uint32_t getBlendFlags() const noexcept { return _blendFlags; }
    std::int32_t getCapacity() const noexcept { return _capacity; }
    std::int32_t getActiveCount() const noexcept { return _activeCount; }
    const FusionRecord* getRecords() const noexcept { return _records; }

private:
    void* _ownedBlock = nullptr;
    FusionRecord* _records = nullptr;
    std::int32_t _capacity = 0;
    std::int32_t _activeCount = 0;
    std::int32_t _active = 0;
    float _elapsed = 0.0f;
    float _duration = 0.0f;
    std::uint32_t _blendFlags = 0;
};

// Blends two node matrices: translation and scale linearly, rotation by slerp; t = 0 gives a, t = 1 b.
// A side whose rotation cannot be read (zero axis, NaN) blends as the identity rotation; never throws.
void blendPose(Matrix44& out, const Matrix44& a, const Matrix44& b, float t) noexcept;
// For each node below a's motion's node count: target's matrix := blendPose(a's, b's, t). Nothing when a
// has no motion or one of the three has no matrices.
void blendInstances(CQmoInstance& target, const CQmoInstance& a, const CQmoInstance& b, float t);

} // namespace Xellib
