#pragma once

namespace Xellib {

// Brings the device, render services, input devices and built-in model shader sets up, in a fixed order.
// Main thread, once, before the worker threads exist.
void startGraphics();
// Releases them again in the fixed order. Main thread, once, after the workers are joined.
void stopGraphics();
// Frames each main-thread draw walk. Main thread, every frame, active or not.
void beginDraw();
void endDraw();

// Tests only: called with the name of each start-up and shut-down step as it runs; nullptr stops it.
void setGraphicsStepObserver(void (*observer)(const char* step));

} // namespace Xellib
