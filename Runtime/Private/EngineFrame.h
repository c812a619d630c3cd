#pragma once

namespace XelEngine {

// The engine step for a framework frame step (60 Hz frames): at most the world's maximum step, none
// for a step of 0 or less, times the world time scale. Update thread.
float engineTimeStep(float frameStep);

// One engine update: the component manager's update with this frame's engine step. Update thread.
void updateFrame();

} // namespace XelEngine
