#pragma once

namespace XelEngine {

// The engine step for a framework frame step (60 Hz frames): at most the world's maximum step, none
// for a step of 0 or less, times the world time scale. Update thread.
float engineTimeStep(float frameStep);

// The world's frame step in 1/60 s units: the timer frame step held between 1 and the world's maximum
// step, times the world time scale; 0 while the world is paused if honourPause is set. Update thread.
float worldFrameStep(bool honourPause);

// One engine update: the component manager's update with this frame's engine step. Update thread.
void updateFrame();

} // namespace XelEngine
