/*
 * Keeps one flag telling whether the camera zoom is running; a setter writes it and a getter reads
 * it.
 */
#include "Game/Presentation/CameraZoomRunning.h"

#include "Xellib/Source/System/Singleton.h"

namespace {

bool g_zoomRunning = false;

void resetForTesting() {
    g_zoomRunning = false;
}

const Xellib::SingletonResetRegistration g_reset(&resetForTesting);

} // namespace

bool CameraZoomRunning() {
    return g_zoomRunning;
}

void SetCameraZoomRunning(bool running) {
    g_zoomRunning = running;
}
