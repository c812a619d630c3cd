#pragma once

namespace XelEngine {

// The two globals of the effect draw records: the near value and the soft-depth scale (0.001 and 1.0
// until the application sets them at start-up). Set on the Update thread before any effect draws;
// read on the main thread.
float getEffectNearValue();
void setEffectNearValue(float value);
float getEffectSoftDepthScale();
void setEffectSoftDepthScale(float value);

} // namespace XelEngine
