#pragma once

#include "Xellib/Source/Graphic/Qmd/MotionNodeRecord.h"
#include "Xellib/Source/Resource/Handle.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cstdint>

namespace Xellib {

class CQmd2;
class CQmo;
class CQmoFusion;
class CQmoMovable;

// The playing state of one motion over a set of motion nodes: evaluates the motion at the current frame
// into the output matrices, lets the blend and the root-motion extractor work on the result, then
// advances the frame (loop -> wrap to the loop start; no loop -> stop at the end frame).
// Threads: all operations on the one thread that runs the owner's update (Update).
class CQmoInstance {
public:
    static constexpr std::uint32_t kReachedEnd = 0x1;
    static constexpr std::uint32_t kStopped = 0x2;
    static constexpr std::uint32_t kLoop = 0x10;
    static constexpr std::uint32_t kInterpolate = 0x80;
    static constexpr std::uint32_t kMotionOrder = 0x100;

    CQmoInstance();
    CQmoInstance(const CQmoInstance&) = delete;
    CQmoInstance& operator=(const CQmoInstance&) = delete;

    virtual ~CQmoInstance();
    virtual void reset();
    virtual void release();
    virtual void construct(std::int32_t nodeCount, void* block);
    virtual void update(float dt);
    // The handle-taking operations release the handle they receive in every case. Typed access throws
    // std::domain_error("Null pointer access. I am unavailable.") for an empty or mistyped handle; the
    // instance then keeps its previous motion and the handle that keeps it alive.
    virtual void changeExpandedMotion(Resource::Handle handle, float blendTime, std::uint32_t blendFlags);
    virtual void changeMotionResource(Resource::Handle handle, float blendTime, std::uint32_t blendFlags);
    virtual void changeMotion(CQmo* motion, float blendTime, std::uint32_t blendFlags);
    virtual void bindExpandedMotion(Resource::Handle handle);
    virtual void bindMotionResource(Resource::Handle handle);
    virtual void bindMotion(CQmo* motion);
    virtual void setMatrices(Matrix44* matrices);
    virtual Matrix44* getMatrices() const;
    virtual void clearMotion();
    virtual void mapNodesFromModel(Resource::Handle model);
    virtual void mapNodes(const CQmd2* model);
    virtual void disableNodes(const std::int32_t* indices, std::int32_t count);
    virtual void enableAllNodes();
    // Pairs {a, b}: a takes b's pose mirrored and b takes a's. Pairs naming a record outside the
    // instance are skipped.
    virtual void setMirrorPairs(const std::int32_t* pairs, std::int32_t count);
    virtual void clearMirrorPairs();
    virtual void setFusion(CQmoFusion* fusion);
    virtual void setMovable(CQmoMovable* movable);
    virtual void setFrame(float frame);
    virtual float getFrame() const;
    virtual void setSpeed(float speed);
    virtual float getSpeed() const;
    virtual void setLoopStart(float frame);
    virtual float getLoopStart() const;
    virtual void setEndFrame(float frame);
    virtual float getEndFrame() const;
    virtual bool hasMotion() const;
    virtual void setLoop(bool on);
    virtual void setInterpolate(bool on);
    virtual void setMotionOrder(bool on);
    virtual bool isLoop() const;
    virtual bool hasReachedEnd() const;
    virtual bool isStopped() const;
    virtual void getNodeTranslation(Vector4& out, std::int32_t node, float frame);
    virtual void getNodeRotation(Vector4& out, std::int32_t node, float frame);
    virtual void getNodeScale(Vector4& out, std::int32_t node, float frame);
    virtual void getNodeMatrix(Matrix44& out, std::int32_t node, float frame);

    // mapNodes over a model's node table: 24-byte entries, each beginning with the node's name hash.
    void mapNodeTable(const std::uint8_t* entries, std::int32_t count);

    CQmo* getMotion() const noexcept { return _motion; }
    MotionNodeRecord* getRecords() const noexcept { return _records; }
    std::int32_t getNodeCount() const noexcept { return _nodeCount; }
    std::uint32_t getFlags() const noexcept { return _flags; }
    CQmoFusion* getFusion() const noexcept { return _fusion; }
    CQmoMovable* getMovable() const noexcept { return _movable; }

protected:
    void setFlag(std::uint32_t bit, bool on) noexcept { _flags = on ? (_flags | bit) : (_flags & ~bit); }
    // Gives up a block construct took from the memory registry.
    void freeOwnedBlock();
    // Sets up the records of block for a node count.
    void initRecords(void* block, std::int32_t nodeCount);
    // Points the records' channel groups at each of the motion's nodes' tracks, cursors at 0.
    static void bindTracks(MotionNodeRecord* records, std::int32_t recordCount, const CQmo& motion);
    // frame >= end: flag bit 0; with loop back to the loop start, else stopped at the end.
    void finishStep(float end, bool carry);

    void* _ownedBlock = nullptr;
    MotionNodeRecord* _records = nullptr;
    std::int32_t _nodeCount = 0;
    float _frame = 0.0f;
    float _speed = 1.0f;
    CQmo* _motion = nullptr;
    Resource::Handle _motionHandle;
    Resource::Handle _expandedHandle;
    Matrix44* _matrices = nullptr;
    CQmoFusion* _fusion = nullptr;
    CQmoMovable* _movable = nullptr;
    std::uint32_t _flags = kLoop;
    float _loopStart = 0.0f;
    float _endFrame = 0.0f;
};

} // namespace Xellib
