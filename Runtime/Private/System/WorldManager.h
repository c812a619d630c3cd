#pragma once

#include <cstdint>
#include <memory>

#include "Xellib/Source/System/Singleton.h"

namespace XelEngine {

// The numbers every component of the game world shares: step limit, time scales, gravity, drag and
// the two pause switches. Created on first use, kept until exit. Update thread.
class WorldManager {
public:
    struct Params {
        float maxTimeStep = 5.0f;
        float worldTimeScale = 1.0f;
        float defaultTimeScale = 1.0f;
        float gravityStep = -0.02f;
        float gravityDirection[4] = {0.0f, -1.0f, 0.0f, 1.0f};
        float drag = -0.01f;
        std::uint8_t modelPassDefault = 0;
        std::uint8_t paused = 0;
        std::uint8_t groupPaused = 0;
        std::uint8_t spare = 0;
    };

    static WorldManager* getInstance();

    WorldManager(const WorldManager&) = delete;
    WorldManager& operator=(const WorldManager&) = delete;
    virtual ~WorldManager();
    virtual const char* getName() const;

    // Pauses every registered component not exempt (pause-group bit 0), each alone, then records it.
    void setPause(bool paused);
    // Pauses the group-pause components (pause-group bit 1) with their subtrees, then records it.
    void setGroupPause(bool paused);

    Params* params() { return _params.get(); }

    // Tests only: the next use builds a fresh one with the initial values.
    static void resetForTesting();

private:
    friend class Xellib::Singleton<WorldManager>;
    WorldManager();

    std::unique_ptr<Params> _params;
};

} // namespace XelEngine
