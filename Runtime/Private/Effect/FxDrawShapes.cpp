// The kinds that build their own small pieces of geometry: flat glowing quads, beams, shards, rings and
// spirals.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "Runtime/Private/Effect/FxDraw.h"
#include "Runtime/Private/Effect/FxDrawKit.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/System/WrapAngle.h"

namespace Fx {

namespace {

using namespace DrawKit;
using Xellib::Matrix44;
using Xellib::Vector4;

// A square of side 2 in the XZ plane, with Y as its normal; facingTheEye tests that same axis.
constexpr float kFlatQuad[4][3] = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}, {1, 0, 1}};
// An equilateral triangle of side 2 in the XY plane. The origin lies halfway up its height, not at
// its centroid.
constexpr float kShard[3][3] = {
    {0.0f, 0.8660254f, 0.0f}, {1.0f, -0.8660254f, 0.0f}, {-1.0f, -0.8660254f, 0.0f}};
// 31 steps of this angle make one full circle.
constexpr float kSegmentAngle = 0.2026834f;
// One more pair than there are segments: the last pair closes the circle on the first. With 32
// steps this is 66 vertices.
constexpr int kRingVertices = 2 * (kCircleSteps + 1);
// Positions, colours and one UV pair.
constexpr std::uint32_t kStripMask = 0x10101;

Matrix44 rotationOf(const fxCoreBase& particle) {
    return eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z});
}

// How squarely the particle's turned up axis faces the eye (h); false for a particle at the eye.
bool facingTheEye(float& h, const fxCoreBase& particle, const Matrix44& rotation) {
    Vector4 toParticle;
    if (!unitOf(toParticle, difference(particle.position, fxShaderDx11::getInstance()->getEye()))) {
        return false;
    }
    // Column 1 of the rotation is where it takes the Y axis. h is then 1 or -1 when that axis
    // points along the line of sight and 0 when it is square to it; the callers square h, so both
    // faces count alike.
    const Vector4 up{rotation.m[0][1], rotation.m[1][1], rotation.m[2][1], 0.0f};
    h = Xellib::dot3(toParticle, up);
    return true;
}

// The vertex streams of one triangle strip: positions, colours and one UV pair.
class StripBuffer {
public:
    // False when the general heap cannot hold the vertices.
    bool resize(std::int32_t count) {
        try {
            // The callers size the buffer once and refill it for each particle. As set writes
            // every slot in their loops, nothing is left over from the particle before.
            _positions.resize(static_cast<std::size_t>(count));
            _colours.resize(static_cast<std::size_t>(count));
            _uvs.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // The index is not checked: i must lie below the count given to resize.
    void set(std::int32_t i, float x, float y, float z, const Vector4& colour, float u, float v) {
        const auto at = static_cast<std::size_t>(i);
        _positions[at] = {x, y, z};
        _colours[at] = {colour.x, colour.y, colour.z, colour.w};
        _uvs[at] = {u, v};
    }
    // Call this after set, which writes all four channels and would replace the alpha.
    void setAlpha(std::int32_t i, float alpha) { _colours[static_cast<std::size_t>(i)][3] = alpha; }
    void draw(const fxShaderAccessor& accessor) const {
        drawStrip(accessor, _positions.data(), _colours.data(), _uvs.data(),
                  static_cast<std::int32_t>(_positions.size()));
    }

private:
    std::vector<std::array<float, 3>> _positions;
    std::vector<std::array<float, 4>> _colours;
    std::vector<std::array<float, 2>> _uvs;
};

} // namespace

void fxEmitterBase::drawFlatQuads(const DrawRecord& record) {
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    // These quads carry no UVs, so textures left from an earlier draw are dropped first.
    accessor.clearTextureStages();
    selectFixed(accessor, kFxcl);
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        const Matrix44 rotation = rotationOf(particle);
        float h = 0.0f;
        // At the eye there is no line of sight to measure against, so the particle is skipped.
        if (!facingTheEye(h, particle, rotation)) {
            continue;
        }
        const Vector4 size = particleSize(particle, record);
        const Vector4 p = fxCoreBase::worldPosition(particle, record0, worldMatrix);
        // The corners stay in unit form and the local matrix places them, so it is set again for
        // each particle. The zero Y scale matches a quad that has no height.
        accessor.setLocal(
            times(times(outerMatrix, translationMatrix(p)), times(rotation, diagonal(size.x, 0.0f, size.z))));
        Vector4 colour = drawColour(*this, record, particle);
        // The colour fades with the square of h as the quad turns edge-on, while alpha is kept: h
        // = 0.5 leaves a quarter of the colour.
        colour = {colour.x * h * h, colour.y * h * h, colour.z * h * h, colour.w};
        float colours[4][4];
        fillColours(colours, colour);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, kFlatQuad, nullptr, colours,
                                          nullptr, nullptr, nullptr, 4);
    }
    // The glow pass binds its own shader before it flushes: what is pending must go with this one.
    fxRenderDx11::getInstance()->flush();
}

void fxEmitterBase::drawGlowSprites(const DrawRecord& record) {
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, kFxbb);
    bindTexture(accessor, record.texture, 0);
    applyDrawRecordAddressing(record);
    accessor.setLocal(Matrix44::identity());
    bindShaderDirect(accessor, accessor.getVariant());
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        setAlphaReference(record, particle);
        float h = 0.0f;
        // The limit of 0.8 on h * h lets a glow appear only within about 26.6 degrees of the line
        // of sight.
        if (!facingTheEye(h, particle, rotationOf(particle)) || h * h < 0.8f) {
            continue;
        }
        // Maps h * h from 0.8..1 to 0..1, and the square below eases the growth. At h * h = 0.9, t
        // is 0.5 and the sprite has a quarter of its size, so it grows from nothing at the limit
        // and does not pop in.
        const float t = (h * h - 0.8f) * 5.0000005f;
        const float u = particleSize(particle, record).y * t * t;
        const Vector4 p = fxCoreBase::worldPosition(particle, record0, worldMatrix);
        float positions[4][3];
        float colours[4][4];
        // All four corners share the centre; the spread of u to each side travels in the separate
        // offsets stream.
        for (auto& v : positions) {
            v[0] = p.x;
            v[1] = p.y;
            v[2] = p.z;
        }
        // Only the particle's alpha counts, at half strength; the vertex colour stays white.
        fillColours(colours, {1.0f, 1.0f, 1.0f, 0.5f * fxCoreBase::colour(particle, record).w});
        const float offsets[4][4] = {{-u, u, 0, 1}, {-u, -u, 0, 1}, {u, u, 0, 1}, {u, -u, 0, 1}};
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, positions, nullptr, colours,
                                          offsets, uv.data(), nullptr, 4);
    }
    finishDraw(accessor);
}

void fxEmitterBase::drawBeams(const DrawRecord& record) {
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    accessor.clearTextureStages();
    selectFixed(accessor, kFxcl);
    // Every beam of the emitter starts here: at the target when there is one, otherwise at the
    // emission position.
    const Vector4 anchor = target != nullptr ? *target : emissionPosition;
    // A zero scale yields 0, which flattens that axis instead of producing an infinity.
    auto inverse = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    Matrix44 b = times(diagonal(inverse(scale.x), inverse(scale.y), inverse(scale.z)), outerMatrix);
    // Multiplying the inverse scale from the left also scaled the translation column, so it is
    // restored. With scale.x = 2 and an outer translation of 6 the product holds 3, and this puts
    // back 6.
    b.m[0][3] = outerMatrix.m[0][3];
    b.m[1][3] = outerMatrix.m[1][3];
    b.m[2][3] = outerMatrix.m[2][3];
    accessor.setLocal(times(b, translationMatrix(anchor)));
    // One local matrix serves all beams, so the shader is bound once, ahead of the loop.
    bindShaderDirect(accessor, accessor.getVariant());
    const Vector4 eye = fxShaderDx11::getInstance()->getEye();
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        setAlphaReference(record, particle);
        const Vector4 size = particleSize(particle, record);
        // Only the direction of q is used. How far the particle lies from the anchor does not
        // change the beam's length.
        const Vector4 q =
            transformPoint(worldMatrix, fxCoreBase::worldPosition(particle, record0, worldMatrix));
        Vector4 d, e, across;
        if (!unitOf(d, q)) {
            continue; // a beam particle on its anchor points nowhere
        }
        // The far end in anchor space: size.y = 3 with scale.y = 2 makes a beam of length 6.
        const Vector4 f = scaled(d, size.y * scale.y);
        // The width runs square to both the beam and the line from the eye to its far end, which
        // turns the flat triangle toward the viewer. A beam lying exactly along that line has no
        // such direction and is skipped.
        if (!unitOf(e, difference(f, eye)) || !unitOf(across, Xellib::cross3(e, d))) {
            continue;
        }
        const Vector4 side = scaled(across, size.x * scale.x);
        const Vector4 colour = drawColour(*this, record, particle);
        // A triangle with its point on the anchor, opening to twice the length of side at the far
        // end.
        const float positions[3][3] = {{0.0f, 0.0f, 0.0f},
                                       {f.x + side.x, f.y + side.y, f.z + side.z},
                                       {f.x - side.x, f.y - side.y, f.z - side.z}};
        float colours[3][4];
        fillColours(colours, colour);
        // Zero alpha on the two far corners makes the beam fade out along its length.
        colours[1][3] = colours[2][3] = 0.0f;
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kList, positions, nullptr, colours, nullptr,
                                          nullptr, nullptr, 3);
    }
    finishDraw(accessor);
}

void fxEmitterBase::drawShards(const DrawRecord& record) {
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, kFxcl);
    // The vertices below are worked out in the space before outerMatrix, which is applied here
    // once for all shards.
    accessor.setLocal(outerMatrix);
    bindShaderDirect(accessor, accessor.getVariant());
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        setAlphaReference(record, particle);
        const Vector4 size = particleSize(particle, record);
        const Vector4 p = fxCoreBase::worldPosition(particle, record0, worldMatrix);
        // The triangle is flat, so its Z scale is zero; size.z serves as the length of the skirt
        // instead.
        const Matrix44 m =
            times(translationMatrix(p), times(rotationOf(particle), diagonal(size.x, size.y, 0.0f)));
        Vector4 corner[3], pushed[3];
        bool defined = true;
        for (int c = 0; c < 3 && defined; ++c) {
            corner[c] = transformPoint(m, {kShard[c][0], kShard[c][1], kShard[c][2], 1.0f});
            Vector4 out;
            // particle.facing is used as a point here. Each corner is pushed straight away from it
            // by size.z, so the skirt flares out from that point.
            defined = unitOf(out, difference(corner[c], particle.facing));
            pushed[c] = sum(corner[c], scaled(out, size.z));
        }
        if (!defined) {
            continue; // a corner on the facing point has no way out
        }
        const Vector4 colour = drawColour(*this, record, particle);
        float triangle[3][3];
        float colours[3][4];
        for (int c = 0; c < 3; ++c) {
            triangle[c][0] = corner[c].x;
            triangle[c][1] = corner[c].y;
            triangle[c][2] = corner[c].z;
        }
        fillColours(colours, colour);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kList, triangle, nullptr, colours, nullptr,
                                          nullptr, nullptr, 3);
        float skirt[8][3];
        float skirtColours[8][4] = {};
        for (int v = 0; v < 8; ++v) {
            // Four pairs over three corners: c runs 0, 0, 1, 1, 2, 2, 0, 0, and the repeated first
            // pair closes the skirt. Even vertices lie on the triangle, odd ones on the pushed
            // corners.
            const int c = (v / 2) % 3;
            const Vector4& x = v % 2 == 0 ? corner[c] : pushed[c];
            skirt[v][0] = x.x;
            skirt[v][1] = x.y;
            skirt[v][2] = x.z;
            // Only the inner vertices get a colour, at half alpha. The outer ones keep the zeros
            // of the initialiser, so the skirt fades to nothing.
            if (v % 2 == 0) {
                skirtColours[v][0] = colour.x;
                skirtColours[v][1] = colour.y;
                skirtColours[v][2] = colour.z;
                skirtColours[v][3] = colour.w * 0.5f;
            }
        }
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kStrip, skirt, nullptr, skirtColours,
                                          nullptr, nullptr, nullptr, 8);
    }
    finishDraw(accessor);
}

void fxEmitterBase::drawRings(const DrawRecord& record) {
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, kFxct);
    bindTexture(accessor, record.texture, 0);
    setSoftDepthParams(record);
    applyDrawRecordAddressing(record);
    // Kind 7 turns its rings to the viewer; the other kinds drawn here keep the particle's own
    // world orientation.
    const bool facing = record.kind == 7;
    const Matrix44 viewInverse = fxShaderDx11::getInstance()->viewRotationInverse();
    // The circle is built in the XZ plane, so a quarter turn about X stands it upright before the
    // view rotation is applied.
    const Matrix44 upright = eulerRotation({1.5707964f, 0.0f, 0.0f});
    // The facing form takes only the scales, since a rotation from either matrix would turn the
    // ring off the view. The translation is left out in both forms because c already holds it.
    const Matrix44 q =
        facing ? times(scaleOf(outerMatrix), scaleOf(worldMatrix)) : withoutTranslation(outerMatrix);
    bindShaderDirect(accessor, accessor.getVariant());

    StripBuffer ring;
    // The texture is bound by this point, so a failed allocation clears the stages before leaving.
    if (!ring.resize(kRingVertices)) {
        accessor.clearTextureStages();
        return;
    }
    const CircleTable& circle = circleTable();
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        setAlphaReference(record, particle);
        const Vector4 size = particleSize(particle, record);
        const Vector4 c =
            transformPoint(outerMatrix, fxCoreBase::worldPosition(particle, record0, worldMatrix));
        const Matrix44 r = rotationOf(particle);
        const Matrix44 j =
            facing ? times(viewInverse, times(r, upright)) : times(particleWorld(*this, particle), r);
        // From right to left: size, the particle's turn, the outer scale or rotation, then the
        // move to the centre.
        accessor.setLocal(times(times(translationMatrix(c), q), times(j, diagonal(size.x, size.y, size.z))));

        // drawRing: one 32-segment band at the particle's age.
        const float a = particle.ageFraction;
        // In life mode 1 an age past 1 starts over, so 2.3 reads as 0.3. Exactly 1 is kept and
        // does not wrap to 0.
        const float t = record0.lifeMode == 1 && a > 1.0f ? a - std::floor(a) : a;
        const Vector4 strip = computeStripUVs(record, particle, t);
        // The first pair of curves gives the radius and height of the inner edge, the second pair
        // those of the outer edge. Unequal heights turn the flat band into a cone.
        const float ri = curveAt(record, kCurve208, particle), hi = curveAt(record, kCurve224, particle);
        const float ro = curveAt(record, kCurve240, particle), ho = curveAt(record, kCurve256, particle);
        const Vector4 colour = drawColour(*this, record, particle);
        // strip.x is the starting U and strip.z its step per segment; strip.y and strip.w are the
        // V of the inner and outer edge.
        float u = strip.x;
        // The bound is inclusive, to write the closing pair. It shares the first pair's place on
        // the circle but has its own U, so the texture does not run backwards over the last
        // segment.
        for (int s = 0; s <= kCircleSteps; ++s) {
            const Vector4& point = circle[static_cast<std::size_t>(s)];
            ring.set(2 * s, ri * point.x, hi, ri * point.z, colour, u, strip.y);
            ring.set(2 * s + 1, ro * point.x, ho, ro * point.z, colour, u, strip.w);
            u += strip.z;
        }
        ring.draw(accessor);
    }
    finishDraw(accessor);
}

void fxEmitterBase::drawSpirals(const DrawRecord& record) {
    // In this kind size.z is the number of turns, cut to a whole number: 2.9 gives 2. The negated
    // test also rejects NaN, which a plain "less than 1" would let through.
    const float turns = std::trunc(record.size.z);
    if (!(turns >= 1.0f)) {
        return;
    }
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& record0 = *list.particleRecord;
    // A spiral longer than the whole batch buffer can never be drawn: it is dropped before its vertices
    // are built, one drop per particle as the batcher counts them.
    fxRenderDx11* render = fxRenderDx11::getInstance();
    // Computed in double so that a huge turn count cannot overflow. Passing the capacity test also
    // has to come before the conversion of turns to an integer below.
    const double bytes = static_cast<double>(turns) * kRingVertices * vertexStride(kStripMask);
    if (bytes > static_cast<double>(render->current().byteCapacity)) {
        for (std::int32_t i = 0; i < list.count; ++i) {
            // The cap keeps the value within 64 bits, as converting a larger double would be
            // undefined.
            render->countDropped(static_cast<std::uint64_t>(std::min(bytes, 1.0e18)));
        }
        return;
    }
    const auto n = static_cast<std::int32_t>(turns);
    const std::int32_t count = kRingVertices * n;

    Xellib::RenderState::Sampler& sampler = Xellib::RenderState::getInstance()->pending().samplers[0];
    // Spirals set the addressing of sampler 0 themselves on all three axes, where drawRings takes
    // it from the record.
    sampler.addressU = sampler.addressV = sampler.addressW = 0;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, kFxct);
    bindTexture(accessor, record.texture, 0);
    StripBuffer spiral;
    if (!spiral.resize(count)) {
        accessor.clearTextureStages();
        return;
    }
    bindShaderDirect(accessor, accessor.getVariant());
    // U rises by one over each 32n segments. Two turns give a step of 1/64.
    const float step = 1.0f / (static_cast<float>(kCircleSteps) * static_cast<float>(n));
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        setAlphaReference(record, particle);
        const Vector4 p = fxCoreBase::worldPosition(particle, record0, worldMatrix);
        // The size comes from particle.scale, because record.size holds the growth per step and
        // the turn count here.
        accessor.setLocal(times(
            times(times(outerMatrix, translationMatrix(p)), particleWorld(*this, particle)),
            times(rotationOf(particle), diagonal(particle.scale.x, particle.scale.y, particle.scale.z))));
        // The inner edge starts at height 0 with its own radius curve. For the outer edge, tile is
        // no texture tiling: its two values turn one curve value into a starting radius and a
        // starting height.
        const float outer = curveAt(record, kCurve224, particle);
        float r1 = curveAt(record, kCurve208, particle), h1 = 0.0f;
        float r2 = outer * record.tile[0], h2 = outer * record.tile[1];
        float theta = 0.0f, u = 0.0f;
        const Vector4 colour = drawColour(*this, record, particle);
        // count / 2 is 33 pairs for each turn.
        for (std::int32_t s = 0; s < count / 2; ++s) {
            const float cosine = std::cos(theta), sine = std::sin(theta);
            spiral.set(2 * s, r1 * cosine, h1, -r1 * sine, colour, u, 0.0f);
            // The outer vertex is one step ahead in U, which slants the texture across the band.
            spiral.set(2 * s + 1, r2 * cosine, h2, -r2 * sine, colour, u + step, 1.0f);
            u += step;
            // Wrapping keeps theta small over many turns, where a growing float would lose
            // precision in the sine and cosine.
            theta = wrapAngle(theta + kSegmentAngle);
            // Both edges grow by the same amounts, so the band keeps its width while it widens and
            // climbs. With size.x = 0.1, a single turn ends 3.2 further out than it began.
            r1 += record.size.x;
            r2 += record.size.x;
            h1 += record.size.y;
            h2 += record.size.y;
        }
        // Both ends fade out.
        for (int e = 0; e < 4; ++e) {
            // The first and last pairs become clear and their neighbours half opaque, replacing
            // the alpha written by the loop. At 66 vertices or more the two ends cannot overlap.
            const float alpha = e < 2 ? 0.0f : 0.5f;
            spiral.setAlpha(e, alpha);
            spiral.setAlpha(count - 1 - e, alpha);
        }
        spiral.draw(accessor);
    }
    finishDraw(accessor);
}

} // namespace Fx
