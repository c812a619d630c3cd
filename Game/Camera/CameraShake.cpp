/*
 * Keeps the shake time and amplitude as two file-local floats and hands them out by reference, so
 * callers share and change one copy.
 */
#include "Game/Camera/CameraShake.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

float g_shakeTime = 0.0f;
float g_shakeAmplitude = 0.0f;

void resetCameraShakeForTesting() {
    g_shakeTime = 0.0f;
    g_shakeAmplitude = 0.0f;
}
const Xellib::SingletonResetRegistration g_resetCameraShake(&resetCameraShakeForTesting);

} // namespace

float& CameraShakeTime() {
    return g_shakeTime;
}

float& CameraShakeAmplitude() {
    return g_shakeAmplitude;
}
