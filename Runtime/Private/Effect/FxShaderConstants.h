#pragma once

#include "Xellib/Source/Graphic/RenderUtil.h"

#include <array>
#include <cstdint>

// The effect shader binding's hashes of its shader-constant names; the emitters read TextureMatrix.
namespace Fx::ShaderConstants {
extern const std::uint32_t ViewProject;
extern const std::uint32_t Local;
extern const std::uint32_t LocalInv;
extern const std::uint32_t View;
extern const std::uint32_t ViewInv;
extern const std::uint32_t Project;
extern const std::uint32_t NodeInv;
extern const std::uint32_t LightDirection;
extern const std::uint32_t LightColor;
extern const std::uint32_t AmbientColor;
extern const std::uint32_t GlobalColor;
extern const std::uint32_t Param;
extern const std::uint32_t TextureMatrix;
extern const std::uint32_t Color;
extern const std::uint32_t Timer;
} // namespace Fx::ShaderConstants

namespace Fx {
// Vector tables of the emitters (32) and the effect shaders (2), every element (0, 0, 0, 1) at start-up.
// Threads: main thread (effect drawing).
std::array<std::array<float, 4>, 32>& emitterVectors();
std::array<std::array<float, 4>, 2>& shaderVectors();

// The effect renderer's two vertex objects and one index object, built at start-up without a GPU buffer.
// Threads: main thread (effect drawing).
std::array<Xellib::RenderUtil::Vertex, 2>& rendererVertices();
Xellib::RenderUtil::Index& rendererIndex();
} // namespace Fx
