#pragma once

#include "Runtime/Private/Obj/CollisionBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace XelEngine::Component {

class Movement;

// The weights, locks and accumulated pushes of a blocking body.
struct BlockData {
    float pushPower = 1.0f;
    float pushResistance = 1.0f;
    std::uint8_t isStatic = 0;
    std::uint8_t groundAware = 0;
    // Pushes from partners since the last afterHits.
    Vector4 pushAccum{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t lockX = 0;
    std::uint8_t lockY = 0;
    std::uint8_t lockZ = 0;
    // The movement components among the root's children.
    std::vector<Movement*> movements;
};

// The blocking body: when two blocks touch, each works out how far the other must move to get out of
// it (by push power and resistance, the static field and per-axis locks) and the other turns the sum
// into a move after the contact. Field map blocks are static and tell bodies whether they stand on
// ground.
// Threads: resolveField and afterHits where the pair is tested (Update thread for bodies, the
// collision-field worker for the field); the setters on the Update thread.
class CollisionBlock : public CollisionBase {
public:
    CollisionBlock();
    ~CollisionBlock() override;

    // Not direct: a push, accumulated until afterHits.
    void addMove(const Vector4& move, bool direct) override;
    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override;
    void onHit(HitList& hits) override;
    void afterHits(HitList& hits) override;
    virtual void setAxisLocks(bool lockX, bool lockY, bool lockZ);

    // Pushes the partner out of this block.
    void resolveField(HitList& hits);
    std::vector<Movement*> getMovements() const;
    BlockData& blockData() { return *_block; }

private:
    std::unique_ptr<BlockData> _block;
};

// The one block a field map gathers its polygon blocks under: it answers the polygon queries by asking
// the blocks of the current selection.
// Threads: selectCandidates on the collision-field worker; the queries from any thread (each block
// locks its polygon data); the block list follows tree changes on the Update thread.
class FieldCollisionBlockTop : public CollisionBlock {
public:
    FieldCollisionBlockTop();
    ~FieldCollisionBlockTop() override;

    void onAddDescendant(ComponentBase* descendant) override;
    void onRemoveDescendant(ComponentBase* descendant) override;
    void registerClassNames() override;
    const char* getClassName() const override;
    bool segmentQuery(const Vector4& start, const Vector4& end, CollisionContact* contact,
                      std::int32_t filter) override;
    bool sphereQuery(const Vector4& centre, float radius, std::vector<CollisionContact>* contacts,
                     std::int32_t filter) override;
    // The best contact of the candidates: the greatest depth value, the first on a tie.
    bool nearestSphereQuery(const Vector4& centre, float radius, CollisionContact& contact) override;

    // The active blocks (other than the top) whose mask covers the partner's group; every active block
    // without a partner.
    void selectCandidates(CollisionBase* partner);
    // The name the engine side calls.
    void selectParts(CollisionBase* partner) { selectCandidates(partner); }

    const std::vector<CollisionBlock*>& blocks() const { return _blocks; }
    std::vector<CollisionBlock*> candidates() const;

private:
    void refreshBlocks(ComponentBase* leaving);

    std::vector<CollisionBlock*> _blocks;
    std::vector<CollisionBlock*> _candidates; // slots reused
    std::int32_t _candidateCount = 0;
};

} // namespace XelEngine::Component

namespace XelEngine {
using Component::FieldCollisionBlockTop;
}
