#pragma once

#include <cstdint>

namespace Xellib {

// The immediate 3D batcher. Main thread only. Its vertex buffers arrive with the GPU buffers.
class Render3D {
public:
    static Render3D* getInstance();

    virtual ~Render3D();
    virtual const char* getClassName() const { return "Render3D"; }

    void initialize();
    void release();

    bool isInitialized() const { return initialized_; }

private:
    Render3D() = default;

    bool initialized_ = false;
};

} // namespace Xellib
