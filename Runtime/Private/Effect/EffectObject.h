#pragma once

#include "Runtime/Private/Obj/GameObject.h"

#include <cstdint>
#include <string>

namespace XelEngine {

// What an effect object is asked to play.
struct EffectRequest {
    std::string name;
    std::uint8_t mirrored = 0;
    std::uint8_t renderTiming = 0;
    std::int32_t renderPriority = 0;
    std::uint8_t zSort = 0;
    std::uint8_t loop = 0;
    // Set by carried projectile effects; hit effects leave it 0.
    std::uint8_t carried = 0;
    std::uint8_t drawLayer = 1;
};

// Least form: a game object named after its effect that keeps its request and records a stop request;
// nothing plays until the effect pool exists, so a stop is only recorded.
// Threads: Update thread (or where the component manager's deferred requests allow).
class EffectObject : public GameObject {
public:
    struct StopRequest {
        bool requested = false;
        bool immediate = false;
        bool deleteWhenFinished = false;
    };

    void registerClassNames() override;
    const char* getClassName() const override;

    // Registers the object (deleted with its parent as given), starts it and names it after the effect.
    static EffectObject* create(const EffectRequest& request, bool deleteWithParent);
    virtual void stop(bool immediate, bool deleteWhenFinished);

    const EffectRequest& request() const { return _request; }
    const StopRequest& stopRequest() const { return _stop; }

private:
    EffectRequest _request;
    StopRequest _stop;
};

} // namespace XelEngine
