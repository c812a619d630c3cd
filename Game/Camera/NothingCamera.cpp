/*
 * Builds one shared camera at start-up with identity matrices and returns it by reference.
 */
#include "Game/Camera/NothingCamera.h"

CNothingCamera::CNothingCamera() {
    setViewMatrix(Xellib::Matrix44::identity());
    setProjectionMatrix(Xellib::Matrix44::identity());
}

namespace {
CNothingCamera g_nothingCamera;
} // namespace

CNothingCamera& NothingCamera() {
    return g_nothingCamera;
}
