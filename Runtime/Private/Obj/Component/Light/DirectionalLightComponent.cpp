/*
 * Runs the shadow pass of the directional light and ties the light to the component manager for
 * its lifetime. Each pass starts by moving the atomic settings and the light's world direction
 * into the shadow camera, fitting it and opening the shadow map; it ends by publishing the matrix
 * that belongs to the finished map. The direction setters only rewrite the world matrix, which the
 * next pass reads.
 */
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"

#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/Framework.h"
#include "Xellib/Source/System/HashName.h"

namespace XelEngine::Component {

namespace {

using Xellib::cross3;
using Xellib::Matrix44;
using Xellib::normalized3;
using Xellib::Vector4;

// Matrices are indexed row first and keep their basis vectors in columns, so column 1 is the +Y
// axis and column 3 the position.
Vector4 column(const Matrix44& m, int c) {
    return Vector4{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]};
}

// Without a framework the answer is false, and beginShadowPass then leaves the manager's layer 0
// camera alone.
bool onFrameworkDrawSide() {
    Xellib::Framework* framework = Xellib::Framework::getInstance();
    return framework != nullptr && framework->currentThreadKind() == 2;
}

} // namespace

// The settings start from the camera's own defaults, so the first pass writes the same values
// back. This needs _shadowCamera declared before _far, _depthMargin and _warp, since members are
// initialised in declaration order.
DirectionalLightComponent::DirectionalLightComponent(const Xellib::ShadowMapDesc* desc)
    : _shadowMatrixHash(Xellib::hashName("ShadowMatrix")), _shadowBiasHash(Xellib::hashName("ShadowBias")),
      _far(_shadowCamera.getFar()), _depthMargin(_shadowCamera.getDepthMargin()),
      _warp(_shadowCamera.isWarp()) {
    _shadowMap.setup(desc);
    if (ComponentManager* manager = getComponentManager()) {
        manager->setDirectionalLight(this);
        manager->clearLayerCamera(0);
        manager->setLayerCamera(&_shadowCamera, 0, false);
    }
}

DirectionalLightComponent::~DirectionalLightComponent() {
    if (ComponentManager* manager = findComponentManager()) {
        // A newer light may have replaced this one: its shadow layer stays.
        if (manager->getDirectionalLight() == this) {
            manager->setDirectionalLight(nullptr);
        }
        // The camera is a member of this light, so the manager must let go of it even when a newer
        // light has taken over.
        manager->removeLayerCamera(&_shadowCamera, -1, false);
    }
}

void DirectionalLightComponent::beginShadowPass() {
    // Settings and direction go in before the fit, so that the fit works with this pass's values.
    _shadowCamera.setFar(getShadowFar());
    _shadowCamera.setDepthMargin(getShadowDepthMargin());
    _shadowCamera.setWarp(getShadowWarp());
    Matrix44 world;
    readWorldMatrix(world);
    // The third column is world +Z; normalising removes any scale, so (0, 0, 2) becomes (0, 0, 1).
    _shadowCamera.setLightDirection(normalized3(Vector4{world.m[0][2], world.m[1][2], world.m[2][2], 0.0f}));
    ComponentManager* manager = findComponentManager();
    if (manager != nullptr) {
        _shadowCamera.fit(manager->getLayerCamera(1));
        if (onFrameworkDrawSide()) {
            // Layer 0 is drawn through its synchronised copy, made before this fit.
            Xellib::Camera* drawn = manager->getLayerCamera(0);
            if (drawn != nullptr && drawn != &_shadowCamera) {
                *drawn = _shadowCamera;
            }
        }
    }
    const float bias = getShadowBias();
    const float biasVector[4] = {bias, bias, bias, bias};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(_shadowBiasHash, biasVector);
    _shadowMap.beginShadowMapPass();
}

void DirectionalLightComponent::endShadowPass() {
    _shadowMap.endShadowMapPass();
    // The matrix comes from the owned camera, which is also the source of the drawn copy, so both
    // share the same fit.
    const Matrix44 shadowMatrix = _shadowCamera.getViewProjection();
    Xellib::ConstantEngine::getInstance()->set(Xellib::ConstantEngine::kMatrix, _shadowMatrixHash,
                                               &shadowMatrix, 1);
}

void DirectionalLightComponent::setDirectionUp(const Vector4& direction, const Vector4& up) {
    const Vector4 d = normalized3(direction);
    const Vector4 u = normalized3(up);
    const Vector4 side = normalized3(cross3(d, u));
    // The second cross product makes this axis perpendicular to the direction even when the given
    // up is tilted towards it.
    const Vector4 upright = normalized3(cross3(d, side));
    // The whole matrix is rebuilt, so the position must be read back first. The new axes have unit
    // length, so no earlier scale is carried over.
    Vector4 position;
    getWorldPosition(position);
    Matrix44 world;
    const Vector4 columns[4] = {side, upright, d, Vector4{position.x, position.y, position.z, 1.0f}};
    for (int c = 0; c < 4; ++c) {
        world.m[0][c] = columns[c].x;
        world.m[1][c] = columns[c].y;
        world.m[2][c] = columns[c].z;
        world.m[3][c] = c == 3 ? 1.0f : 0.0f;
    }
    setWorldMatrix(world);
}

void DirectionalLightComponent::setDirection(const Vector4& direction) {
    Matrix44 world;
    readWorldMatrix(world);
    setDirectionUp(direction, normalized3(column(world, 1)));
}

} // namespace XelEngine::Component
