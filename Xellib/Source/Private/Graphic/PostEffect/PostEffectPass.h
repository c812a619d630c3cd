#pragma once
// What the in-house effects' full-screen passes share. Main (drawing) thread only.

#include <cstdint>

#include "Xellib/Source/Graphic/ShaderCode.h"

namespace Xellib {

class ColorTarget;
class RenderTarget;
class DepthTarget;

namespace PostEffectPass {

// Blending off, depth test off, culling off in the cached render state.
void setPlainState();
// Blending on with the given blend preset (0 alpha blend, 1 additive), depth test and culling off.
void setBlendState(std::int32_t preset);
// Sampler slot clamped on U, V and W, applied at once.
void clampSampler(std::int32_t slot);
void setFloat4(std::uint32_t nameHash, const float* values);
void setFloat4Array(std::uint32_t nameHash, const float* values, std::uint32_t count);
// Output targets unbound, then the source on slot 0 and the destination bound without depth.
void bindSourceAndTarget(const ColorTarget* source, const ColorTarget* destination);
// The common pass: plain state, source on slot 0, destination bound, the shader drawn.
void run(ShaderCode code, const ColorTarget* source, const ColorTarget* destination);
// A target sized (setSize only) or resized (release, setSize, create); sizes below 1 become 1.
void sizeTarget(RenderTarget& target, std::int32_t width, std::int32_t height);
void resizeTarget(RenderTarget& target, std::int32_t width, std::int32_t height);
// trunc(value x weight), the size an effect with a weight works at.
std::int32_t weighted(std::int32_t value, float weight);
// Stores the weighted size of a new screen size; true when it differs from the size held before.
bool takeWeightedSize(std::int32_t& width, std::int32_t& height, std::int32_t screenWidth,
                      std::int32_t screenHeight, float weight);

} // namespace PostEffectPass
} // namespace Xellib
