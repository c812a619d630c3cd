#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Xellib {
class Camera;
}

namespace XelEngine {

// Least form: registers its draw routine after layers 2 and 4 while it exists and counts the layer
// draws it is asked for; the effect data registry records the registered names with their blocks and
// the unregister calls. The particle and model effects come with the effect system.
// Threads: created and destroyed on the Update thread; drawLayer on the main thread.
class EffectManager {
public:
    EffectManager();
    ~EffectManager();
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The effect renderer's draw routine: draws the effects queued for a layer with its camera.
    static void drawLayer(Xellib::Camera* camera, void* data);
    int drawCount() const { return _drawCount; }

    // One registered effect pack: the effect block with its size, its texture pack and its model pack.
    struct EffectData {
        std::string name;
        const void* block = nullptr;
        std::uint32_t size = 0;
        const void* texturePack = nullptr;
        const void* modelPack = nullptr;
    };
    // Update thread. A name registered again replaces its earlier data.
    static void registerEffectData(const char* name, const void* block, std::uint32_t size,
                                   const void* texturePack, const void* modelPack);
    // Drops every registered pack; the effect instances point into them, so their owners stop them first.
    static void unregisterAll();
    static std::vector<EffectData> registeredEffectData();
    static int unregisterAllCount();

private:
    int _drawCount = 0;
};

} // namespace XelEngine
