// Applying a settings block: the kit and colour grading on the update thread, the shader constants,
// the layer frame and the kit run from the drawing copy on the main thread.
#include "PostEffect/PostEffectSettings.h"

#include "PostEffect/ScreenMesh.h"
#include "PostEffect/TDirectionalLight.h"
#include "PostEffect/Yebis.h"
#include "Runtime/Private/Obj/Component/Light/DirectionalLightComponent.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/PostEffectManager.h"
#include "Xellib/Source/Graphic/PostEffectRenderer.h"
#include "Xellib/Source/Graphic/Texture.h"
#include "Xellib/Source/System/Config.h"
#include "Xellib/Source/System/FrameworkAsync.h"
#include "Xellib/Source/System/Hardware.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SwapChainVideo.h"
#include "Xellib/Source/System/VectorMath.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.0174533f;
// The smallest normal float: values at or below it in magnitude count as off.
constexpr float kSwitchThreshold = 1.1754944e-38f;

// Answers null when the target has no texture; RenderKit then skips the kit for that frame.
const Xellib::TextureRecord* recordOf(const Xellib::ColorTarget* target) {
    const Xellib::Texture* texture = Xellib::PostEffectRenderer::textureOf(target);
    return texture != nullptr ? texture->getRecord(0) : nullptr;
}

// One row of a matrix times a column vector, so a projection can compute just the components it
// needs.
float dot4(const float (&row)[4], const float (&p)[4]) {
    return row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3] * p[3];
}

} // namespace

void PostEffectSettings::Apply(IEvent* ownerHub) const {
    ApplyKitParameters(*this, ownerHub);
}

void PostEffectSettings::ApplyShaderConstants() const {
    Xellib::ConstantEngine* constants = Xellib::ConstantEngine::getInstance();
    // Takes the general setter with a count of 3, since the fog colour is passed as three floats
    // while the shadow colour is passed as four.
    constants->set(Xellib::ConstantEngine::kFloatArray, Xellib::hashName("FogColor"), fogColour.data(), 3);
    constants->setFloatConstant(Xellib::hashName("FogPower"), &fogPower);
    constants->setFloatConstant(Xellib::hashName("FogStart"), &fogStart);
    constants->setFloatConstant(Xellib::hashName("FogRange"), &fogRange);
    constants->setFloat4Constant(Xellib::hashName("CastShadowColor"), castShadowColour.data());
}

// Builds a turn about X and one about Y, both for column vectors: an X angle of 90 becomes about
// 1.5708 radians and takes (0, 1, 0) to (0, 0, 1). The two do not commute, so swapping the factors
// would aim the light elsewhere.
Xellib::Matrix44 PostEffectSettings::LightRotation() const {
    const float a = lightAngleX * kDegreesToRadians;
    const float b = lightAngleY * kDegreesToRadians;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    Xellib::Matrix44 rx = Xellib::Matrix44::identity();
    rx.m[1][1] = ca;
    rx.m[1][2] = -sa;
    rx.m[2][1] = sa;
    rx.m[2][2] = ca;
    Xellib::Matrix44 ry = Xellib::Matrix44::identity();
    ry.m[0][0] = cb;
    ry.m[0][2] = sb;
    ry.m[2][0] = -sb;
    ry.m[2][2] = cb;
    Xellib::Matrix44 out;
    Xellib::multiplyMatrix(out, ry, rx);
    return out;
}

void PostEffectSettings::ApplyToLight(TDirectionalLight& light) const {
    if (light.LightComponent() == nullptr) {
        // Settings before the task's first step: the light they go to is made now, and the state set
        // below keeps the step from making another.
        light.first();
    }
    // Tested again because first() is not taken to guarantee a component; without one the shadow
    // settings are skipped.
    if (XelEngine::Component::DirectionalLightComponent* component = light.LightComponent()) {
        component->setShadowFar(shadowFar);
        component->setShadowBias(shadowBias);
        component->setShadowDepthMargin(shadowDepthMargin + 3.0f);
    }
    // The switch is a float where either sign counts as on: 1 and -1 both follow the camera, 0
    // does not. The shadow warp below is read the same way.
    const bool follow = std::fabs(lightFollowsCamera) > kSwitchThreshold;
    light.SetFollowCamera(follow);
    light.setState(follow ? Xellib::Task::Running : Xellib::Task::Idle);
    light.update();
    if (XelEngine::Component::DirectionalLightComponent* component = light.LightComponent()) {
        component->setShadowWarp(std::fabs(shadowWarpSwitch) > kSwitchThreshold);
    }
    light.SetRotation(LightRotation());
    light.update();
}

void PostEffectSettings::DrawScreenFilter(CScreenMesh& mesh) const {
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // strengths. Nothing is set or drawn then.
    if (!(grayScaleStrength > 0.0f)) {
        return;
    }
    const float grayScale[4] = {grayScaleStrength, grayScaleSecond, 0.0f, 0.0f};
    Xellib::ConstantEngine::getInstance()->setFloat4Constant(Xellib::hashName("GrayScale"), grayScale);
    mesh.Prepare();
    // The captured colour must be bound before Submit, as a draw uses the bindings in force when
    // it is issued.
    Xellib::PostEffectRenderer::bindTexture(Xellib::PostEffectManager::getInstance()->getCaptureColor(), 0);
    mesh.Submit();
}

// Not const, because it overwrites antiAliasingSwitch from the configuration on each call; a value
// stored in the settings block does not last past this point.
void PostEffectSettings::BeginFrame() {
    std::int32_t antiAliasing = 1;
    Xellib::Config::get("System", "AntiAliasing", antiAliasing);
    // Only the value 1 turns it on; 0, 2 or anything else gives 0.0f.
    antiAliasingSwitch = antiAliasing == 1 ? 1.0f : 0.0f;
    Xellib::PostEffectFrameRequest request;
    request.colorLayer = 0;
    request.depthLayer = -1;
    request.clearColor = 1;
    request.clearDepth = 1;
    // SMAA follows the settings block and FXAA the configuration. The two are independent, so both
    // can be requested for one frame.
    request.effects[Xellib::PostEffectManager::kSmaa] = smaaSwitch > 0.0f ? 1 : 0;
    request.effects[Xellib::PostEffectManager::kFxaa] = antiAliasingSwitch > 0.0f ? 1 : 0;
    Xellib::PostEffectManager::getInstance()->getLayerManager().beginFrame(request);
    ApplyShaderConstants();
}

// Projects the light shaft's source point to the screen position the kit takes as the centre of
// the effect.
void PostEffectSettings::UpdateLightShaftCenter(const Xellib::Camera& camera) const {
    const Xellib::Matrix44 m = camera.getViewProjection();
    // The fourth component of 1 makes this a position, so the camera's translation applies to it.
    const float p[4] = {lightShaftSource[0], lightShaftSource[1], lightShaftSource[2], 1.0f};
    const float w = dot4(m.m[3], p);
    if (!(w != 0.0f)) {
        return; // a source in the camera's plane has no place on the screen: the centre stays
    }
    // Maps clip space from -1..1 to 0..1 and flips y, so that up on the screen means a smaller
    // value. Clip x 1, y 1 and w 2 give 0.75 and 0.25.
    Yebis::setLightShaftCenter(dot4(m.m[0], p) / w * 0.5f + 0.5f, 0.5f - dot4(m.m[1], p) / w * 0.5f);
}

void PostEffectSettings::RenderKit(const Xellib::Camera& camera) const {
    const Xellib::SwapChainVideo* chain = Xellib::Hardware::getInstance()->getSwapChain();
    // The null test has to stay first, since the tests after it use the chain. The kit is skipped
    // while the window resizes, lacks focus or has an overlay up, and kitSwitch, unlike the light
    // switches, must be positive.
    if (chain == nullptr || chain->isResizing() || !chain->hasFocus() || Xellib::overlayState() ||
        !(kitSwitch > 0.0f) || !Yebis::kitReady().load()) {
        return;
    }
    // Set before the render call below, so that the shafts use this frame's camera.
    UpdateLightShaftCenter(camera);
    Xellib::PostEffectManager* manager = Xellib::PostEffectManager::getInstance();
    // The scene is captured before the two records are fetched, so that the kit works on the
    // current picture.
    manager->captureScene();
    const Xellib::TextureRecord* colour = recordOf(manager->getCaptureColor());
    const Xellib::TextureRecord* depth = recordOf(manager->getCaptureDepth());
    // render takes both records by reference, so a missing one means no kit pass.
    if (colour != nullptr && depth != nullptr) {
        Yebis::render(*colour, *depth);
    }
}
