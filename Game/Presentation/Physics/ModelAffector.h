#pragma once

#include "Game/Presentation/Physics/ParticlePhysics.h"
#include "Runtime/Private/Obj/Component/Base/ComponentBase.h"

#include <cstdint>

namespace Physics {

// The argument block of "PhysicsNormalize": a byte pre-reset flag, then a signed simulation count.
struct NormalizeRequest {
    std::uint8_t preReset = 0;
    std::int32_t simulateCount = 0;
};

// The soft-body component of one character model, attached under the model: each frame after the
// animation it steps the bust springs, places the body colliders, steps the particle chains and writes
// the result back as joint matrices of the model's instance. Cutscenes ask it to reset and pre-simulate
// through "PhysicsNormalize". The images belong to their data pack and outlive the component.
// Update thread only.
class ModelAffector : public XelEngine::Component::ComponentBase {
public:
    ModelAffector(const Image& chainImage, const Image& colliderImage, const Image& bustImage,
                  std::int32_t bustRow);
    ~ModelAffector() override;

    void update(float step) override;
    void onAttach() override;
    void onTreeChanged() override;
    void registerClassNames() override;
    const char* getClassName() const override { return "ModelAffector"; }

    // Runs the reset and the fixed steps a request asks for; nothing is written to the model here.
    void normalize(const NormalizeRequest& request);
    // The "PhysicsNormalize" handler: keeps the request for the next update (a later one replaces it)
    // and stays bound.
    bool onPhysicsNormalize(void* argument);

    ParticlePhysics& physics() { return _physics; }
    bool requestPending() const { return _requestPending; }

private:
    ParticlePhysics _physics;
    Image _chainImage;
    Image _colliderImage;
    Image _bustImage;
    std::int32_t _bustRow = 0;
    float _previousStep = 0.0f;
    float _step = 0.0f;
    NormalizeRequest _request;
    bool _requestPending = false;
};

} // namespace Physics
