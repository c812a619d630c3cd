#pragma once

#include <cstdint>
#include <functional>

namespace Xellib {

// The draw of one frame runs beside the update of the next, so what the draw may read (a pack, a
// document, a model, a texture) is never destroyed in the update: it is retired here while a frame
// runs and destroyed at the sync point, once the draw beside it has returned. Outside a running frame
// (boot, shut-down, tests that drive no frame) it is destroyed at once.

// Set by the frame driver from its start to its finish (tests that drive frames by hand set it too).
// A frame driver's thread; read on any thread.
void setFrameRunning(bool running);
bool isFrameRunning();

// Runs destroy at the next sync point while a frame runs, else at once. Any thread.
void retireAtSync(std::function<void()> destroy);

// The sync point: runs everything retired before it, in the order retired, and counts the point. What
// a destroy retires in turn waits for the next one. The sync thread in the sync phase, or the frame
// driver between frames.
void releaseRetiredAtSync();

// Sync points passed so far: what is retired now is destroyed at the point numbered one more. Any thread.
std::uint64_t syncPointCount();
// Destroys waiting to run. Any thread.
std::size_t retiredCount();

} // namespace Xellib
