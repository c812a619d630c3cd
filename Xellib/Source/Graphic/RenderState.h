#pragma once

#include <cstdint>

#include "Xellib/Source/System/Singleton.h"

namespace Xellib {

// Cached render state: callers edit the pending description, apply sets only what changed.
// Main thread only. Holds no device objects until the state cache is built out.
class RenderState {
public:
    struct Description {
        std::int32_t blendEnable = 0;
        std::int32_t blendMode = 5;
        std::int32_t depthEnable = 1;
        std::int32_t depthWrite = 1;
        std::int32_t cullMode = 2;
    };

    static RenderState* getInstance();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    virtual ~RenderState();
    virtual const char* getClassName() const { return "RenderState"; }

    // Fills both cached state blocks with the defaults.
    void initialize();
    // Start of each frame: pending and applied state back to the defaults.
    void resetFrame();
    void apply();
    void release();

    Description& pending() { return _pending; }
    const Description& applied() const { return _applied; }
    bool isInitialized() const { return _initialized; }

private:
    friend class Xellib::Singleton<RenderState>;
    RenderState() = default;

    Description _pending;
    Description _applied;
    bool _initialized = false;
};

} // namespace Xellib
