/*
 * Feeds the shaders constants that hold for a whole frame. The update advances a clock; drawing
 * later packs that clock with the shared colour and adds the camera vectors. Clock and colour are
 * atomics because writer and reader may be on different threads.
 */
#include "Runtime/Private/TShaderConstant.h"

#include "Runtime/Private/EngineFrame.h"
#include "Runtime/Private/Obj/Manager/ComponentManager.h"
#include "Runtime/Private/XelEngine.h"
#include "Xellib/Source/Graphic/Camera.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/Singleton.h"

namespace {

std::atomic<float> g_sharedColour[3] = {1.0f, 1.0f, 1.0f};

void resetTShaderConstantForTesting() {
    for (std::atomic<float>& channel : g_sharedColour) {
        channel.store(1.0f);
    }
}
const Xellib::SingletonResetRegistration g_resetTShaderConstant(&resetTShaderConstantForTesting);

} // namespace

namespace XelEngine {

void setEngineSharedColour(float red, float green, float blue) {
    // Each channel is atomic by itself, not the three together: a reader on another thread may see
    // the new red beside the old blue.
    g_sharedColour[0].store(red, std::memory_order_relaxed);
    g_sharedColour[1].store(green, std::memory_order_relaxed);
    g_sharedColour[2].store(blue, std::memory_order_relaxed);
}

void getEngineSharedColour(float out[3]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = g_sharedColour[i].load(std::memory_order_relaxed);
    }
}

} // namespace XelEngine

std::int32_t TShaderConstant::update() {
    // The step counts sixtieths of a second: a step of 1 adds about 0.0167, a step of 2 about
    // 0.0333. Load and store are separate operations, so update must stay the only writer.
    _time.store(time() + XelEngine::worldFrameStep(true) / 60.0f, std::memory_order_relaxed);
    return Running;
}

void TShaderConstant::setConstants() {
    using Xellib::ConstantEngine;
    ConstantEngine* constants = ConstantEngine::getInstance();
    float sas[4];
    XelEngine::getEngineSharedColour(sas);
    sas[3] = time();
    constants->set(ConstantEngine::kFloat4, Xellib::hashName("SasParameter"), sas, 1);
    const Xellib::Matrix44 identity = Xellib::Matrix44::identity();
    constants->set(ConstantEngine::kMatrix, Xellib::hashName("LocalInv"), &identity, 1);

    XelEngine::ComponentManager* manager = XelEngine::findComponentManager();
    Xellib::Camera* camera = manager != nullptr ? manager->getLayerCamera(1) : nullptr;
    // Without a manager or a layer-1 camera the three camera constants are not set by this call;
    // the two above already are.
    if (camera == nullptr) {
        return;
    }
    const Xellib::Vector4 eye = camera->getPosition();
    const Xellib::Vector4 focus = camera->getTarget();
    const Xellib::Matrix44 viewInverse = camera->getInverseView();
    constants->set(ConstantEngine::kFloat4, Xellib::hashName("EyePos"), &eye, 1);
    constants->set(ConstantEngine::kFloat4, Xellib::hashName("CameraFocus"), &focus, 1);
    constants->set(ConstantEngine::kMatrix, Xellib::hashName("ViewInv"), &viewInverse, 1);
}
