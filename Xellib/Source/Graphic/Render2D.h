#pragma once

#include <cstdint>

namespace Xellib {

// The immediate 2D batcher. Main thread only. Its vertex buffers arrive with the GPU buffers.
class Render2D {
public:
    static Render2D* getInstance();

    virtual ~Render2D();
    virtual const char* getClassName() const { return "Render2D"; }

    void initialize();
    void release();

    bool isInitialized() const { return initialized_; }
    const float* color() const { return color_; }

private:
    Render2D() = default;

    bool initialized_ = false;
    float color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Xellib
