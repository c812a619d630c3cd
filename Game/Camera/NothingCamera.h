#pragma once

#include "Xellib/Source/Graphic/Camera.h"

// The idle camera of draw layer 9: both matrices the identity.
class CNothingCamera : public Xellib::Camera {
public:
    CNothingCamera();
};

// The one idle camera that exists from start-up. Threads: Update thread registers it; draws read it.
CNothingCamera& NothingCamera();
