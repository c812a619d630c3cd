#include "Game/Camera/NothingCamera.h"

CNothingCamera::CNothingCamera() {
    view = Xellib::Matrix44::identity();
    projection = Xellib::Matrix44::identity();
}

namespace {
CNothingCamera g_nothingCamera;
} // namespace

CNothingCamera& NothingCamera() {
    return g_nothingCamera;
}
