#pragma once

namespace Xellib {
class Camera;
}

namespace XelEngine {

// Least form: registers its draw routine after layers 2 and 4 while it exists and counts the layer
// draws it is asked for; the particle and model effects come with the effect system.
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

private:
    int _drawCount = 0;
};

} // namespace XelEngine
