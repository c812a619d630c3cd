#pragma once
// Which of the Direct3D stand-in's recorded draws the effect batcher made.

#include <array>
#include <cstdint>

#include "Platform/D3D11/D3D11.h"

namespace TestSupport {

// The draw's vertex shader is the registered one of this code and variant.
bool usesShader(const D3D11DrawRecord& draw, std::uint32_t code, std::uint32_t variant);
// The draw used one of the effect shaders (the fixed pairs or the effect lists).
bool isEffectDraw(const D3D11DrawRecord& draw);
// A texture bound to the draw's pixel stage starts with this texel (RGBA): the picture it samples.
bool samplesTexel(const D3D11DrawRecord& draw, const std::array<std::uint8_t, 4>& texel);

} // namespace TestSupport
