/*
 * Simulates particle chains and two bust bodies on a character's joints and turns the result into
 * joint matrices. Set-up checks the binary images, then builds particles, constraints and
 * colliders from the model's current pose. Each frame expects beginFrame, stepBust,
 * refreshColliders, UpdateCharacter and applyOutputs in that order: the bodies place the
 * colliders, the colliders push the particles, and the particles give the matrices. Chain
 * positions are world positions, except for parameter kind 2, which leaves out the model's
 * horizontal position. Arrays are owned here, while the chain image is only pointed to.
 */
#include "Game/Presentation/Physics/ParticlePhysics.h"

#include "Runtime/Private/Obj/Component/Model/Model.h"
#include "Xellib/Source/DevTool/DebugLog.h"
#include "Xellib/Source/Graphic/Qmd/Qmd2.h"
#include "Xellib/Source/Graphic/Qmd/Quaternion.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Memory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

namespace Physics {

namespace {

// The chain integrator uses this fixed step whatever step the caller passes; the passed value only
// decides whether a frame is simulated. Bust bodies do scale their spring by the passed step.
constexpr float kStep = 1.0f / 60.0f;
// Acts along world y. With model scale, gravity scale and mass all 1, one step moves a particle by
// -3.92266 / 3600, about -0.00109 units.
constexpr float kGravity = -3.9226599f;
constexpr std::uint32_t kThorax = Xellib::hashName("thorax");
// The order is right, then left. The same index selects the body, its half of the image row and
// its flags, and separateBust relies on it too.
constexpr std::uint32_t kBustJoints[2] = {Xellib::hashName("bust_R00"), Xellib::hashName("bust_L00")};

// Copying the bytes lets a value be read from any offset of an image, aligned or not. The caller
// must have checked that the offset lies inside the image.
template <typename T> T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The result keeps the w of the first operand, here and in sub and scale. Callers therefore wrap a
// result in point() when it must be a position again, or clear w when it is a direction.
Vector4 add(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}
Vector4 sub(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w};
}
Vector4 scale(const Vector4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w};
}
float lengthSquared(const Vector4& a) {
    return Xellib::dot3(a, a);
}
Vector4 point(const Vector4& a) {
    return {a.x, a.y, a.z, 1.0f};
}
// The translation sits in the last column, so matrices act on column vectors and product(world,
// local) takes a joint from model space to world space.
Vector4 translation(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}
void setTranslation(Matrix44& m, const Vector4& t) {
    m.m[0][3] = t.x;
    m.m[1][3] = t.y;
    m.m[2][3] = t.z;
}
// The w of v is forced to 1, so the translation applies even when the caller passes a value whose
// w was lost in earlier arithmetic. rotate is the counterpart that leaves the translation out.
Vector4 transformPoint(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformVector4(out, m, point(v));
    return out;
}
Vector4 rotate(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformDirection(out, m, Vector4{v.x, v.y, v.z, 0.0f});
    out.w = 0.0f;
    return out;
}
Matrix44 inverse(const Matrix44& m) {
    Matrix44 out;
    Xellib::invertMatrix(out, m);
    return out;
}
Matrix44 product(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}
// Takes the matrix by value, so the caller's copy is untouched. Any scale in the upper 3x3 part
// stays, which is why directions turned by the result are normalised afterwards.
Matrix44 withoutTranslation(Matrix44 m) {
    setTranslation(m, Vector4{});
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    m.m[3][3] = 1.0f;
    return m;
}
// v rotated by the quaternion (q.x, q.y, q.z, q.w).
Vector4 rotateByQuaternion(const Vector4& q, const Vector4& v) {
    // Computes t = 2 * (axis x v) and returns v + w * t + axis x t, which holds for a unit
    // quaternion. For 90 degrees about z, (0, 0, 0.7071, 0.7071), the vector (1, 0, 0) gives t =
    // (0, 1.4142, 0) and the result (0, 1, 0).
    const Vector4 axis{q.x, q.y, q.z, 0.0f};
    const Vector4 t = scale(Xellib::cross3(axis, v), 2.0f);
    return add(add(v, scale(t, q.w)), Xellib::cross3(axis, t));
}

void logRefused(const std::string& what) {
    Xellib::DebugLog::getInstance().printError(tsd::string(("Physics image refused: " + what).c_str()));
}

// The arrays go to the memory registry, 16-byte aligned and value-initialised; null when count is 0.
template <typename T> bool allocate(T*& out, std::int32_t count) {
    // A count of 0 is a success with a null array, so a null pointer here doesn't mean failure;
    // only the return value tells. The per-frame methods treat a null particle array as nothing to
    // simulate.
    out = nullptr;
    if (count <= 0) {
        return true;
    }
    void* block = Xellib::MemAlign(16, sizeof(T) * static_cast<std::size_t>(count), __FILE__,
                                   "ParticlePhysics", __LINE__);
    if (block == nullptr) {
        return false;
    }
    std::memset(block, 0, sizeof(T) * static_cast<std::size_t>(count));
    out = static_cast<T*>(block);
    for (std::int32_t i = 0; i < count; ++i) {
        new (out + i) T();
    }
    return true;
}

// Memory goes back without running destructors, so the element types must own nothing. Clearing
// the pointer makes a second call do nothing.
template <typename T> void freeArray(T*& array) {
    if (array != nullptr) {
        Xellib::MemFree(array);
        array = nullptr;
    }
}

// The arrays allocated between these two are recorded under "Physics Memory".
struct PhysicsMarker {
    PhysicsMarker() {
        Xellib::Memory::getInstance()->nextMarker();
        Xellib::Memory::getInstance()->setCurrentMarkerName("Physics Memory");
    }
    // Restoring the marker in the destructor also covers the early returns taken when an
    // allocation fails.
    ~PhysicsMarker() { Xellib::Memory::getInstance()->previousMarker(); }
};

// The sum is formed in 64 bits, so 32-bit offsets and counts from an image cannot wrap around and
// pass. With size 104, offset 4 and 100 bytes fit exactly, while 101 bytes do not.
bool fits(std::int64_t offset, std::int64_t bytes, std::size_t size) {
    return offset >= 0 && bytes >= 0 && offset + bytes <= static_cast<std::int64_t>(size);
}

// The format's limits, checked before anything is read: the image comes from a data file.
bool validChainImage(const Image& image) {
    using namespace ChainImage;
    // This must come first, since the counts and table offsets below are read straight from the
    // header.
    if (image.size < kHeaderBytes) {
        logRefused("chain image shorter than its header");
        return false;
    }
    const std::uint8_t* d = image.data;
    const std::int32_t particles = load<std::int32_t>(d + kParticleCount);
    const std::int32_t constraints = load<std::int32_t>(d + kConstraintCount);
    const std::int32_t chains = load<std::int32_t>(d + kChainCount);
    const std::int32_t links = load<std::int32_t>(d + kLinkTable);
    const std::int32_t table = load<std::int32_t>(d + kConstraintTable);
    // The chain limit has to hold before the next loop, which writes one entry per chain into an
    // array of kMaxChains.
    if (chains < 0 || chains > kMaxChains || particles < 0 || constraints < 0) {
        logRefused("chain image counts out of range");
        return false;
    }
    std::int32_t linkCounts[kMaxChains] = {};
    std::int64_t sum = 0;
    for (int k = 0; k < chains; ++k) {
        linkCounts[k] = load<std::int32_t>(d + kLinkCounts + 4 * k);
        if (linkCounts[k] < 0 || linkCounts[k] > kMaxLinks) {
            logRefused("chain image link count out of range");
            return false;
        }
        sum += linkCounts[k];
    }
    // buildChainSet creates one particle per link in arrays sized by the particle count, so the
    // two must agree. Chains of 3, 4 and 2 links need a particle count of exactly 9; this also
    // keeps the flat link index below inside the table.
    if (sum != particles) {
        logRefused("chain image link counts do not sum to its particle count");
        return false;
    }
    if (!fits(links, std::int64_t(particles) * kLinkBytes, image.size) ||
        !fits(table, std::int64_t(constraints) * kConstraintBytes, image.size)) {
        logRefused("chain image table outside the image");
        return false;
    }
    // Links of all chains lie back to back, so this index runs on across chains while l restarts
    // in each one.
    std::int32_t at = 0;
    for (int k = 0; k < chains; ++k) {
        for (int l = 0; l < linkCounts[k]; ++l, ++at) {
            const std::uint8_t* link = d + links + std::size_t(at) * kLinkBytes;
            // The set later indexes the four parameter sets directly, with no further check.
            const std::int16_t set = load<std::int16_t>(link + 8);
            if (set < 0 || set > 3) {
                logRefused("chain image link with a parameter set out of range");
                return false;
            }
            // A free link is placed relative to the link before it, so the first link of a chain
            // has nothing to hang from unless it is pinned.
            if (l == 0 && link[4] == 0) {
                logRefused("chain image chain whose first link is not pinned");
                return false;
            }
        }
    }
    for (std::int32_t i = 0; i < constraints; ++i) {
        const std::uint8_t* c = d + table + std::size_t(i) * kConstraintBytes;
        const std::int16_t chainA = load<std::int16_t>(c), linkA = load<std::int16_t>(c + 2);
        const std::int16_t chainB = load<std::int16_t>(c + 4), linkB = load<std::int16_t>(c + 6);
        const std::int16_t set = load<std::int16_t>(c + 12), type = load<std::int16_t>(c + 14);
        // Only the fixed maxima are checked here. An entry that is in range but names a chain or
        // link this image does not have is accepted, and buildChainSet skips it.
        const auto slot = [&](std::int16_t chain, std::int16_t link) {
            return chain >= 0 && chain < kMaxChains && link >= 0 && link < kMaxLinks;
        };
        if (set < 0 || set > 3 || type < 0 || type > 2 || !slot(chainA, linkA) || !slot(chainB, linkB)) {
            logRefused("chain image constraint out of range");
            return false;
        }
    }
    return true;
}

bool validColliderImage(const Image& image) {
    if (image.size < 4) {
        logRefused("collider image shorter than its count");
        return false;
    }
    const std::int32_t count = load<std::int32_t>(image.data);
    // The records follow a 4-byte count. A record's kind is not checked: buildColliders ignores
    // kinds other than 0, 1 and 2.
    if (count < 0 || !fits(4, std::int64_t(count) * std::int64_t(kColliderRecordBytes), image.size)) {
        logRefused("collider image count does not fit the image");
        return false;
    }
    return true;
}

} // namespace

ParticlePhysics::ParticlePhysics() {
    initialize();
}

ParticlePhysics::~ParticlePhysics() {
    freeArrays();
}

// Pointers are overwritten, not freed, so this is only for an object that holds no arrays yet.
// release is the call that gives memory back.
void ParticlePhysics::initialize() {
    _model = nullptr;
    _enabled = false;
    _resetPending = false;
    _chainImage = nullptr;
    _particles = nullptr;
    _links = nullptr;
    _constraints = nullptr;
    _capsules = nullptr;
    _spheres = nullptr;
    _points = nullptr;
    _imageParticleCount = _particlesCreated = _linksUsed = _constraintsCreated = 0;
    _capsuleCount = _sphereCount = _pointCount = 0;
    for (auto& set : _particleParams) {
        std::fill(std::begin(set), std::end(set), ParticleParams{});
    }
    for (auto& set : _constraintParams) {
        for (auto& category : set) {
            std::fill(std::begin(category), std::end(category), ConstraintParams{});
        }
    }
    _bust[0] = _bust[1] = BustBody{};
    _deviationValid[0] = _deviationValid[1] = false;
    _deviationTaken[0] = _deviationTaken[1] = false;
    _outputIndex = 0;
    _tolerance = kTolerance;
}

void ParticlePhysics::freeArrays() {
    // New particles get their joint indices at their first refresh.
    _indexedModel = nullptr;
    // The counts are zeroed together with the arrays, so every loop over them ends at once.
    // Parameter tables and bust bodies are left as they are.
    freeArray(_particles);
    freeArray(_links);
    freeArray(_constraints);
    freeArray(_capsules);
    freeArray(_spheres);
    freeArray(_points);
    _imageParticleCount = _particlesCreated = _linksUsed = _constraintsCreated = 0;
    _capsuleCount = _sphereCount = _pointCount = 0;
}

// Forgets the model and both bust bodies as well as the arrays. The destructor frees again
// afterwards, which then finds only null pointers.
void ParticlePhysics::release() {
    _model = nullptr;
    _enabled = false;
    freeArrays();
    _chainImage = nullptr;
    _bust[0] = _bust[1] = BustBody{};
    _deviationValid[0] = _deviationValid[1] = false;
    _deviationTaken[0] = _deviationTaken[1] = false;
}

std::int32_t ParticlePhysics::particleCount() const {
    return std::min(_particlesCreated, _imageParticleCount);
}

// ---- Set-up ------------------------------------------------------------------------------------

bool ParticlePhysics::buildChains(const Image& chainImage, const Image& colliderImage) {
    // A rebuild drops the old chains before the new images are checked, so a refused image leaves
    // no chains and a disabled solver. The solver is enabled only after both halves have been
    // built.
    freeArrays();
    _enabled = false;
    if (!validChainImage(chainImage) || !validColliderImage(colliderImage)) {
        return false;
    }
    if (!buildChainSet(chainImage) || !buildColliders(colliderImage)) {
        freeArrays();
        _chainImage = nullptr;
        return false;
    }
    _enabled = true;
    return true;
}

bool ParticlePhysics::buildChainSet(const Image& image) {
    using namespace ChainImage;
    // The rest pose comes from the model's joints, so without a model no particles are made. This
    // still counts as success, and buildChains goes on to the colliders.
    if (_model == nullptr) {
        return true;
    }
    const std::uint8_t* d = image.data;
    const std::int32_t particleCount = load<std::int32_t>(d + kParticleCount);
    const std::int32_t constraintCount = load<std::int32_t>(d + kConstraintCount);
    const std::int32_t chainCount = load<std::int32_t>(d + kChainCount);
    const std::uint8_t* linkTable = d + load<std::int32_t>(d + kLinkTable);
    const std::uint8_t* constraintTable = d + load<std::int32_t>(d + kConstraintTable);

    PhysicsMarker marker;
    if (!allocate(_particles, particleCount) || !allocate(_links, particleCount) ||
        !allocate(_constraints, constraintCount)) {
        logRefused("physics arrays could not be allocated");
        return false;
    }
    // The pointer is kept because the switched-off byte is read from the image on every frame; the
    // image must stay in memory as long as the chains do.
    _chainImage = d;
    _imageParticleCount = particleCount;
    for (std::int32_t i = 0; i < particleCount; ++i) {
        Particle& p = _particles[i];
        p.output[0] = p.output[1] = Matrix44::identity();
        p.jointLocal = p.jointWorld = p.rootLocal = p.rootWorld = p.reference = Matrix44::identity();
    }

    // Each of the four sets holds four categories. Values that belong to the whole set are copied
    // into each category, so a particle needs just one params pointer. A constraint block read
    // here spans 4 + 6 * 4 = 28 bytes; 20 + 3 * 28 = 104, and 12 + 4 * 104 = 428 is where the axis
    // flags start.
    for (int s = 0; s < 4; ++s) {
        const std::uint8_t* set = d + kParameterSets + std::size_t(s) * kParameterSetBytes;
        for (int c = 0; c < 4; ++c) {
            const std::uint8_t* block = set + 12 + std::size_t(c) * kCategoryBytes;
            ParticleParams& pp = _particleParams[s][c];
            pp.kind = load<std::int16_t>(set);
            pp.referenceJoint = load<std::uint32_t>(set + 8);
            pp.mass = load<float>(block);
            pp.gravityScale = load<float>(block + 4);
            pp.velocityKeep = load<float>(block + 8);
            pp.goalStiffness = load<float>(block + 12);
            pp.reducedGravity = block[16] != 0;
            pp.followAnchorTarget = block[17] != 0;
            for (int a = 0; a < 3; ++a) {
                pp.axisFree[a] = set[428 + a] != 0;
            }
            pp.group = static_cast<std::int8_t>(set[431]);
            for (int t = 0; t < 3; ++t) {
                const std::uint8_t* cp = block + 20 + std::size_t(t) * kConstraintParamBytes;
                ConstraintParams& out = _constraintParams[s][c][t];
                out.kind = load<std::int16_t>(cp);
                for (int k = 0; k < 6; ++k) {
                    out.p[k] = load<float>(cp + 4 + 4 * k);
                }
            }
        }
    }

    // Per (chain, link): the raw link entry and its particle.
    std::int32_t linkCounts[kMaxChains] = {};
    // firstLink turns a chain and link pair into a flat table index. rootHash takes the joint of
    // the last pinned link in the chain: if links 0 and 1 are pinned, the free links follow link
    // 1.
    std::int32_t firstLink[kMaxChains] = {};
    std::uint32_t rootHash[kMaxChains] = {};
    std::int32_t slots[kMaxChains][kMaxLinks];
    std::int32_t running = 0;
    for (int k = 0; k < chainCount; ++k) {
        linkCounts[k] = load<std::int32_t>(d + kLinkCounts + 4 * k);
        firstLink[k] = running;
        for (int l = 0; l < linkCounts[k]; ++l) {
            const std::uint8_t* link = linkTable + std::size_t(running + l) * kLinkBytes;
            if (link[4] != 0) {
                rootHash[k] = load<std::uint32_t>(link);
            }
        }
        running += linkCounts[k];
    }
    // A slot of -1 means no such link, which the constraint loop tests before using a slot as a
    // particle index.
    for (auto& chain : slots) {
        std::fill(std::begin(chain), std::end(chain), -1);
    }
    const auto linkAt = [&](int chain, int l) {
        return linkTable + std::size_t(firstLink[chain] + l) * kLinkBytes;
    };

    Vector4 modelPosition;
    _model->getWorldPosition(modelPosition);
    for (int k = 0; k < chainCount; ++k) {
        // setup has two meanings: a world position for a pinned link, and an offset from the
        // previous link for a free one. Free links add theirs to the position of their parent, so
        // each chain must be walked from its first link on.
        Vector4 firstSetup{};
        for (int l = 0; l < linkCounts[k]; ++l) {
            const std::uint8_t* entry = linkAt(k, l);
            const std::uint32_t joint = load<std::uint32_t>(entry);
            const bool pinned = entry[4] != 0, cat2 = entry[5] != 0, cat3 = entry[6] != 0;
            const std::int16_t set = load<std::int16_t>(entry + 8);
            Vector4 setup;
            if (pinned) {
                const std::int16_t referenceSwitch =
                    load<std::int16_t>(d + kParameterSets + set * kParameterSetBytes + 4);
                const std::uint32_t reference = _particleParams[set][0].referenceJoint;
                // With a reference joint the pinned link is placed as if the joint hung from that
                // reference, matching what anchorTarget computes each frame.
                if (referenceSwitch >= 0 && reference != 0) {
                    setup = translation(
                        product(_model->getJointWorldMatrix(reference), _model->getJointLocalMatrix(joint)));
                } else {
                    setup = translation(_model->getJointWorldMatrix(joint));
                }
            } else {
                setup = sub(translation(_model->getJointLocalMatrix(joint)),
                            translation(_model->getJointLocalMatrix(load<std::uint32_t>(linkAt(k, l - 1)))));
                setup.w = 1.0f;
            }
            if (l == 0) {
                firstSetup = setup;
            }
            const bool previousPinned = l > 0 && linkAt(k, l - 1)[4] != 0;
            // The category picks the tuning within a set. The third flag wins over everything, and
            // a link next to a pinned one counts as category 0. A chain of one pinned and two
            // plain links therefore gets categories 0, 0 and 1.
            const int category = cat3 ? 3 : (pinned || previousPinned) ? 0 : cat2 ? 2 : 1;
            const int plainCategory = cat3 ? 3 : cat2 ? 2 : 1;

            // Particles and link records are created in step, and a parent always gets a lower
            // index than its child. The frame loops rely on this when they visit parents first.
            const std::int32_t index = _particlesCreated++;
            Particle& p = _particles[index];
            LinkRecord& record = _links[_linksUsed++];
            p.link = &record;
            p.set = set;
            p.params = &_particleParams[set][category];
            p.gravityOn = true;
            p.sharedJoint = entry[7] != 0;
            p.jointHash = joint;
            p.rootJointHash = 0;
            p.parent = -1;
            record.jointHash = joint;
            // An inverse mass of 0 makes the constraint solver leave the particle in place, and a
            // root hash of 0 keeps it out of integration. computeOutputs also uses that zero to
            // recognise a pinned parent.
            if (pinned) {
                p.position = p.previous = point(setup);
                record.restOffset = point(setup);
                record.pinned = true;
                p.inverseMass = 0.0f;
            } else {
                const std::int32_t parent = slots[k][l - 1];
                p.position = point(add(_particles[parent].position, setup));
                p.previous = p.position;
                // This offset is measured from the chain's first link, not from the parent. As
                // restMatrix it is applied to the root joint each frame to give the particle's
                // goal.
                record.restOffset = sub(p.position, firstSetup);
                record.rootJointHash = rootHash[k];
                record.parent = parent;
                p.rootJointHash = rootHash[k];
                p.parent = parent;
                record.restMatrix = Matrix44::identity();
                setTranslation(record.restMatrix, record.restOffset);
                const float mass = p.params->mass;
                p.inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
                // The test uses the link's own category, without the adjustment for pinned
                // neighbours. A link resting more than 0.1 above the first link loses gravity
                // altogether, which matters only for kind 0 integration.
                if (_particleParams[set][plainCategory].reducedGravity && record.restOffset.y > 0.1f) {
                    p.gravityOn = false;
                }
            }
            record.setupValue = setup;
            // The horizontal direction from the model to the particle serves as push direction for
            // colliders of kind 2. A particle straight above or below the model has no such
            // direction; normalising then gives NaN, which is replaced by a zero vector.
            Vector4 out = sub(p.position, modelPosition);
            out.y = 0.0f;
            out = normalized3(out);
            p.outward = std::isnan(out.x) || std::isnan(out.y) || std::isnan(out.z) ? Vector4{} : out;
            p.outward.w = 0.0f;
            slots[k][l] = index;
        }
    }
    // Finds the first particle on the same joint; the search includes the particle itself, so it
    // always ends with a match. Joints A, B, A give sources 0, 1, 0.
    for (std::int32_t i = 0; i < _particlesCreated; ++i) {
        Particle& p = _particles[i];
        for (std::int32_t j = 0; j <= i; ++j) {
            if (_particles[j].jointHash == p.jointHash) {
                p.sharedSource = j;
                break;
            }
        }
    }

    for (std::int32_t i = 0; i < constraintCount; ++i) {
        const std::uint8_t* e = constraintTable + std::size_t(i) * kConstraintBytes;
        const std::int16_t chainA = load<std::int16_t>(e), linkA = load<std::int16_t>(e + 2);
        const std::int16_t chainB = load<std::int16_t>(e + 4), linkB = load<std::int16_t>(e + 6);
        // The chain tests stand before the lookups they guard. Skipped entries leave
        // _constraintsCreated below the image's count, so loops must use the created count.
        if (chainA >= chainCount || chainB >= chainCount || linkA >= linkCounts[chainA] ||
            linkB >= linkCounts[chainB] || slots[chainA][linkA] < 0 || slots[chainB][linkB] < 0) {
            continue;
        }
        const std::uint8_t* a = linkAt(chainA, linkA);
        const std::uint8_t* b = linkAt(chainB, linkB);
        const std::int16_t set = load<std::int16_t>(e + 12), type = load<std::int16_t>(e + 14);
        // The order differs from the one for particles: only the pin and third flag of end a
        // count, while the second flag counts on either end.
        const int category = (e[8] != 0 || a[6] != 0) ? 3 : a[4] != 0 ? 0 : (a[5] != 0 || b[5] != 0) ? 2 : 1;
        Constraint& c = _constraints[_constraintsCreated++];
        c.params = &_constraintParams[set][category][type];
        c.set = set;
        c.category3 = e[8] != 0;
        c.a = slots[chainA][linkA];
        c.b = slots[chainB][linkB];
        const float* p = c.params->p;
        if (c.params->kind == 2) {
            c.v[3] = p[0];
            // Angles are stored in degrees in the image and converted here, so 90 becomes about
            // 1.5708.
            c.v[0] = p[2] * std::numbers::pi_v<float> / 180.0f;
            c.v[1] = p[1] * std::numbers::pi_v<float> / 180.0f;
        } else {
            // The rest length is the distance between the two particles as just placed, and
            // applySpring pulls towards it. applyDistance ignores it and measures the animated
            // joints on each call.
            c.v[0] = std::sqrt(lengthSquared(sub(_particles[c.a].position, _particles[c.b].position)));
            c.v[1] = p[0];
            c.v[3] = p[1];
            c.v[2] = p[2];
        }
    }
    return true;
}

bool ParticlePhysics::buildColliders(const Image& image) {
    const std::int32_t count = load<std::int32_t>(image.data);
    // The records are counted by kind first so that each array gets its exact size. The fill loop
    // below accepts the same three kinds, so it cannot run past an array.
    std::int32_t kinds[3] = {};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int16_t kind =
            load<std::int16_t>(image.data + 4 + std::size_t(i) * kColliderRecordBytes + 2);
        if (kind >= 0 && kind <= 2) {
            ++kinds[kind];
        }
    }
    PhysicsMarker marker;
    if (!allocate(_capsules, kinds[0]) || !allocate(_spheres, kinds[1]) || !allocate(_points, kinds[2])) {
        logRefused("physics arrays could not be allocated");
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = image.data + 4 + std::size_t(i) * kColliderRecordBytes;
        const std::int16_t kind = load<std::int16_t>(r + 2);
        // Offsets and radii are kept in the image's unit; the factor 0.01 is applied when they are
        // used. Only a capsule has a second joint and a second offset.
        const Vector4 offsetA{load<float>(r + 16), load<float>(r + 20), load<float>(r + 24), 1.0f};
        const std::int32_t group = load<std::int32_t>(r + 40);
        if (kind == 0) {
            Capsule& c = _capsules[_capsuleCount++];
            c.jointA = load<std::uint32_t>(r + 4);
            c.jointB = load<std::uint32_t>(r + 8);
            c.radius = load<float>(r + 12);
            c.offsetA = offsetA;
            c.offsetB = Vector4{load<float>(r + 28), load<float>(r + 32), load<float>(r + 36), 1.0f};
            c.group = group;
        } else if (kind == 1) {
            Sphere& s = _spheres[_sphereCount++];
            s.joint = load<std::uint32_t>(r + 4);
            s.radius = load<float>(r + 12);
            s.offset = offsetA;
            s.group = group;
        } else if (kind == 2) {
            ColliderPoint& p = _points[_pointCount++];
            p.joint = load<std::uint32_t>(r + 4);
            p.offset = offsetA;
            p.group = group;
        }
    }
    return true;
}

// ---- Frame -------------------------------------------------------------------------------------

void ParticlePhysics::UpdateCharacter(float previousStep, float step) {
    if (_model == nullptr) {
        Xellib::logMissingParentModel();
        return;
    }
    Vector4 worldScale;
    _model->getWorldScale(worldScale);
    const float modelScale = worldScale.y;
    // Refreshed before the early return because applyBust needs this matrix even when there are no
    // chains or they are switched off.
    _model->getWorldMatrix(_modelMatrix);
    if (_particles == nullptr || _chainImage == nullptr || _chainImage[ChainImage::kSwitchedOff] != 0) {
        return;
    }
    refreshJointMatrices();
    // A running frame simulates. On a stopped frame a pending reset snaps the chains to the
    // animation instead, and without one the first stopped frame still gets one last step. Steps
    // of 1, 0, 0 thus simulate, simulate, and then only rebuild the outputs.
    bool simulate = false;
    if (step > 1e-6f) {
        simulate = true;
    } else if (_resetPending) {
        resetPose();
    } else if (previousStep > 1e-6f) {
        simulate = true;
    }
    if (simulate) {
        // Cleared before the anchors are updated, so that a reset raised there by a NaN position
        // stays pending.
        _resetPending = false;
        updateAnchors();
        integrate(modelScale);
        solve(modelScale);
    }
    // Needed even without a simulation step, because beginFrame has switched to the other output
    // buffer and the animated joints may have moved.
    computeOutputs();
}

Matrix44 ParticlePhysics::shiftedModelMatrix() const {
    // Used for parameter kind 2, so that walking does not drag those chains along. A model at (5,
    // 1, 3) contributes a translation of (0, 1, 0); refreshColliders takes the same x and z off
    // the collider ends.
    Matrix44 shifted = _modelMatrix;
    // The model's own horizontal position leaves the frame; its height stays.
    shifted.m[0][3] = 0.0f;
    shifted.m[2][3] = 0.0f;
    return shifted;
}

void ParticlePhysics::resolveJointIndices() {
    Xellib::CQmd2* qmd = _model != nullptr ? _model->getModel() : nullptr;
    // The name lookup is repeated only when the model's data pointer changes. freeArrays clears
    // the remembered pointer, which forces a lookup for newly built particles.
    if (qmd == _indexedModel) {
        return;
    }
    _indexedModel = qmd;
    for (std::int32_t i = 0; i < _particlesCreated && i < _imageParticleCount; ++i) {
        Particle& p = _particles[i];
        const std::uint32_t reference = p.params != nullptr ? p.params->referenceJoint : 0u;
        p.jointIndex = qmd != nullptr ? qmd->findJointByHash(p.jointHash) : -1;
        p.rootJointIndex = qmd != nullptr ? qmd->findJointByHash(p.rootJointHash) : -1;
        // A hash of 0 means no reference joint and gives -1, for which jointLocalAt returns the
        // identity.
        p.referenceIndex = qmd != nullptr && reference != 0 ? qmd->findJointByHash(reference) : -1;
    }
}

Matrix44 ParticlePhysics::jointLocalAt(std::int32_t index) const {
    Matrix44 local = Matrix44::identity();
    if (index >= 0 && _model->getModel() != nullptr) {
        _model->getInstance().getJointMatrix(local, index);
    }
    return local;
}

// Copies the animated pose into the particles before the solver runs. Anchors, goals, blocked axes
// and distance limits are taken from these copies, so they all see the same frame.
void ParticlePhysics::refreshJointMatrices() {
    resolveJointIndices();
    const Matrix44 shifted = shiftedModelMatrix();
    Matrix44 world;
    _model->getWorldMatrix(world);
    for (std::int32_t i = 0; i < _particlesCreated && i < _imageParticleCount; ++i) {
        Particle& p = _particles[i];
        if (p.params == nullptr || p.link == nullptr) {
            continue;
        }
        p.jointLocal = jointLocalAt(p.jointIndex);
        p.rootLocal = jointLocalAt(p.rootJointIndex);
        // Kind 2 gets the frame without horizontal position, and its particle positions must be
        // compared only with values from that frame. The reference matrix is built with the full
        // world matrix for each kind.
        const Matrix44& frame = p.params->kind == 2 ? shifted : world;
        p.jointWorld = product(frame, p.jointLocal);
        p.rootWorld = product(frame, p.rootLocal);
        // The reference joint's frame, which anchors and outputs of such parameters are taken in.
        if (p.params->referenceJoint != 0) {
            p.reference = product(world, jointLocalAt(p.referenceIndex));
        }
    }
}

Vector4 ParticlePhysics::anchorTarget(const Particle& p) const {
    if (p.params->referenceJoint != 0) {
        // The joint's animated offset is carried by the reference joint instead of the model, so
        // the anchor moves with that joint.
        return transformPoint(p.reference, translation(p.jointLocal));
    }
    return translation(p.jointWorld);
}

bool ParticlePhysics::simulated(const Particle& p) const {
    return p.link != nullptr && p.rootJointHash != 0 && !p.link->pinned;
}

// Moves pinned particles onto the animation and records each anchor. Must run after
// refreshJointMatrices and before integrate, which reads the anchors and the rest offsets changed
// here.
void ParticlePhysics::updateAnchors() {
    const std::int32_t n = particleCount();
    for (std::int32_t i = 0; i < n; ++i) {
        Particle& p = _particles[i];
        if (p.params == nullptr) {
            continue;
        }
        // The source has a lower index, or is the particle itself, so its position has already
        // been brought up to date in this loop.
        if (p.sharedJoint) {
            p.previous = p.position;
            p.position = _particles[p.sharedSource].position;
            continue;
        }
        // One bad position would spread through the constraints, so the whole pose is reset, not
        // just this particle.
        if (Xellib::isVectorNaN(p.position)) {
            resetPose();
            return;
        }
        const Vector4 target = anchorTarget(p);
        // In this mode restOffset stops being an offset from the first link and holds the target
        // position; integrate then uses it directly as the goal.
        if (p.params->followAnchorTarget && p.link != nullptr && p.link->jointHash != 0) {
            p.link->restOffset = target;
        }
        if (p.link != nullptr && p.link->pinned) {
            p.position = target;
        }
        p.anchor = target;
    }
}

// Verlet integration: velocity is not stored but follows from position minus previous. Each free
// particle gets a kept part of that velocity, a pull towards its goal and gravity. Later position
// corrections therefore change the velocity of the next step as well.
void ParticlePhysics::integrate(float modelScale) {
    const std::int32_t n = particleCount();
    for (std::int32_t i = 0; i < n; ++i) {
        Particle& p = _particles[i];
        if (p.params == nullptr || p.sharedJoint) {
            continue;
        }
        // Pinned particles were already moved by updateAnchors. Setting previous to the new
        // position gives them no velocity in the spring solver.
        if (!simulated(p) || p.parent < 0) {
            p.previous = p.position;
            continue;
        }
        const ParticleParams& pp = *p.params;
        Particle& parent = _particles[p.parent];
        // The animated bone from parent to child is stored in the parent, where applyAngle reads
        // it. Within a chain a parent has just one child, so nothing is overwritten.
        parent.jointPosition = translation(parent.jointWorld);
        p.jointPosition = translation(p.jointWorld);
        parent.boneVector = sub(p.jointPosition, parent.jointPosition);
        parent.boneDirection = normalized3(parent.boneVector);
        parent.boneDirection.w = 0.0f;

        const Vector4 goal = translation(product(p.rootWorld, p.link->restMatrix));
        const Vector4 d = pp.followAnchorTarget ? sub(p.link->restOffset, p.position) : sub(goal, p.position);
        const float g = kGravity * modelScale * pp.gravityScale;
        Vector4 displacement;
        // The old position must be saved before previous is overwritten, since the velocity is
        // computed from it below.
        const Vector4 p0 = p.previous;
        if (pp.kind == 0) {
            // The pull moves the particle by a share of the distance: stiffness 0.5 closes 0.25 of
            // it per step. The cap at 1 keeps the share from passing the whole distance. For a
            // nonzero mass, mass times inverse mass cancels out.
            const float stiffness = std::min(1.0f, pp.goalStiffness);
            const Vector4 goalPart = scale(d, pp.mass * p.inverseMass * stiffness * stiffness);
            p.previous = p.position;
            const float gy = !p.gravityOn ? 0.0f : pp.reducedGravity ? g * 0.5f : g;
            const Vector4 motion =
                add(Vector4{0.0f, gy * pp.mass * p.inverseMass * kStep * kStep, 0.0f, 0.0f},
                    scale(sub(p.position, p0), pp.velocityKeep));
            displacement = add(goalPart, motion);
        } else {
            // Here the goal acts as an acceleration, multiplied by the squared time step: a
            // stiffness of 360 closes 360 / 3600 = 0.1 of the distance. The gravity switches used
            // for kind 0 have no effect in this branch.
            const Vector4 a = scale(add(scale(d, pp.goalStiffness), Vector4{0.0f, g, 0.0f, 0.0f}), pp.mass);
            p.previous = p.position;
            displacement =
                add(scale(sub(p.position, p0), pp.velocityKeep), scale(a, p.inverseMass * kStep * kStep));
        }
        // For a blocked axis, motion along it is removed and the particle is moved back towards
        // the anchor along it. The axes are the joint's own, divided by the longest length but at
        // least 1, so a uniform scale of 2 gives unit vectors again.
        if (!pp.axisFree[0] || !pp.axisFree[1] || !pp.axisFree[2]) {
            const Matrix44& m = p.jointWorld;
            Vector4 axes[3];
            float largest = 1.0f;
            for (int k = 0; k < 3; ++k) {
                axes[k] = Vector4{m.m[0][k], m.m[1][k], m.m[2][k], 0.0f};
                largest = std::max(largest, std::sqrt(lengthSquared(axes[k])));
            }
            for (int k = 0; k < 3; ++k) {
                if (pp.axisFree[k]) {
                    continue;
                }
                const Vector4 e = scale(axes[k], 1.0f / largest);
                displacement = sub(displacement, scale(e, Xellib::dot3(e, displacement)));
                p.position = sub(p.position, scale(e, Xellib::dot3(e, sub(p.position, p.anchor))));
            }
        }
        p.position = point(add(p.position, displacement));
    }
}

// Each constraint works on positions already changed by those before it, so several passes are
// needed for corrections to travel along a chain, and the image's order affects the result.
// Collisions run once after the passes. A last round of springs and distances then restores
// lengths the collisions stretched; angles are not repeated.
void ParticlePhysics::solve(float modelScale) {
    for (int pass = 0; pass < 5; ++pass) {
        for (std::int32_t i = 0; i < _constraintsCreated; ++i) {
            Constraint& c = _constraints[i];
            switch (c.params->kind) {
            case 0:
                applySpring(c);
                break;
            case 1:
                applyDistance(c);
                break;
            case 2:
                applyAngle(c, pass == 0);
                break;
            default:
                break;
            }
        }
    }
    collide(modelScale);
    for (std::int32_t i = 0; i < _constraintsCreated; ++i) {
        Constraint& c = _constraints[i];
        if (c.params->kind == 0) {
            applySpring(c);
        } else if (c.params->kind == 1) {
            applyDistance(c);
        }
    }
}

// Combines the closing speed and the stretch into one correction, limits it, and moves both ends
// by half of it times their inverse mass. With rest 1, length 1.2, k 0.5, relative speed 0.02 and
// both inverse masses 1, t = (-0.02 - 0.1) / 2 = -0.06; within its limits this shortens the pair
// to 1.14.
void ParticlePhysics::applySpring(Constraint& c) {
    Particle& a = _particles[c.a];
    Particle& b = _particles[c.b];
    const float l = c.v[0];
    const float k = c.params->p[0], lower = c.params->p[1], upper = c.params->p[2];
    const Vector4 r = sub(a.position, b.position);
    // The tolerance is compared with a squared length. Closer pairs have no usable direction and
    // would divide by almost zero.
    if (lengthSquared(r) < _tolerance) {
        return;
    }
    const float h = std::sqrt(lengthSquared(r));
    const Vector4 n = scale(r, 1.0f / h);
    const Vector4 v = sub(sub(a.position, a.previous), sub(b.position, b.previous));
    // The spring answers only to relative motion: a stretched pair whose ends moved alike since
    // the last step is left as it is.
    if (std::fabs(v.x) <= 1e-6f && std::fabs(v.y) <= 1e-6f && std::fabs(v.z) <= 1e-6f) {
        return;
    }
    const float massSum = a.inverseMass + b.inverseMass;
    if (massSum <= 0.0f) {
        return;
    }
    float t = (-Xellib::dot3(v, n) - (h - l) * k) / massSum;
    t = t > l + upper ? l + upper : std::max(lower - l, t);
    a.position = point(add(a.position, scale(n, t * 0.5f * a.inverseMass)));
    b.position = point(sub(b.position, scale(n, t * 0.5f * b.inverseMass)));
}

// Keeps the distance within a band around the current animated distance. With rest 0.2, a relative
// upper limit of 0.1 allows 0.02 more; at distance 0.25 the excess is 0.03, so the correction is
// -0.03 and an end b of inverse mass 1 moves towards a, to a distance of 0.22.
void ParticlePhysics::applyDistance(Constraint& c) {
    Particle& a = _particles[c.a];
    Particle& b = _particles[c.b];
    const float* p = c.params->p;
    const float rest = std::sqrt(lengthSquared(sub(translation(a.jointWorld), translation(b.jointWorld))));
    float upper = p[2], lower = p[1];
    // A fourth parameter of 1 or more makes the limits fractions of the rest distance; otherwise
    // they are lengths.
    if (p[3] >= 1.0f) {
        upper = rest * p[2];
        lower = rest * p[1];
    }
    const Vector4 r = sub(a.position, b.position);
    if (lengthSquared(r) < _tolerance) {
        return;
    }
    const float dist = std::sqrt(lengthSquared(r));
    const Vector4 n = scale(r, 1.0f / dist);
    const float x = dist - rest;
    float correction = 0.0f, excess = 0.0f;
    if (x > upper) {
        correction = -(x - upper);
        excess = x - upper;
    } else if (x < lower) {
        correction = lower - x;
        excess = correction;
    } else {
        return;
    }
    // Ends with different roots belong to different strands and share the correction by inverse
    // mass. In all other cases end a stays and only b is moved, so the correction runs away from
    // a.
    if (a.rootJointHash != b.rootJointHash && a.rootJointHash != 0 && b.rootJointHash != 0) {
        float w = a.inverseMass + b.inverseMass;
        if (w <= 1e-6f) {
            w = 1.0f;
        }
        a.position = point(add(a.position, scale(n, correction * a.inverseMass / w)));
        b.position = point(sub(b.position, scale(n, correction * b.inverseMass / w)));
        return;
    }
    b.position = point(sub(b.position, scale(n, correction * b.inverseMass)));
    // A large correction keeps only a fifth of itself as velocity.
    if (std::fabs(excess) >= 0.089999996f) {
        // Velocity is position minus previous, so moving previous along removes speed. A
        // correction of 0.1 at inverse mass 1 shifts previous by 0.08 and leaves 0.02.
        b.previous = point(sub(b.previous, scale(n, correction * b.inverseMass * 0.8f)));
    }
}

// Limits the angle between the animated bone of a and the simulated segment from a to b. Outside
// the band, b is turned about a onto the nearer limit at unchanged distance, then blended. With
// limits of 0 and 30 degrees and an angle of 50, the target lies at 30; a blend of 0.5 goes
// halfway there.
void ParticlePhysics::applyAngle(Constraint& c, bool firstPass) {
    Particle& a = _particles[c.a];
    Particle& b = _particles[c.b];
    const float pi = std::numbers::pi_v<float>;
    const float blend = c.params->p[0];
    const float hi = c.params->p[2] * pi / 180.0f, lo = c.params->p[1] * pi / 180.0f;
    // The animated bone length does not change during the passes, so it is measured once and
    // reused.
    if (firstPass) {
        c.v[2] = std::sqrt(lengthSquared(a.boneVector));
    }
    const float reference = c.v[2];
    const Vector4 f = a.boneVector, gHat = a.boneDirection;
    // A bone of no length has no direction, so no angle can be limited.
    if (std::isnan(gHat.x) || std::isnan(gHat.y) || std::isnan(gHat.z)) {
        return;
    }
    const Vector4 dv = sub(b.position, a.position);
    const float u = std::sqrt(lengthSquared(dv));
    if (std::fabs(reference) <= 1e-6f || u <= 1e-6f) {
        return;
    }
    const Vector4 tHat = scale(dv, 1.0f / u);
    const float theta = std::acos(Xellib::dot3(f, dv) / (reference * u)) * 180.0f / pi;
    // Rounding can push the cosine just past 1, for which acos returns NaN; the constraint is then
    // skipped for this pass.
    if (std::isnan(theta)) {
        return;
    }
    Vector4 e = Xellib::cross3(gHat, tHat);
    if (lengthSquared(e) > 0.0f) {
        e = normalized3(e);
    }
    if (!(theta >= hi * 180.0f / pi || theta <= lo * 180.0f / pi)) {
        return;
    }
    const Vector4 qHi{e.x * std::sin(hi / 2), e.y * std::sin(hi / 2), e.z * std::sin(hi / 2),
                      std::cos(hi / 2)};
    const Vector4 qLo{e.x * std::sin(lo / 2), e.y * std::sin(lo / 2), e.z * std::sin(lo / 2),
                      std::cos(lo / 2)};
    const Vector4 pHi = add(a.position, scale(rotateByQuaternion(qHi, gHat), u));
    const Vector4 pLo = add(a.position, scale(rotateByQuaternion(qLo, gHat), u));
    // The limit whose position is closer to b wins, and a tie goes to the lower one.
    const Vector4& chosen =
        lengthSquared(sub(b.position, pLo)) <= lengthSquared(sub(b.position, pHi)) ? qLo : qHi;
    const Vector4 target = add(a.position, scale(rotateByQuaternion(chosen, gHat), u));
    b.position = point(add(scale(b.position, 1.0f - blend), scale(target, blend)));
}

namespace {

// Pushes p out of the capsule segment S0-S1. With a normal, the push goes along it (rotated by R first
// when R is given; the rotated normal replaces the caller's). True on a hit.
bool segmentTest(Vector4& p, float inverseMass, const Vector4& s0, const Vector4& s1, const Vector4& motion,
                 float slide, float radius, Vector4* normal, const Matrix44* rotation) {
    // Finds the point of the segment nearest to p. For a segment from (0, 0, 0) to (0, 1, 0),
    // radius 0.05 and p at (0.03, 0.5, 0), tau is 0.5 and the distance 0.03; with inverse mass 1
    // the push of 0.02 puts p at x = 0.05. A very short segment is treated as the point s0.
    const Vector4 s = sub(s1, s0);
    const float ss = lengthSquared(s);
    float tau = ss != 0.0f ? Xellib::dot3(sub(p, s0), s) / ss : 0.0f;
    tau = (std::fabs(ss) <= 0.001f || tau <= 0.0f) ? 0.0f : std::min(tau, 1.0f);
    const Vector4 closest = add(s0, scale(s, tau));
    const Vector4 q = sub(p, closest);
    const float qq = lengthSquared(q);
    // Written as a negated condition so that a NaN distance counts as no hit. A particle right on
    // the axis is skipped too, because it has no direction to be pushed in.
    if (!(qq > ParticlePhysics::kTolerance && qq < radius * radius)) {
        return false;
    }
    const float distance = std::sqrt(qq);
    const float push = (radius - distance) * inverseMass;
    if (normal != nullptr) {
        if (rotation != nullptr) {
            *normal = normalized3(rotate(*rotation, *normal));
        }
        // Sliding carries the particle along with the moving collider. It is dropped when the
        // motion points 75 degrees or more away from the push. The clamp keeps acos within its
        // domain.
        const float angle = std::acos(std::clamp(Xellib::dot3(*normal, motion), -1.0f, 1.0f)) * 180.0f /
                            std::numbers::pi_v<float>;
        if (angle >= 75.0f) {
            slide = 0.0f;
        }
        p = add(p, scale(*normal, push));
    } else {
        p = add(p, scale(q, push / distance));
    }
    p = add(p, scale(motion, slide));
    p.w = 1.0f;
    return true;
}

// Unlike the capsule test, the push is not scaled by inverse mass and there is no sliding.
bool sphereTest(Vector4& p, const Vector4& centre, float radius, Vector4* normal, const Matrix44* rotation) {
    const Vector4 q = sub(p, centre);
    const float qq = lengthSquared(q);
    if (!(qq > ParticlePhysics::kTolerance && qq < radius * radius)) {
        return false;
    }
    const float distance = std::sqrt(qq);
    if (normal != nullptr) {
        if (rotation != nullptr) {
            *normal = normalized3(rotate(*rotation, *normal));
        }
        p = add(p, scale(*normal, radius - distance));
    } else {
        p = add(p, scale(q, (radius - distance) / distance));
    }
    p.w = 1.0f;
    return true;
}

// Zero or a negative number on either side meets every group. Groups 2 and 3 ignore each other,
// while 2 and 0 collide.
bool groupsMeet(std::int32_t particle, std::int32_t collider) {
    return particle <= 0 || collider <= 0 || particle == collider;
}

} // namespace

void ParticlePhysics::collide(float modelScale) {
    const std::int32_t n = particleCount();
    for (std::int32_t i = 0; i < n; ++i) {
        Particle& p = _particles[i];
        // Pinned particles have inverse mass 0 and must stay on their joints.
        if (p.params == nullptr || p.inverseMass <= 0.0f) {
            continue;
        }
        // Kind 2 positions leave out the model's horizontal position, so they must be tested
        // against the local copies of the colliders, which do the same.
        const bool relative = p.params->kind == 2;
        const std::int32_t group = p.params->group;
        for (std::int32_t c = 0; c < _capsuleCount; ++c) {
            const Capsule& capsule = _capsules[c];
            if (!groupsMeet(group, capsule.group)) {
                continue;
            }
            // A radius of 5 becomes 0.05 at model scale 1.
            const float radius = capsule.radius * 0.01f * modelScale;
            // The limit is squared, so it means a move of 0.1 units since the last refresh. Such a
            // capsule is tested at its previous place first and then at its current one.
            const bool moved = capsule.squaredMotion >= 0.01f;
            if (relative) {
                Vector4 normal = p.outward;
                const Matrix44* rotation = &capsule.rotation;
                if (moved &&
                    segmentTest(p.position, p.inverseMass, capsule.localPreviousA, capsule.localPreviousB,
                                capsule.motionDirection, 0.0f, radius, &normal, rotation)) {
                    // A hit has already rotated the normal in place, so the second test must not
                    // rotate it again.
                    rotation = nullptr;
                }
                // A moved capsule has travelled at least 0.1, and 0.4 * 0.1 = 0.04 already exceeds
                // the cap, so the slide comes out as 0.03.
                const float slide = moved ? std::min(0.03f, 0.4f * capsule.motionLength) : 0.0f;
                segmentTest(p.position, p.inverseMass, capsule.localA, capsule.localB,
                            capsule.motionDirection, slide, radius, &normal, rotation);
            } else {
                if (moved) {
                    segmentTest(p.position, p.inverseMass, capsule.previousA, capsule.previousB,
                                capsule.motionDirection, 0.0f, radius, nullptr, nullptr);
                }
                segmentTest(p.position, p.inverseMass, capsule.endA, capsule.endB, capsule.motionDirection,
                            0.0f, radius, nullptr, nullptr);
            }
        }
        for (std::int32_t s = 0; s < _sphereCount; ++s) {
            const Sphere& sphere = _spheres[s];
            if (!groupsMeet(group, sphere.group)) {
                continue;
            }
            const float radius = sphere.radius * 0.01f * modelScale;
            if (relative) {
                Vector4 normal = p.outward;
                sphereTest(p.position, sphere.localCentre, radius, &normal, &sphere.rotation);
            } else {
                sphereTest(p.position, sphere.centre, radius, nullptr, nullptr);
            }
        }
    }
}

// Turns particle positions into joint matrices by taking out the frame they were simulated in. A
// child also writes its parent's matrix, which works because the parent comes earlier and has
// already been reset in this loop.
void ParticlePhysics::computeOutputs() {
    if (_model == nullptr || _particles == nullptr || _chainImage == nullptr ||
        _chainImage[ChainImage::kSwitchedOff] != 0) {
        return;
    }
    resolveJointIndices();
    Xellib::CQmd2* qmd = _model->getModel();
    Xellib::CQmd2Instance& instance = _model->getInstance();
    const Matrix44 shifted = shiftedModelMatrix();
    const std::int32_t n = particleCount();
    const int buffer = _outputIndex;
    for (std::int32_t i = 0; i < n; ++i) {
        Particle& p = _particles[i];
        // A shared joint gets its matrix from the other particle on it; writing it here as well
        // would compete with that one.
        if (p.sharedJoint) {
            continue;
        }
        p.output[buffer] = Matrix44::identity();
        if (p.link == nullptr || p.link->pinned || p.jointHash == 0 || p.params == nullptr ||
            qmd == nullptr || p.parent < 0) {
            continue;
        }
        const std::int32_t joint = p.jointIndex;
        if (joint < 0) {
            continue;
        }
        Particle& parent = _particles[p.parent];
        // These particles only place their joint: the matrix is the inverse frame times a pure
        // translation, with no turn towards the next link. A pinned parent gets its matrix the
        // same way here, since it is skipped as a particle above.
        if (p.params->kind == 0 || p.params->referenceJoint != 0) {
            // The reference joint's world matrix as refreshed for this step.
            const Matrix44 frame = p.params->referenceJoint != 0 ? p.reference : _modelMatrix;
            const Matrix44 inv = inverse(frame);
            Matrix44 at = Matrix44::identity();
            setTranslation(at, p.position);
            p.output[buffer] = product(inv, at);
            if (parent.rootJointHash == 0) {
                setTranslation(at, parent.position);
                parent.output[buffer] = product(inv, at);
            }
            continue;
        }
        const Matrix44 frame = p.params->kind == 2 ? shifted : _modelMatrix;
        Matrix44 local;
        instance.getJointMatrix(local, joint);
        // Only the orientation and scale of the animated joint are kept, because the position
        // comes from the particle.
        const Matrix44 j = withoutTranslation(product(frame, local));
        const std::uint8_t* entry = qmd->getNodeTable().entries + std::size_t(joint) * 24;
        const Vector4 offset{load<float>(entry + 4), load<float>(entry + 8), load<float>(entry + 12), 0.0f};
        // The joint's stored offset, turned by the animation, gives the direction the segment
        // would have without simulation; current is the direction it really has. The joint is
        // rotated from the first towards the second.
        const Vector4 restDirection = normalized3(rotate(j, offset));
        const Vector4 current = normalized3(sub(p.position, parent.position));
        const float theta = std::acos(Xellib::dot3(restDirection, current));
        Vector4 q{0.0f, 0.0f, 0.0f, 1.0f};
        // If the angle cannot be computed, the identity quaternion stays and the joint keeps its
        // animated orientation.
        if (!std::isnan(theta)) {
            const Vector4 w = Xellib::cross3(restDirection, current);
            const float s = std::sin(theta / 2);
            q = Vector4{w.x * s, w.y * s, w.z * s, std::cos(theta / 2)};
        }
        Matrix44 rotation;
        Xellib::quaternionToMatrix(rotation, q);
        const Matrix44 turned = product(rotation, j);
        const Matrix44 inv = inverse(frame);
        Matrix44 out = turned;
        setTranslation(out, p.position);
        p.output[buffer] = product(inv, out);
        // The parent takes over this segment's rotation at its own position, replacing what it
        // wrote for itself. Each bone so points at its child, and the last link keeps its own
        // matrix.
        if (!parent.sharedJoint) {
            setTranslation(out, parent.position);
            parent.output[buffer] = product(inv, out);
        }
    }
}

void ParticlePhysics::applyOutputs() {
    if (_model == nullptr) {
        return;
    }
    // Runs before the chain checks so that bust bodies are written even when the model has no
    // chains.
    applyBust();
    if (_particles == nullptr || _chainImage == nullptr || _chainImage[ChainImage::kSwitchedOff] != 0 ||
        _model->getModel() == nullptr) {
        return;
    }
    resolveJointIndices();
    const std::int32_t n = particleCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const Particle& p = _particles[i];
        // Root particles of kind 0 keep their animated matrix; roots of other kinds are written,
        // with the matrix their child stored for them.
        if (p.sharedJoint || p.params == nullptr || (p.parent < 0 && p.params->kind == 0)) {
            continue;
        }
        if (p.jointIndex >= 0) {
            _model->getInstance().setJointMatrix(p.output[_outputIndex], p.jointIndex);
        }
    }
}

void ParticlePhysics::resetPose() {
    for (std::int32_t i = 0; i < _particlesCreated && i < _imageParticleCount; ++i) {
        Particle& p = _particles[i];
        // Equal position and previous mean no velocity. The joint matrices are those of the last
        // refresh, so this snaps to the pose seen then.
        p.position = p.previous = p.jointPosition = translation(p.jointWorld);
    }
    resetBust();
    // Lets a stopped frame snap again after it has refreshed the matrices; the first simulated
    // step clears the flag.
    _resetPending = true;
}

// ---- Colliders ---------------------------------------------------------------------------------

Matrix44 ParticlePhysics::colliderJointMatrix(std::uint32_t joint) {
    // A collider on a bust joint must follow the simulated body, not the animation. The slot read
    // is the one stepBustBody has just written, which is why the bust is stepped before the
    // colliders are refreshed.
    Matrix44 world = _model->getJointWorldMatrix(joint);
    for (int side = 0; side < 2; ++side) {
        // A body that was never set up (no bust image) leaves the joint as animated.
        if (joint == kBustJoints[side] && _bust[side].jointHash != 0) {
            const BustBody& body = _bust[side];
            const int b = body.bufferIndex ^ 1;
            const Vector4 at = add(add(body.thoraxTranslation, rotate(body.thoraxMatrix, body.restOffset[b])),
                                   body.deviation[b]);
            setTranslation(world, at);
        }
    }
    return world;
}

void ParticlePhysics::refreshColliders() {
    if (_model == nullptr) {
        return;
    }
    Vector4 modelPosition;
    _model->getWorldPosition(modelPosition);
    const Vector4 horizontal{modelPosition.x, 0.0f, modelPosition.z, 0.0f};
    for (std::int32_t i = 0; i < _capsuleCount; ++i) {
        Capsule& c = _capsules[i];
        // The old ends must be saved before the new ones are computed, since motion and the
        // fast-capsule test depend on both. A second call in the same frame would therefore make
        // the motion relative to the first.
        c.previousA = c.endA;
        c.previousB = c.endB;
        const Matrix44 wa = colliderJointMatrix(c.jointA);
        const Matrix44 wb = colliderJointMatrix(c.jointB);
        c.endA = point(add(translation(wa), scale(rotate(wa, c.offsetA), 0.01f)));
        c.endB = point(add(translation(wb), scale(rotate(wa, c.offsetB), 0.01f)));
        // The motion of the whole capsule is judged by its second end alone. A capsule that stands
        // still gets a zero direction, which avoids normalising a zero vector.
        const Vector4 m = sub(c.endB, c.previousB);
        c.squaredMotion = lengthSquared(m);
        c.motionDirection = c.squaredMotion != 0.0f ? normalized3(m) : Vector4{};
        c.motionDirection.w = 0.0f;
        c.motionLength = std::sqrt(c.squaredMotion);
        // The previous ends are shifted by the current model position too, so both places lie in
        // the same frame as the kind 2 particles.
        c.localPreviousA = sub(c.previousA, horizontal);
        c.localPreviousB = sub(c.previousB, horizontal);
        c.localA = sub(c.endA, horizontal);
        c.localB = sub(c.endB, horizontal);
        c.rotation = withoutTranslation(_model->getJointWorldMatrix(c.jointA));
    }
    for (std::int32_t i = 0; i < _sphereCount; ++i) {
        Sphere& s = _spheres[i];
        const Matrix44 w = colliderJointMatrix(s.joint);
        s.centre = point(add(translation(w), scale(rotate(w, s.offset), 0.01f)));
        s.rotation = withoutTranslation(_model->getJointWorldMatrix(s.joint));
        s.localCentre = sub(s.centre, horizontal);
    }
}

// ---- Bust --------------------------------------------------------------------------------------

bool ParticlePhysics::setupBust(const Image& image, std::int32_t row) {
    if (_model == nullptr) {
        return false;
    }
    // The row comes from the caller and the size from the image, so the whole row must fit before
    // anything is read from it.
    if (row < 0 || !fits(std::int64_t(kBustRowsAt) + std::int64_t(row) * std::int64_t(kBustRowBytes),
                         std::int64_t(kBustRowBytes), image.size)) {
        logRefused("bust row " + std::to_string(row) + " outside the bust image");
        return false;
    }
    Vector4 worldScale;
    _model->getWorldScale(worldScale);
    const float s = std::max({worldScale.x, worldScale.y, worldScale.z});
    const Vector4 thorax = translation(_model->getJointWorldMatrix(kThorax));
    const std::uint8_t* rowAt = image.data + kBustRowsAt + std::size_t(row) * kBustRowBytes;
    for (int side = 0; side < 2; ++side) {
        // Each row holds 60 bytes, or 15 floats, for the right side and then the same for the
        // left.
        const std::uint8_t* params = rowAt + side * 60;
        const auto f = [&](int index) { return load<float>(params + 4 * index); };
        BustBody& body = _bust[side];
        body = BustBody{};
        body.bufferIndex = 0;
        body.damping = f(10);
        body.stiffness = f(11);
        for (int k = 0; k < 4; ++k) {
            // The first four floats are the lower and upper x and y limits, scaled by 0.01; the z
            // limits below are also halved. At model scale 1 a value of 5 gives 0.05 for x but
            // 0.025 for z.
            body.box[k] = f(k) * s * 0.01f;
        }
        body.box[4] = f(8) * s * 0.01f * 0.5f;
        body.box[5] = f(9) * s * 0.01f * 0.5f;
        body.jointHash = kBustJoints[side];
        const Vector4 joint = translation(_model->getJointWorldMatrix(body.jointHash));
        body.position = joint;
        body.push = Vector4{};
        // Both buffer slots start equal, so it does not matter which one the first frame reads.
        body.restOffset[0] = body.restOffset[1] = point(sub(joint, thorax));
    }
    return true;
}

// Must run once per frame before the other steps, because the flipped indices decide which slots
// are written and read. The flag copied here is that of earlier steps: a body first stepped this
// frame is applied from the next frame on, and until then its joint stays as animated.
void ParticlePhysics::beginFrame() {
    _outputIndex ^= 1;
    for (int side = 0; side < 2; ++side) {
        _bust[side].bufferIndex = static_cast<std::int16_t>(_bust[side].bufferIndex ^ 1);
        _deviationTaken[side] = _deviationValid[side];
    }
}

void ParticlePhysics::stepBust(float previousStep, float step) {
    // Steps of 1, 0, 0 move the bodies twice: the first stopped frame still runs, with no new
    // spring push because the step scales it.
    if (_model == nullptr || (step <= 1e-6f && previousStep <= 1e-6f)) {
        return;
    }
    const Matrix44 thorax = _model->getJointWorldMatrix(kThorax);
    for (int side = 0; side < 2; ++side) {
        _bust[side].thoraxMatrix = thorax;
        _bust[side].thoraxTranslation = translation(thorax);
        _deviationValid[side] = true;
    }
    stepBustBody(_bust[0], step);
    stepBustBody(_bust[1], step);
    // Needs both new positions, so it runs after both bodies; its push takes effect in the next
    // step.
    separateBust();
}

void ParticlePhysics::stepBustBody(BustBody& body, float step) {
    const float k = body.stiffness * step;
    const int b = body.bufferIndex ^ 1;
    const Vector4 r = body.restOffset[b];
    const Matrix44& m = body.thoraxMatrix;
    const Vector4 target = transformPoint(m, r);
    // The push acts as velocity: it is damped, moves the body, and only then gains the spring's
    // pull. With damping 0.9, a pull of 0.2, a push of 0.01 and a target 0.05 ahead, the body
    // moves 0.009 and the new push is 0.009 + 0.2 * 0.041 = 0.0172.
    body.push = scale(body.push, body.damping);
    body.position = point(add(body.position, body.push));
    body.push = add(body.push, scale(sub(target, body.position), k));
    // The limits are checked in the thorax's own space, relative to the rest offset, so the box
    // turns with the chest.
    Vector4 local = sub(transformPoint(inverse(m), body.position), r);
    const float* box = body.box;
    if (local.x < box[0] || local.x > box[1] || local.y < box[2] || local.y > box[3] || local.z < box[4] ||
        local.z > box[5]) {
        // The upper bound is raised to the lower one if the image has them reversed, because
        // std::clamp requires them in order.
        local.x = std::clamp(local.x, box[0], std::max(box[0], box[1]));
        local.y = std::clamp(local.y, box[2], std::max(box[2], box[3]));
        local.z = std::clamp(local.z, box[4], std::max(box[4], box[5]));
        body.position = transformPoint(m, add(local, r));
    }
    if (Xellib::isVectorNaN(body.position)) {
        body.position = target;
    }
    // Only the offset from the animated target is handed on. Readers add it to the thorax
    // position, so the joint keeps following the animation.
    body.deviation[b] = sub(body.position, target);
    body.deviation[b].w = 0.0f;
}

void ParticlePhysics::separateBust() {
    BustBody& right = _bust[0];
    BustBody& left = _bust[1];
    const Vector4 d = sub(right.position, left.position);
    const float dd = lengthSquared(d);
    // 0.0064 is 0.08 squared, the distance below which the bodies push apart. Bodies at exactly
    // the same place have no direction and are left alone. At a distance of 0.06 each side gains a
    // push of 0.01.
    if (dd > 0.0064f || dd == 0.0f) {
        return;
    }
    const float length = std::sqrt(dd);
    const float delta = (0.08f - length) * 0.5f;
    left.push = add(left.push, scale(normalized3(sub(left.position, right.position)), delta));
    right.push = add(right.push, scale(normalized3(d), delta));
}

// Puts both bodies at rest on their targets and clears both deviation slots, so the flip in
// beginFrame cannot bring back an old one.
void ParticlePhysics::resetBust() {
    if (_model == nullptr) {
        return;
    }
    const Matrix44 thorax = _model->getJointWorldMatrix(kThorax);
    for (BustBody& body : _bust) {
        body.position = transformPoint(thorax, body.restOffset[body.bufferIndex ^ 1]);
        body.deviation[0] = body.deviation[1] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        body.push = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void ParticlePhysics::applyBust() {
    Xellib::CQmd2* qmd = _model->getModel();
    if (qmd == nullptr) {
        return;
    }
    // The thorax is read afresh rather than taken from the bodies, whose copy is not updated on
    // frames without a bust step.
    const Matrix44 thorax = _model->getJointWorldMatrix(kThorax);
    const Matrix44 toModel = inverse(_modelMatrix);
    for (int side = 0; side < 2; ++side) {
        const BustBody& body = _bust[side];
        if (body.jointHash == 0) {
            continue;
        }
        const std::int32_t joint = qmd->findJointByHash(body.jointHash);
        if (joint < 0) {
            continue;
        }
        Matrix44 j = _model->getJointWorldMatrix(body.jointHash);
        // Without a deviation from an earlier frame, the joint's animated matrix is written back
        // unchanged in position.
        if (_deviationTaken[side]) {
            const int b = body.bufferIndex ^ 1;
            setTranslation(
                j, add(add(translation(thorax), rotate(thorax, body.restOffset[b])), body.deviation[b]));
        }
        // The instance stores joints in model space, so the world matrix is brought back with the
        // inverse of the model matrix that UpdateCharacter set this frame.
        _model->getInstance().setJointMatrix(product(toModel, j), joint);
    }
}

} // namespace Physics
