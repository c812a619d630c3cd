#pragma once

#include "Xellib/Source/System/CTask.h"

#include <atomic>

// The per-frame global shader constants: world time, the shared colour and the layer-1 camera.
class TShaderConstant : public CTask {
public:
    TShaderConstant() = default;

    // Adds the world frame step (0 while the world is paused) in seconds. Update thread.
    std::int32_t update() override;
    // "SasParameter", "LocalInv" and, with a layer-1 camera, "EyePos", "CameraFocus", "ViewInv". Main
    // thread, while drawing.
    void setConstants();

    float time() const { return _time.load(std::memory_order_relaxed); }

private:
    // Written in the update, read by the next draw.
    std::atomic<float> _time{0.0f};
};

namespace XelEngine {

// The engine's shared colour, "SasParameter" x, y and z (1, 1, 1 at start); the game's blood colour
// setting writes it. Any thread.
void setEngineSharedColour(float red, float green, float blue);
void getEngineSharedColour(float out[3]);

} // namespace XelEngine
