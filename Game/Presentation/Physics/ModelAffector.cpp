/*
 * Drives the soft-body solver of one model from the component callbacks. Attaching binds the model
 * and builds chains and bust from the images; each update then runs bust, colliders, chains and
 * output in that order, because each stage reads what the one before it wrote. A normalize request
 * is only stored by its handler and is carried out at the start of the next enabled update.
 */
#include "Game/Presentation/Physics/ModelAffector.h"

#include "Runtime/Private/Obj/Component/Model/Model.h"

#include <cstring>

namespace Physics {

ModelAffector::ModelAffector(const Image& chainImage, const Image& colliderImage, const Image& bustImage,
                             std::int32_t bustRow)
    : _chainImage(chainImage), _colliderImage(colliderImage), _bustImage(bustImage), _bustRow(bustRow) {
    _physics.initialize();
}

ModelAffector::~ModelAffector() {
    _physics.release();
}

void ModelAffector::registerClassNames() {
    ComponentBase::registerClassNames();
    registerClassName("ModelAffector");
}

void ModelAffector::onAttach() {
    auto* model = dynamic_cast<XelEngine::Component::Model*>(getParent());
    if (model == nullptr) {
        return;
    }
    _physics.setModel(model);
    // The instance is updated first because the set-up below reads joint matrices for its rest
    // pose.
    model->getInstance().update();
    if (_chainImage && _colliderImage) {
        _physics.buildChains(_chainImage, _colliderImage);
    }
    if (_bustImage) {
        _physics.setupBust(_bustImage, _bustRow);
    }
}

void ModelAffector::onTreeChanged() {
    auto* model = dynamic_cast<XelEngine::Component::Model*>(getRoot());
    if (model == nullptr) {
        return;
    }
    _physics.setModel(model);
    model->getInstance().update();
}

void ModelAffector::update(float step) {
    _previousStep = _step;
    _step = step;
    if (!_physics.enabled()) {
        return;
    }
    // The flag is cleared before the work, so each request runs once; it waits while the solver is
    // disabled.
    if (_requestPending) {
        _requestPending = false;
        normalize(_request);
    }
    _physics.beginFrame();
    _physics.stepBust(_previousStep, _step);
    _physics.refreshColliders();
    if (_physics.model() == nullptr) {
        return;
    }
    _physics.UpdateCharacter(_previousStep, _step);
    if (_physics.model() != nullptr && _physics.enabled()) {
        _physics.applyOutputs();
    }
}

void ModelAffector::normalize(const NormalizeRequest& request) {
    if (request.preReset != 0 && _physics.enabled()) {
        _physics.resetPose();
    }
    // A step of 1 forces simulation on every turn; a zero or negative count runs none.
    for (std::int32_t i = 0; i < request.simulateCount; ++i) {
        _physics.stepBust(1.0f, 1.0f);
        _physics.refreshColliders();
        if (_physics.model() != nullptr) {
            _physics.UpdateCharacter(1.0f, 1.0f);
        }
    }
}

bool ModelAffector::onPhysicsNormalize(void* argument) {
    if (argument != nullptr) {
        std::memcpy(&_request, argument, sizeof _request);
        _requestPending = true;
    }
    return false;
}

} // namespace Physics
