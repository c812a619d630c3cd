/*
 * Computes the shader-constant name hashes once at start-up and owns the effect drawing's vector
 * tables and its vertex and index objects. The accessors hand out references to this shared
 * storage, so a write through one is seen by every later caller. A reset function, registered
 * during static initialisation, puts the tables and buffer records back in place, which keeps
 * references taken earlier valid.
 */
#include "Runtime/Private/Effect/FxShaderConstants.h"

#include "Platform/D3D11/D3D11.h"
#include "Xellib/Source/System/HashName.h"
#include "Xellib/Source/System/SafeRelease.h"
#include "Xellib/Source/System/Singleton.h"

namespace Fx::ShaderConstants {
using Xellib::hashName;
const std::uint32_t ViewProject = hashName("ViewProject");
const std::uint32_t Local = hashName("Local");
const std::uint32_t LocalInv = hashName("LocalInv");
const std::uint32_t View = hashName("View");
const std::uint32_t ViewInv = hashName("ViewInv");
const std::uint32_t Project = hashName("Project");
const std::uint32_t NodeInv = hashName("NodeInv");
const std::uint32_t LightDirection = hashName("LightDirection");
const std::uint32_t LightColor = hashName("LightColor");
const std::uint32_t AmbientColor = hashName("AmbientColor");
const std::uint32_t GlobalColor = hashName("GlobalColor");
const std::uint32_t Param = hashName("Param");
const std::uint32_t TextureMatrix = hashName("TextureMatrix");
const std::uint32_t Color = hashName("Color");
const std::uint32_t Timer = hashName("Timer");
} // namespace Fx::ShaderConstants

namespace Fx {

namespace {

// The local array starts with indeterminate floats, so fill has to set every element before the
// array is returned.
template <std::size_t N> std::array<std::array<float, 4>, N> unitW() {
    std::array<std::array<float, 4>, N> vectors;
    vectors.fill({0.0f, 0.0f, 0.0f, 1.0f});
    return vectors;
}

std::array<std::array<float, 4>, 32> g_emitterVectors = unitW<32>();
std::array<std::array<float, 4>, 2> g_shaderVectors = unitW<2>();
std::array<Xellib::RenderUtil::Vertex, 2> g_rendererVertices;
Xellib::RenderUtil::Index g_rendererIndex;

// Back to the start-up state: a buffer the drawing made goes with its numbers.
void emptyRecord(Xellib::RenderUtil::BufferRecord* record) {
    // The release comes first because the assignment below overwrites the pointer, and the buffer
    // could then no longer be released from here.
    Xellib::safeRelease(record->buffer);
    *record = Xellib::RenderUtil::BufferRecord{};
}

} // namespace

std::array<std::array<float, 4>, 32>& emitterVectors() {
    return g_emitterVectors;
}

std::array<std::array<float, 4>, 2>& shaderVectors() {
    return g_shaderVectors;
}

std::array<Xellib::RenderUtil::Vertex, 2>& rendererVertices() {
    return g_rendererVertices;
}

Xellib::RenderUtil::Index& rendererIndex() {
    return g_rendererIndex;
}

} // namespace Fx

namespace Fx {
namespace {
// Assigns into the existing arrays and empties only the records of the vertex and index objects.
// The objects themselves are neither destroyed nor rebuilt.
void resetFxShaderConstantsForTesting() {
    g_emitterVectors = unitW<32>();
    g_shaderVectors = unitW<2>();
    for (Xellib::RenderUtil::Vertex& vertex : g_rendererVertices) {
        emptyRecord(vertex.record());
    }
    emptyRecord(g_rendererIndex.record());
}
const Xellib::SingletonResetRegistration g_resetFxShaderConstants(&resetFxShaderConstantsForTesting);
} // namespace
} // namespace Fx
