#include "Runtime/Private/Effect/EffectDrawSettings.h"

#include "Xellib/Source/System/Singleton.h"

#include <atomic>

namespace XelEngine {

namespace {

constexpr float kInitialNear = 0.001f;
constexpr float kInitialSoftDepthScale = 1.0f;

std::atomic<float> g_nearValue{kInitialNear};
std::atomic<float> g_softDepthScale{kInitialSoftDepthScale};

void resetEffectDrawSettingsForTesting() {
    g_nearValue = kInitialNear;
    g_softDepthScale = kInitialSoftDepthScale;
}

const Xellib::SingletonResetRegistration g_resetEffectDrawSettings(&resetEffectDrawSettingsForTesting);

} // namespace

float getEffectNearValue() {
    return g_nearValue;
}

void setEffectNearValue(float value) {
    g_nearValue = value;
}

float getEffectSoftDepthScale() {
    return g_softDepthScale;
}

void setEffectSoftDepthScale(float value) {
    g_softDepthScale = value;
}

} // namespace XelEngine
