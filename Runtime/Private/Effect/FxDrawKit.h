#pragma once
// The steps the draw kinds share inside FxDraw*.cpp: the gathered particle list, sizes, colours, the fixed
// shader codes and the small vector helpers. Drawing thread only, inside the effect draw pass.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Private/Effect/EffectRecords.h"
#include "Runtime/Private/Effect/FxDraw.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Xellib/Source/System/ThreadScratch.h"
#include "Xellib/Source/System/VectorMath.h"

namespace Fx {

class fxShaderAccessor;

namespace DrawKit {

// Entries of the fixed shader table the kinds select.
enum FixedShader : std::int32_t {
    kFxcl = 0,
    kFxct = 1,
    kFxcm = 2,
    kFxbb = 4,
    kFxbs = 6,
    kFxmg = 8,
    kFxbd = 9
};

// Indices of the draw record's curves (+96 on, 16 bytes each).
enum Curve : int {
    kRed = 0,
    kAlphaReference = 4,
    kCurve176 = 5,
    kCurve192 = 6,
    kCurve208 = 7,
    kCurve224 = 8,
    kCurve240 = 9,
    kCurve256 = 10
};

// The variant bit of a shader that takes a second UV pair.
constexpr std::uint32_t kSecondUVBit = 1u << 17;

// Square corners, upper left, lower left, upper right, lower right.
constexpr float kSquare[4][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};

// The alive particles for one draw, with their particle record; an emitter without particles or
// record has nothing to draw. The list's storage is the drawing thread's, kept from draw to draw.
struct ParticleList {
    ParticleList(const fxEmitterBase& emitter, const DrawRecord& record, bool sortAllowed)
        : particleRecord(emitter.particles != nullptr ? emitter.particleRecord() : nullptr),
          items(_storage.get()) {
        items.clear();
        if (particleRecord != nullptr && emitter.capacity() > 0) {
            items.resize(static_cast<std::size_t>(emitter.capacity()));
            count = emitter.gatherParticles(items.data(), record, sortAllowed);
        }
    }
    bool drawable() const { return particleRecord != nullptr; }
    const fxCoreBase& operator[](std::int32_t i) const { return *items[static_cast<std::size_t>(i)]; }

private:
    Xellib::ThreadScratch<std::vector<fxCoreBase*>, ParticleList> _storage;

public:
    const ParticleRecord* particleRecord;
    std::vector<fxCoreBase*>& items;
    std::int32_t count = 0;
};

Xellib::Matrix44 times(const Xellib::Matrix44& a, const Xellib::Matrix44& b);
Xellib::Matrix44 diagonal(float x, float y, float z);
Xellib::Matrix44 withoutTranslation(const Xellib::Matrix44& m);
// diag of m's column lengths.
Xellib::Matrix44 scaleOf(const Xellib::Matrix44& m);
// v normalised into out; false (out untouched) for a zero or non-finite vector.
bool unitOf(Xellib::Vector4& out, const Xellib::Vector4& v);
Xellib::Vector4 difference(const Xellib::Vector4& a, const Xellib::Vector4& b);
Xellib::Vector4 sum(const Xellib::Vector4& a, const Xellib::Vector4& b);
Xellib::Vector4 scaled(const Xellib::Vector4& v, float s);
// m applied to (x, y, z, 0).
Xellib::Vector4 turned(const Xellib::Matrix44& m, const Xellib::Vector4& v);
Xellib::Vector4 translationOf(const Xellib::Matrix44& m);

// (sx, sy, sz): the particle's scale times the record's size factors.
Xellib::Vector4 particleSize(const fxCoreBase& particle, const DrawRecord& record);
// The particle's spawn world matrix with draw flags bit 1, else the emitter's world matrix.
const Xellib::Matrix44& particleWorld(const fxEmitterBase& emitter, const fxCoreBase& particle);
float curveAt(const DrawRecord& record, int curve, const fxCoreBase& particle);
void setAlphaReference(const DrawRecord& record, const fxCoreBase& particle);
// The emitter's colour times the particle's (curves and random colour).
Xellib::Vector4 drawColour(const fxEmitterBase& emitter, const DrawRecord& record,
                           const fxCoreBase& particle);
void selectFixed(fxShaderAccessor& accessor, std::int32_t entry);
// The second texture's rectangle from its scroll curves, corners in quad order, not turned.
void secondQuadUVs(QuadUVs& out, const DrawRecord& record, const fxCoreBase& particle);
// Flush, clear the texture bindings, finish.
void finishDraw(fxShaderAccessor& accessor);

template <std::size_t N> void fillColours(float (&colours)[N][4], const Xellib::Vector4& colour) {
    for (auto& c : colours) {
        c[0] = colour.x;
        c[1] = colour.y;
        c[2] = colour.z;
        c[3] = colour.w;
    }
}

} // namespace DrawKit
} // namespace Fx
