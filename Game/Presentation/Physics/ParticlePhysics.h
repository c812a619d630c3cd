#pragma once

#include "Xellib/Source/System/VectorMath.h"

#include <cstddef>
#include <cstdint>

namespace XelEngine::Component {
class Model;
}

namespace Physics {

using Xellib::Matrix44;
using Xellib::Vector4;

// A read-only data image inside its data pack; the pack keeps it alive.
struct Image {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    explicit operator bool() const { return data != nullptr; }
};

// Chain image layout.
namespace ChainImage {
constexpr std::size_t kSwitchedOff = 2;
constexpr std::size_t kParticleCount = 8;
constexpr std::size_t kConstraintCount = 12;
constexpr std::size_t kChainCount = 16;
constexpr std::size_t kLinkTable = 20;
constexpr std::size_t kConstraintTable = 24;
constexpr std::size_t kLinkCounts = 28;
constexpr std::size_t kParameterSets = 156;
constexpr std::size_t kParameterSetBytes = 432;
constexpr std::size_t kCategoryBytes = 104;
constexpr std::size_t kConstraintParamBytes = 28;
constexpr std::size_t kLinkBytes = 12;
constexpr std::size_t kConstraintBytes = 16;
constexpr std::size_t kHeaderBytes = kParameterSets + 4 * kParameterSetBytes;
constexpr int kMaxChains = 32;
constexpr int kMaxLinks = 32;
} // namespace ChainImage

constexpr std::size_t kColliderRecordBytes = 44;
constexpr std::size_t kBustRowBytes = 120;
constexpr std::size_t kBustRowsAt = 8;

struct ParticleParams {
    std::int32_t kind = 0;
    std::uint32_t referenceJoint = 0;
    float mass = 0.0f;
    float gravityScale = 0.0f;
    float velocityKeep = 0.0f;
    float goalStiffness = 0.0f;
    bool reducedGravity = false;
    bool followAnchorTarget = false;
    bool axisFree[3] = {};
    std::int8_t group = 0;
};

struct ConstraintParams {
    std::int32_t kind = 0;
    float p[6] = {};
};

struct LinkRecord {
    std::uint32_t jointHash = 0;
    std::uint32_t rootJointHash = 0;
    std::int32_t parent = -1;
    bool pinned = false;
    Vector4 restOffset{};
    Vector4 setupValue{};
    Matrix44 restMatrix = Matrix44::identity();
};

struct Particle {
    float inverseMass = 0.0f;
    LinkRecord* link = nullptr;
    Vector4 position{};
    Vector4 previous{};
    Vector4 anchor{};
    Vector4 jointPosition{};
    Vector4 boneVector{};
    Vector4 boneDirection{};
    bool gravityOn = false;
    bool sharedJoint = false;
    std::uint32_t jointHash = 0;
    std::int32_t parent = -1;
    std::uint32_t rootJointHash = 0;
    Vector4 outward{};
    std::int32_t set = 0;
    const ParticleParams* params = nullptr;
    // The lowest particle index with the same joint; what a shared-joint particle copies.
    std::int32_t sharedSource = -1;
    // Indices of the joint, the root joint and the reference joint in the model the indices were
    // resolved for (-1: no such joint).
    std::int32_t jointIndex = -1;
    std::int32_t rootJointIndex = -1;
    std::int32_t referenceIndex = -1;
    Matrix44 output[2];
    Matrix44 jointLocal;
    Matrix44 jointWorld;
    Matrix44 rootLocal;
    Matrix44 rootWorld;
    Matrix44 reference;
};

// Kinds 0 and 1: v = rest length, stiffness, upper, lower; kind 2: upper, lower, reference length, blend.
struct Constraint {
    const ConstraintParams* params = nullptr;
    std::int16_t set = 0;
    bool category3 = false;
    std::int32_t a = 0;
    std::int32_t b = 0;
    float v[4] = {};
};

struct Capsule {
    std::uint32_t jointA = 0;
    std::uint32_t jointB = 0;
    Vector4 offsetA{};
    Vector4 offsetB{};
    Vector4 previousA{};
    Vector4 previousB{};
    Vector4 endA{};
    Vector4 endB{};
    Vector4 motionDirection{};
    Vector4 localPreviousA{};
    Vector4 localPreviousB{};
    Vector4 localA{};
    Vector4 localB{};
    float radius = 0.0f;
    float squaredMotion = 0.0f;
    float motionLength = 0.0f;
    std::int32_t group = 0;
    Matrix44 rotation;
};

struct Sphere {
    std::uint32_t joint = 0;
    Vector4 offset{};
    Vector4 centre{};
    Vector4 localCentre{};
    float radius = 0.0f;
    std::int32_t group = 0;
    Matrix44 rotation;
};

struct ColliderPoint {
    std::uint32_t joint = 0;
    Vector4 offset{};
    std::int32_t group = 0;
};

struct BustBody {
    std::int16_t bufferIndex = 0;
    Vector4 thoraxTranslation{};
    Vector4 restOffset[2] = {};
    Vector4 deviation[2] = {};
    Matrix44 thoraxMatrix;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float box[6] = {}; // x min, x max, y min, y max, z min, z max
    Vector4 position{};
    Vector4 push{};
    std::uint32_t jointHash = 0;
};

// The soft-body simulation of one model: particle chains hung from its joints, the two bust springs and
// the body colliders the chains meet. Built once on attach from the physics images; every array lives in
// the memory registry under the "Physics Memory" marker. Update thread only.
class ParticlePhysics {
public:
    static constexpr float kTolerance = 1e-5f;

    ParticlePhysics();
    ParticlePhysics(const ParticlePhysics&) = delete;
    ParticlePhysics& operator=(const ParticlePhysics&) = delete;
    virtual ~ParticlePhysics();
    virtual void initialize();
    virtual void release();

    void setModel(XelEngine::Component::Model* model) { _model = model; }
    XelEngine::Component::Model* model() const { return _model; }
    bool enabled() const { return _enabled; }

    // Refuses a damaged image with one log line and stays disabled; a failed allocation leaves nothing
    // built. True when the sets were built and the physics is enabled.
    bool buildChains(const Image& chainImage, const Image& colliderImage);
    // A damaged image or row is refused with one log line; the bodies stay cleared.
    bool setupBust(const Image& bustImage, std::int32_t row);

    void beginFrame();
    void stepBust(float previousStep, float step);
    void refreshColliders();
    void UpdateCharacter(float previousStep, float step);
    void applyOutputs();
    void resetPose();

    // The steps of one chain step, in order.
    void refreshJointMatrices();
    void updateAnchors();
    void integrate(float modelScale);
    void solve(float modelScale);
    void computeOutputs();

    // Read access for the affector and its tests.
    std::int32_t particleCount() const;
    const Particle* particles() const { return _particles; }
    Particle* particles() { return _particles; }
    const Constraint* constraints() const { return _constraints; }
    std::int32_t constraintCount() const { return _constraintsCreated; }
    const Capsule* capsules() const { return _capsules; }
    std::int32_t capsuleCount() const { return _capsuleCount; }
    const Sphere* spheres() const { return _spheres; }
    std::int32_t sphereCount() const { return _sphereCount; }
    const BustBody& bust(int side) const { return _bust[side]; }
    BustBody& bust(int side) { return _bust[side]; }
    int outputIndex() const { return _outputIndex; }
    bool resetPending() const { return _resetPending; }
    const Matrix44& modelMatrix() const { return _modelMatrix; }

private:
    bool buildChainSet(const Image& image);
    bool buildColliders(const Image& image);
    void freeArrays();
    void stepBustBody(BustBody& body, float step);
    void separateBust();
    void resetBust();
    void applyBust();
    // Joint world matrix, with a bust joint's translation on its simulated body.
    Matrix44 colliderJointMatrix(std::uint32_t joint);
    Matrix44 shiftedModelMatrix() const;
    Vector4 anchorTarget(const Particle& p) const;
    bool simulated(const Particle& p) const;
    void applySpring(Constraint& c);
    void applyDistance(Constraint& c);
    void applyAngle(Constraint& c, bool firstPass);
    void collide(float modelScale);
    // Resolves the particles' joint indices once per model shown, so a step never searches the joint
    // table by hash.
    void resolveJointIndices();
    Matrix44 jointLocalAt(std::int32_t index) const;

    XelEngine::Component::Model* _model = nullptr;
    // The model object the particles' joint indices belong to.
    const void* _indexedModel = nullptr;
    bool _enabled = false;
    const std::uint8_t* _chainImage = nullptr;

    Particle* _particles = nullptr;
    LinkRecord* _links = nullptr;
    Constraint* _constraints = nullptr;
    ParticleParams _particleParams[4][4];
    ConstraintParams _constraintParams[4][4][3];
    std::int32_t _imageParticleCount = 0;
    std::int32_t _particlesCreated = 0;
    std::int32_t _linksUsed = 0;
    std::int32_t _constraintsCreated = 0;

    Capsule* _capsules = nullptr;
    Sphere* _spheres = nullptr;
    ColliderPoint* _points = nullptr;
    std::int32_t _capsuleCount = 0;
    std::int32_t _sphereCount = 0;
    std::int32_t _pointCount = 0;

    BustBody _bust[2];
    bool _deviationValid[2] = {};
    bool _deviationTaken[2] = {};

    Matrix44 _modelMatrix = Matrix44::identity();
    int _outputIndex = 0;
    bool _resetPending = false;
    float _tolerance = kTolerance;
};

} // namespace Physics
