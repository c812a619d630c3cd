#pragma once

#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// The immediate 3D batcher. Main thread only. Its vertex buffers arrive with the GPU buffers.
class Render3D {
public:
    static Render3D* getInstance();
    Render3D(const Render3D&) = delete;
    Render3D& operator=(const Render3D&) = delete;

    virtual ~Render3D();
    virtual const char* getClassName() const { return "Render3D"; }

    void initialize();
    void release();

    bool isInitialized() const { return _initialized; }

private:
    friend class Xellib::Singleton<Render3D>;
    Render3D() = default;

    bool _initialized = false;
};

} // namespace Xellib
