#pragma once

#include "Xellib/Source/Graphic/Camera.h"

// The idle camera of draw layer 9 (the screen layer): both matrices the identity, kept by a reset and an
// update that do nothing.
class CNothingCamera : public Xellib::Camera {
public:
    CNothingCamera();
    void reset() override {}
    void update(float) override {}
};

// The one idle camera that exists from start-up. Threads: Update thread registers it; draws read it.
CNothingCamera& NothingCamera();
