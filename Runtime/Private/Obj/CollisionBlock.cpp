#include "Runtime/Private/Obj/CollisionBlock.h"

#include "Runtime/Private/Obj/CollisionOverlap.h"
#include "Runtime/Private/Obj/CollisionVector.h"
#include "Runtime/Private/Obj/Component/Move/Movement.h"
#include "Runtime/Private/System/WorldManager.h"
#include "Xellib/Source/System/ThreadScratch.h"

#include <algorithm>
#include <cmath>

namespace XelEngine::Component {

using namespace CollisionVector;

namespace {

Vector4 xyz(const Vector4& v) {
    return {v.x, v.y, v.z, 0.0f};
}

float length3(const Vector4& v) {
    return std::sqrt(lengthSq(xyz(v)));
}

Vector4 worldDown() {
    const float* down = WorldManager::getInstance()->params()->gravityDirection;
    return {down[0], down[1], down[2], 0.0f};
}

// The axis and half inner length of a capsule shape, turned by the block's rotation order.
struct CapsuleAxis {
    float radius;
    float inner;
    Vector4 axis;
};

CapsuleAxis capsuleAxis(const ComponentBase& block, const CollisionShape& shape) {
    const float r = shape.scale.x * shape.size[0];
    const float inner = shape.scale.y * shape.size[1] * 0.5f - r;
    return {r, inner, rotate(block.eulerToMatrix(shape.rotation), {0.0f, 1.0f, 0.0f, 1.0f})};
}

float distanceToCapsuleAxis(const CapsuleAxis& c, const Vector4& centre, const Vector4& point) {
    const Vector4 top = add(centre, mul(c.axis, c.inner));
    const Vector4 bottom = sub(centre, mul(c.axis, c.inner));
    return std::sqrt(closestPointOnSegment(xyz(point), xyz(top), xyz(bottom), nullptr));
}

// Turns a push into the block's own axes, drops the locked ones and keeps the length; false when
// nothing is to be applied.
bool applyLocks(CollisionBlock& block, Vector4& total) {
    const BlockData& data = block.blockData();
    const int locks = (data.lockX != 0) + (data.lockY != 0) + (data.lockZ != 0);
    if (locks == 0) {
        return true;
    }
    if (locks == 3) {
        return false;
    }
    const float length = length3(total);
    if (length <= 0.0f) {
        return false;
    }
    Vector4 rotation;
    block.getWorldRotation(rotation);
    const Matrix44 e = block.eulerToMatrix(rotation);
    // A rotation's inverse is its transpose.
    Vector4 local{e.m[0][0] * total.x + e.m[1][0] * total.y + e.m[2][0] * total.z,
                  e.m[0][1] * total.x + e.m[1][1] * total.y + e.m[2][1] * total.z,
                  e.m[0][2] * total.x + e.m[1][2] * total.y + e.m[2][2] * total.z, 0.0f};
    if (data.lockX != 0) {
        local.x = 0.0f;
    }
    if (data.lockY != 0) {
        local.y = 0.0f;
    }
    if (data.lockZ != 0) {
        local.z = 0.0f;
    }
    const float kept = length3(local);
    if (kept <= 0.0f) {
        return false;
    }
    local = mul(local, length / kept);
    const Vector4 world = rotate(e, local);
    total = {world.x, world.y, world.z, total.w};
    return true;
}

} // namespace

// ---- CollisionBlock -------------------------------------------------------------------------------

CollisionBlock::CollisionBlock() : _block(std::make_unique<BlockData>()) {
    maskStart = 1;
    groupStart = 3;
    mask = maskStart;
    group = groupStart;
}

CollisionBlock::~CollisionBlock() = default;

void CollisionBlock::registerClassNames() {
    CollisionBase::registerClassNames();
    registerClassName("CollisionBlock");
}

const char* CollisionBlock::getClassName() const {
    return "CollisionBlock";
}

void CollisionBlock::addMove(const Vector4& move, bool direct) {
    if (direct) {
        ComponentBase::addMove(move, direct);
        return;
    }
    _block->pushAccum.x += move.x;
    _block->pushAccum.y += move.y;
    _block->pushAccum.z += move.z;
}

void CollisionBlock::onTreeChanged() {
    CollisionBase::onTreeChanged();
    _block->movements.clear();
    if (ComponentBase* root = getRoot()) {
        for (ComponentBase* child : root->getChildren()) {
            if (auto* movement = dynamic_cast<Movement*>(child)) {
                _block->movements.push_back(movement);
            }
        }
    }
}

std::vector<Movement*> CollisionBlock::getMovements() const {
    return _block->movements;
}

void CollisionBlock::setAxisLocks(bool lockX, bool lockY, bool lockZ) {
    _block->lockX = lockX ? 1 : 0;
    _block->lockY = lockY ? 1 : 0;
    _block->lockZ = lockZ ? 1 : 0;
}

void CollisionBlock::onHit(HitList& hits) {
    resolveField(hits);
}

void CollisionBlock::afterHits(HitList&) {
    ComponentBase::addMove(_block->pushAccum, true);
    _block->pushAccum = {0.0f, 0.0f, 0.0f, 1.0f};
}

void CollisionBlock::resolveField(HitList& hits) {
    const BlockData& own = *_block;
    float power = own.pushPower;
    if (power <= 0.0f) {
        return;
    }
    auto* partner = dynamic_cast<CollisionBlock*>(hits.partner);
    if (partner == nullptr) {
        return;
    }
    const BlockData& other = partner->blockData();
    float resistance = other.pushResistance;
    if (other.isStatic != 0 && own.isStatic == 0) {
        return; // a body never pushes the field
    }
    if (other.isStatic != 0 && own.isStatic != 0) {
        if (lengthSq(xyz(partner->getMove())) <= 0.0f) {
            return;
        }
        if (lengthSq(xyz(getMove())) > 0.0f) {
            power = 1.0f;
            resistance = 1.0f;
        } else {
            resistance = 0.0f;
        }
    } else if (own.isStatic != 0) {
        resistance = 0.0f;
    }
    const float share = power / (resistance + power);

    const CollisionShape sk = getWorldShape(true);
    // A list the thread keeps from hit to hit.
    Xellib::ThreadScratch<std::vector<Vector4>, CollisionBlock> scratch;
    std::vector<Vector4>& pushes = scratch.get();
    pushes.clear();
    bool grounded = true;
    bool adjustEach = true;
    const Vector4 p = hits.point;
    const Vector4 n = hits.normal;
    const auto pushAgainst = [&](float depth) { return mul(neg(xyz(n)), depth * share); };

    switch (sk.kind) {
    case CollSphere:
    case CollFan:
        pushes.push_back(pushAgainst(sk.scale.x * sk.size[0] - length3(sub(p, sk.position))));
        break;
    case CollCapsule: {
        const CapsuleAxis c = capsuleAxis(*this, sk);
        pushes.push_back(pushAgainst(c.radius - distanceToCapsuleAxis(c, sk.position, p)));
        break;
    }
    case CollSweptSphere: {
        const float d =
            std::sqrt(closestPointOnSegment(xyz(p), xyz(sk.position), xyz(sk.startPosition), nullptr));
        pushes.push_back(pushAgainst(sk.scale.x * sk.size[0] - d));
        break;
    }
    case CollBox:
    case CollOrientedBox:
    case CollPolyData: {
        const CollisionShape sq = partner->getWorldShape(true);
        if (hits.entries.empty()) {
            break;
        }
        const auto filtered = [&](Vector4 push) {
            for (Movement* movement : partner->blockData().movements) {
                movement->resolvePush(push, own.groundAware != 0 && grounded);
            }
            return push;
        };
        if (sq.kind == CollCapsule) {
            const CapsuleAxis c = capsuleAxis(*this, sq);
            Vector4 pos = sq.position;
            for (const HitEntry& e : hits.entries) {
                const Vector4 push =
                    mul(neg(xyz(e.normal)), (c.radius - distanceToCapsuleAxis(c, pos, e.point)) * share);
                pushes.push_back(push);
                pos = add(pos, push);
            }
            break;
        }
        float c = 0.0f;
        switch (sq.kind) {
        case CollSphere:
        case CollFan:
        case CollSweptSphere:
            c = sq.scale.x * sq.size[0];
            break;
        case CollBox:
        case CollOrientedBox:
            c = boxDepthBelowCentre(sq);
            break;
        default:
            c = -1.0f;
            break;
        }
        if (c < 0.0f) {
            break; // polygon data against polygon data: no push
        }
        adjustEach = false;
        const float moved = lengthSq(xyz(sub(sq.startPosition, sq.position)));
        if (sk.kind == CollPolyData && c * c > moved) {
            bool probe = true;
            if (sq.kind == CollSweptSphere) {
                partner->updateWorldMatrix(true);
                const Vector4 up = partner->impl().worldAxes[1];
                const Vector4 dir = normalized(xyz(sub(sq.position, sq.startPosition)));
                probe = -dot(xyz(up), dir) > 0.8f;
            }
            if (probe) {
                Vector4 from = sq.position;
                Vector4 to = add(sq.position, mul(worldDown(), c * 1.414f));
                to.w = from.w;
                grounded = checkCollisionRay(from, to, nullptr);
            }
        }
        Vector4 pos = sq.position;
        for (const std::int32_t kind : {1, 2, 3}) {
            Vector4 maxFace{0.0f, 0.0f, 0.0f, 0.0f};
            Vector4 minFace{0.0f, 0.0f, 0.0f, 0.0f};
            for (const HitEntry& e : hits.entries) {
                if (e.contactKind != kind) {
                    continue;
                }
                const Vector4 m = neg(xyz(e.normal));
                const Vector4 d = xyz(sub(e.point, pos));
                const float x = dot(m, d);
                if (x > 0.0f) {
                    if (kind == 3 && lengthSq(d) > c * c) {
                        continue;
                    }
                    // Already behind the plane at its start: no pull through walls.
                    if (dot(normalized(xyz(sub(e.point, sq.startPosition))), m) > 0.0f) {
                        continue;
                    }
                }
                float depth = x + c;
                if (kind == 3) {
                    if (lengthSq(d) > c * c) {
                        continue;
                    }
                    const Vector4 q = sub(d, mul(m, x));
                    depth = x + std::sqrt(std::fabs(c * c - lengthSq(q)));
                }
                if (depth <= 0.0f) {
                    continue;
                }
                const Vector4 push = filtered(mul(m, depth * share));
                if (kind == 2) {
                    maxFace = {std::max(maxFace.x, push.x), std::max(maxFace.y, push.y),
                               std::max(maxFace.z, push.z), 0.0f};
                    minFace = {std::min(minFace.x, push.x), std::min(minFace.y, push.y),
                               std::min(minFace.z, push.z), 0.0f};
                } else {
                    pos = add(pos, push);
                    pushes.push_back(push);
                }
            }
            if (kind == 2) {
                pos = add(pos, add(maxFace, minFace));
                pushes.push_back(maxFace);
                pushes.push_back(minFace);
            }
        }
        break;
    }
    default:
        break;
    }

    Vector4 total{0.0f, 0.0f, 0.0f, 1.0f};
    for (Vector4 push : pushes) {
        if (adjustEach) {
            for (Movement* movement : other.movements) {
                movement->resolvePush(push, own.groundAware != 0 && grounded);
            }
        }
        total = {total.x + push.x, total.y + push.y, total.z + push.z, total.w};
    }
    if (!applyLocks(*this, total) || !applyLocks(*partner, total)) {
        return;
    }
    partner->addMove(total, false);
}

// ---- FieldCollisionBlockTop ------------------------------------------------------------------------

FieldCollisionBlockTop::FieldCollisionBlockTop() {
    CollisionShape shape;
    shape.kind = CollPolyData;
    shape.position = {0.0f, 0.0f, 0.0f, 0.0f};
    shape.startPosition = {0.0f, 0.0f, 0.0f, -1.0f};
    shape.scale = {1.0f, 1.0f, 1.0f, 1.0f};
    shape.rotation = {0.0f, 0.0f, 0.0f, 0.0f};
    shape.rotationMatrix = Matrix44::identity();
    setCustomShape(shape);
}

FieldCollisionBlockTop::~FieldCollisionBlockTop() = default;

void FieldCollisionBlockTop::registerClassNames() {
    CollisionBlock::registerClassNames();
    registerClassName("FieldCollisionBlockTop");
}

const char* FieldCollisionBlockTop::getClassName() const {
    return "FieldCollisionBlockTop";
}

void FieldCollisionBlockTop::refreshBlocks(ComponentBase* leaving) {
    _blocks.clear();
    for (CollisionBlock* block : collectComponents<CollisionBlock>("CollisionBlock")) {
        if (block != this && block != leaving) {
            _blocks.push_back(block);
        }
    }
    // Until the field worker selects, queries see every active block.
    selectCandidates(nullptr);
}

void FieldCollisionBlockTop::onAddDescendant(ComponentBase* descendant) {
    CollisionBlock::onAddDescendant(descendant);
    refreshBlocks(nullptr);
}

void FieldCollisionBlockTop::onRemoveDescendant(ComponentBase* descendant) {
    CollisionBlock::onRemoveDescendant(descendant);
    refreshBlocks(descendant);
}

void FieldCollisionBlockTop::selectCandidates(CollisionBase* partner) {
    _candidateCount = 0;
    for (CollisionBlock* block : _blocks) {
        if (block == this || !block->isActive() ||
            (partner != nullptr && (block->mask & partner->group) == 0)) {
            continue;
        }
        if (static_cast<std::size_t>(_candidateCount) < _candidates.size()) {
            _candidates[static_cast<std::size_t>(_candidateCount)] = block;
        } else {
            _candidates.push_back(block);
        }
        ++_candidateCount;
    }
}

std::vector<CollisionBlock*> FieldCollisionBlockTop::candidates() const {
    return {_candidates.begin(), _candidates.begin() + _candidateCount};
}

bool FieldCollisionBlockTop::segmentQuery(const Vector4& start, const Vector4& end, CollisionContact* contact,
                                          std::int32_t filter) {
    bool any = false;
    float best = 1.0f;
    for (std::int32_t i = 0; i < _candidateCount; ++i) {
        CollisionContact found = contact != nullptr ? *contact : CollisionContact();
        if (!_candidates[static_cast<std::size_t>(i)]->segmentQuery(start, end, &found, filter)) {
            continue;
        }
        any = true;
        if (found.distance < best) {
            best = found.distance;
            if (contact != nullptr) {
                *contact = found;
            }
        }
    }
    return any;
}

bool FieldCollisionBlockTop::sphereQuery(const Vector4& centre, float radius,
                                         std::vector<CollisionContact>* contacts, std::int32_t filter) {
    // Lists the thread keeps between queries.
    Xellib::ThreadScratch<std::vector<CollisionContact>, FieldCollisionBlockTop> scratch;
    Xellib::ThreadScratch<std::vector<CollisionContact>, CollisionBlock> foundScratch;
    std::vector<CollisionContact>& found = foundScratch.get();
    std::vector<CollisionContact>& all = contacts != nullptr ? *contacts : scratch.get();
    all.clear();
    for (std::int32_t i = 0; i < _candidateCount; ++i) {
        found.clear(); // a block that cannot answer leaves the list as it was
        _candidates[static_cast<std::size_t>(i)]->sphereQuery(centre, radius, &found, filter);
        all.insert(all.end(), found.begin(), found.end());
    }
    return !all.empty();
}

bool FieldCollisionBlockTop::nearestSphereQuery(const Vector4& centre, float radius,
                                                CollisionContact& contact) {
    bool any = false;
    CollisionContact best = contact;
    for (std::int32_t i = 0; i < _candidateCount; ++i) {
        CollisionContact found = contact;
        if (_candidates[static_cast<std::size_t>(i)]->nearestSphereQuery(centre, radius, found) &&
            (!any || found.distance > best.distance)) {
            best = found;
            any = true;
        }
    }
    contact = best;
    return any;
}

} // namespace XelEngine::Component
