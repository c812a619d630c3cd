#pragma once
// What the draw kinds share: texture coordinates of quads and strips, the look-at rotations, the unit
// circle and the soft-depth parameters. Drawing thread only, inside the effect draw pass.

#include <array>
#include <cstdint>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Fx {

class fxCoreBase;
class fxEmitterBase;
class fxShaderAccessor;

// Corners upper left, lower left, upper right, lower right; (u, v) each.
using QuadUVs = std::array<std::array<float, 2>, 4>;

// The quad's texture coordinates by the record's animation mode and corner rotation (rotation values
// above 4 count as none). A sheet of 0 columns or rows reads as 1.
void computeQuadUVs(QuadUVs& out, const DrawRecord& record, const fxCoreBase& particle, bool animate);
// (u start, v start, u step, v end) of a ring or strip at time t.
Xellib::Vector4 computeStripUVs(const DrawRecord& record, const fxCoreBase& particle, float t);
// Columns x, y, z turned from origin toward target; false (and identity) when target is origin or the
// up vector lies along the direction.
bool lookAtRotation(Xellib::Matrix44& out, const Xellib::Vector4& target, const Xellib::Vector4& origin,
                    const Xellib::Vector4& up);
// As lookAtRotation, keeping the y axis on the up vector.
bool lookAtRotationUp(Xellib::Matrix44& out, const Xellib::Vector4& target, const Xellib::Vector4& origin,
                      const Xellib::Vector4& up);

constexpr int kCircleSteps = 31;
using CircleTable = std::array<Xellib::Vector4, kCircleSteps + 1>;
// (cos a, 1, -sin a, 0) over 31 steps of a full turn; the first and last points coincide.
CircleTable buildCircleTable();
// The table built once; its values never change, so every thread may read it.
const CircleTable& circleTable();

// Param 2 and 3 from the record's soft-depth factor and the effect system's depth scale.
void setSoftDepthParams(const DrawRecord& record);

// The record's own shader (kinds 2, 4, 18, 19) with its textures, addressing, node matrix, global colour
// and record parameters; none when the record selects no shader (the kind then draws nothing).
fxShaderAccessor* setupShadedDraw(fxEmitterBase& emitter, const DrawRecord& record);
// The shading values of one particle as shader constants.
void setShadingParams(const fxEmitterBase& emitter, const fxCoreBase& particle, const DrawRecord& record);
// The same values as five vertex vectors.
using ShadingStreams = std::array<Xellib::Vector4, 5>;
void getShadingStreams(const fxEmitterBase& emitter, ShadingStreams& out, const fxCoreBase& particle,
                       const DrawRecord& record);
// Whether a shader variant takes the shading vectors as vertex data (float4 streams 2 to 6, or 1 to 5).
bool takesShadingStreams(std::uint32_t variant);
// Translation matrix of p.
Xellib::Matrix44 translationMatrix(const Xellib::Vector4& p);

} // namespace Fx
