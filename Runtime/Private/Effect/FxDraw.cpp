/*
 * Draws an emitter's particles as one draw record describes them. drawRecord puts blend, depth and
 * scene textures in place and picks a drawing method by the record's kind. The quad and sprite
 * kinds written out here share one path: gather the particles, choose a shader, bind textures,
 * then work out position, colour and UVs for each particle and hand four vertices to the renderer.
 * The shader accessor, shader parameters and pending render state are shared singletons, so a
 * particle's values must be set before its draw call, and finishDraw must close the run. The UV,
 * look-at, circle and shading helpers outside the anonymous namespace can be used by other drawing
 * code too.
 */
#include "Runtime/Private/Effect/FxDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/EffectDrawSettings.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/FxDrawKit.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"

namespace Fx {

using Xellib::Matrix44;
using Xellib::Vector4;

namespace DrawKit {

Matrix44 times(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    Xellib::multiplyMatrix(out, a, b);
    return out;
}

Matrix44 diagonal(float x, float y, float z) {
    Matrix44 m = Matrix44::identity();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

Matrix44 withoutTranslation(const Matrix44& m) {
    Matrix44 out = m;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0.0f;
    return out;
}

Matrix44 scaleOf(const Matrix44& m) {
    Vector4 s;
    Xellib::getMatrixScale(s, m);
    return diagonal(s.x, s.y, s.z);
}

// Normalises the xyz part, or returns false and leaves out untouched. The callers use that result
// to drop a particle or fall back to the identity, so no NaN corner reaches the renderer.
bool unitOf(Vector4& out, const Vector4& v) {
    // Written as a negated comparison so that a NaN input fails as well as a zero vector: each
    // comparison with NaN is false.
    if (!(Xellib::dot3(v, v) > 0.0f)) {
        return false;
    }
    Vector4 n;
    Xellib::normalizeVector3(n, v);
    // A very short vector can pass the first test and still overflow when divided by its length;
    // the sum of the components exposes an infinity in one of them.
    if (Xellib::isVectorNaN(n) || !std::isfinite(n.x + n.y + n.z)) {
        return false;
    }
    out = n;
    return true;
}

Vector4 difference(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

Vector4 sum(const Vector4& a, const Vector4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w};
}

Vector4 scaled(const Vector4& v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w};
}

Vector4 turned(const Matrix44& m, const Vector4& v) {
    Vector4 out;
    Xellib::transformDirection(out, m, v);
    out.w = 0.0f;
    return out;
}

Vector4 translationOf(const Matrix44& m) {
    return {m.m[0][3], m.m[1][3], m.m[2][3], 1.0f};
}

// The particle's animated scale times the record's base size, axis by axis: a scale of 2 and a
// size of 0.5 give 1. The emitter's scale is not in here; the drawing code applies it where its
// kind needs it.
Vector4 particleSize(const fxCoreBase& particle, const DrawRecord& record) {
    return {particle.scale.x * record.size.x, particle.scale.y * record.size.y,
            particle.scale.z * record.size.z, 1.0f};
}

// Bit 0x02 of the emitter's draw flags makes a particle keep the matrix stored in it at spawn;
// without the bit it uses the emitter's current world matrix and so follows the emitter.
const Matrix44& particleWorld(const fxEmitterBase& emitter, const fxCoreBase& particle) {
    return (emitter.drawFlags & 0x02) != 0 ? particle.spawnMatrix : emitter.worldMatrix;
}

float curveAt(const DrawRecord& record, int curve, const fxCoreBase& particle) {
    return fxCurve::evaluate(record.curves[curve], particle.ageFraction);
}

// The alpha reference is a shader parameter, not vertex data, so it has to be set for each
// particle ahead of that particle's draw.
void setAlphaReference(const DrawRecord& record, const fxCoreBase& particle) {
    const float age = std::clamp(particle.ageFraction, 0.0f, 1.0f);
    fxShaderDx11::getInstance()->setP30(fxCurve::evaluate(record.curves[kAlphaReference], age));
}

Vector4 drawColour(const fxEmitterBase& emitter, const DrawRecord& record, const fxCoreBase& particle) {
    const Vector4 c = fxCoreBase::colour(particle, record);
    const Vector4& e = emitter.colour;
    return {e.x * c.x, e.y * c.y, e.z * c.z, e.w * c.w};
}

void selectFixed(fxShaderAccessor& accessor, std::int32_t entry) {
    const ShaderPair pair = fxShaderDx11::fixedEntry(entry);
    accessor.setCode(pair.code);
    accessor.setVariant(pair.variant);
}

// The two curves scroll the second UV in units of one tile. With a tile of 0.25 and a curve value
// of 0.5, left is 0.125 and right 0.375. The corners come out as upper left, lower left, upper
// right, lower right, the same order computeQuadUVs uses.
void secondQuadUVs(QuadUVs& out, const DrawRecord& record, const fxCoreBase& particle) {
    const float left = curveAt(record, kCurve208, particle) * record.tile2[0];
    const float top = curveAt(record, kCurve224, particle) * record.tile2[1];
    const float right = left + record.tile2[0];
    const float bottom = top + record.tile2[1];
    out = {{{left, top}, {left, bottom}, {right, top}, {right, bottom}}};
}

void finishDraw(fxShaderAccessor& accessor) {
    // The flush has to come first, so that quads still held in the batch go out while their
    // textures are on the stages.
    fxRenderDx11::getInstance()->flush();
    accessor.clearTextureStages();
}

} // namespace DrawKit

namespace {

using namespace DrawKit;

// An angle in radians; 31 of these steps add up to about 6.2832, one full turn.
constexpr float kCircleStep = 0.2026834f;

// Diamond corners in the square's order.
constexpr float kDiamond[4][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}};
// The fixed first UV of kind 14.
constexpr float kPlainUVs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

float sheetCells(float value) {
    // Keeps the divisions in sheetCell away from zero. drawRecord writes the same replacement into
    // the record, so both agree on what an empty sheet means.
    return value == 0.0f ? 1.0f : value;
}

// Left, top, right, bottom of the particle's sprite-sheet cell.
std::array<float, 4> sheetCell(const DrawRecord& record, const fxCoreBase& particle) {
    const float columns = sheetCells(record.sheet[0]);
    const float rows = sheetCells(record.sheet[1]);
    // Cells are numbered along the rows. With 4 columns, 2 rows and cell 6, the column is 6 % 4 =
    // 2 and the row 6 / 4 = 1, which gives left 0.5, top 0.5, right 0.75 and bottom 1. The lower
    // limit of 1 keeps a column count below one from making the remainder divide by zero.
    const int whole = std::max(1, static_cast<int>(columns));
    const int n = particle.cell;
    const float left = static_cast<float>(n % whole) / columns;
    const float top = static_cast<float>(n / whole) / rows;
    return {left, top, left + 1.0f / columns, top + 1.0f / rows};
}

// Columns x, y, z into a rotation; false when any of them is not a finite unit vector.
bool fromAxes(Matrix44& out, const Vector4& x, const Vector4& y, const Vector4& z) {
    // The identity goes in first and the axes are written only after all three have passed, so a
    // failure leaves a usable matrix and never a half-filled one.
    out = Matrix44::identity();
    for (const Vector4* axis : {&x, &y, &z}) {
        // This is the squared length. The callers pass normalised axes, so 0.5 only has to
        // separate a length near 1 from a collapsed or NaN axis.
        const float length = Xellib::dot3(*axis, *axis);
        if (!(length > 0.5f) || Xellib::isVectorNaN(*axis)) {
            return false;
        }
    }
    const Vector4* axes[3] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c) {
        out.m[0][c] = axes[c]->x;
        out.m[1][c] = axes[c]->y;
        out.m[2][c] = axes[c]->z;
    }
    return true;
}

// "fxcm" with the second texture on stage 1, else "fxct"; the first texture, soft depth and the bind.
void beginTexturedQuads(fxEmitterBase& emitter, const DrawRecord& record, fxShaderAccessor& accessor) {
    // A negative index means the record has no second texture. The callers make the same test to
    // decide whether to pass a second set of UVs, so the two must stay in step with the shader
    // chosen here.
    const bool second = record.texture2 >= 0;
    selectFixed(accessor, second ? kFxcm : kFxct);
    emitter.bindTexture(accessor, record.texture, 0);
    applyDrawRecordAddressing(record);
    if (second) {
        emitter.bindTexture(accessor, record.texture2, 1);
    }
    setSoftDepthParams(record);
    bindShaderDirect(accessor, accessor.getVariant());
}

// diag(emitter scale) x Rz(the particle's z angle) applied to (x, y, sz, 1) of each corner.
void spreadOffsets(float (&offsets)[4][4], const float (&shape)[4][3], const fxEmitterBase& emitter,
                   const fxCoreBase& particle, const DrawRecord& record) {
    // The turn comes before the emitter's scale, so an uneven scale stretches the shape already
    // turned. A corner at (1, 0) with unit size, turned by 90 degrees, lands on (0, 1); an emitter
    // scale of (2, 3, 1) then makes it (0, 3), not (0, 2). The shape's own z is not read: all four
    // corners get the same depth offset.
    const Vector4 s = particleSize(particle, record);
    const Vector4& es = emitter.scale;
    const float cz = std::cos(particle.rotation.z), snz = std::sin(particle.rotation.z);
    for (int v = 0; v < 4; ++v) {
        const float x = shape[v][0] * s.x, y = shape[v][1] * s.y;
        offsets[v][0] = es.x * (cz * x - snz * y);
        offsets[v][1] = es.y * (snz * x + cz * y);
        offsets[v][2] = es.z * s.z;
        offsets[v][3] = 1.0f;
    }
}

void fillPositions(float (&positions)[4][3], const Vector4& c) {
    for (auto& v : positions) {
        v[0] = c.x;
        v[1] = c.y;
        v[2] = c.z;
    }
}

// Kinds 0 and 16: one quad per particle placed by Local; facing turns it to the camera.
void drawPlacedQuads(fxEmitterBase& emitter, const DrawRecord& record, bool facing) {
    ParticleList list(emitter, record, true);
    // Leaves before any shader or texture has been touched, so finishDraw is not needed on this
    // path.
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& particleRecord = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const bool second = record.texture2 >= 0;
    beginTexturedQuads(emitter, record, accessor);

    // The diamond is only for quads that keep their own orientation; facing quads use the square
    // whatever modelChoice says.
    const auto& shape = !facing && record.modelChoice != 0 ? kDiamond : kSquare;
    // A named local, because the placement is given its address and goes on being used through the
    // whole loop. The placement itself depends only on the emitter and the view, so one serves all
    // particles.
    const Matrix44 facingRotation = fxShaderDx11::getInstance()->viewRotationInverse();
    const QuadPlacement placement(emitter.outerMatrix, emitter.worldMatrix,
                                  facing ? &facingRotation : nullptr);
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = *list.items[static_cast<std::size_t>(i)];
        setAlphaReference(record, particle);
        const Vector4 colour = drawColour(emitter, record, particle);
        const Matrix44 rotation =
            eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z});
        const Vector4 p = fxCoreBase::worldPosition(particle, particleRecord, emitter.worldMatrix, rotation);
        Matrix44 local, inverse;
        // The shape's corners stay the same for each particle; place, rotation and size all travel
        // in the local matrix, which is why it is set again before each draw.
        placement.place(p, rotation, particleSize(particle, record), local, inverse);
        accessor.setLocal(local, inverse);

        float colours[4][4];
        fillColours(colours, colour);
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        QuadUVs uv2;
        // uv2 is filled only with a second texture; otherwise it stays uninitialised and the draw
        // call below passes null in its place.
        if (second) {
            secondQuadUVs(uv2, record, particle);
        }
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, shape, nullptr, colours, nullptr,
                                          uv.data(), second ? uv2.data() : nullptr, 4);
    }
    finishDraw(accessor);
}

// Kind 5: world-space corners stretched along the particle's velocity, widened across the view. A particle
// without a velocity, or whose stretch points at the eye, has no side to widen along and draws nothing.
void drawStretched(fxEmitterBase& emitter, const DrawRecord& record) {
    ParticleList list(emitter, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& particleRecord = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const bool second = record.texture2 >= 0;
    beginTexturedQuads(emitter, record, accessor);
    // The corners below are already in world space, so the local matrix must not move them again.
    accessor.setLocal(Matrix44::identity());

    // With either of the bits 0x01 and 0x04 set, the velocity is turned by the outer matrix before
    // use; otherwise it is taken as it stands. The translation is removed because a direction has
    // no place.
    const bool turned = (emitter.drawFlags & 0x05) != 0;
    const Matrix44 turn = withoutTranslation(emitter.outerMatrix);
    const Vector4 eye = fxShaderDx11::getInstance()->getEye();
    const Vector4& es = emitter.scale;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = *list.items[static_cast<std::size_t>(i)];
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        setAlphaReference(record, particle);
        const Vector4 p = fxCoreBase::worldPosition(particle, particleRecord, emitter.worldMatrix);
        const Vector4 c = transformPoint(emitter.outerMatrix, {p.x + emitter.worldMatrix.m[0][3],
                                                               p.y + emitter.worldMatrix.m[1][3],
                                                               p.z + emitter.worldMatrix.m[2][3], 1.0f});
        Vector4 d;
        if (!unitOf(d, particle.velocity)) {
            continue;
        }
        if (turned) {
            Vector4 t;
            Xellib::transformDirection(t, turn, d);
            // Normalised a second time, since the outer matrix may carry a scale that would
            // otherwise leak into the quad's length.
            if (!unitOf(d, t)) {
                continue;
            }
        }
        // This is half the quad's length, as the corners reach from -1 to 1 along it. A particle
        // scale of 2, a size of 0.5 and an emitter scale of 3 give 3, so the quad is 6 long.
        const float length = particle.scale.y * record.size.y * es.y;
        const Vector4 l{d.x * length, d.y * length, d.z * length, 0.0f};
        Vector4 e, across;
        // The side is perpendicular to both the line of sight and the stretch, which turns the
        // quad's broad face to the eye. A stretch length of 0 also makes the cross product vanish,
        // so such a particle is skipped.
        if (!unitOf(e, difference(c, eye)) || !unitOf(across, Xellib::cross3(e, l))) {
            continue;
        }
        const float width = particle.scale.x * record.size.x * es.x;
        const Vector4 side{across.x * width, across.y * width, across.z * width, 0.0f};
        auto at = [&](float along, float sideways) {
            return std::array<float, 3>{c.x + along * l.x + sideways * side.x,
                                        c.y + along * l.y + sideways * side.y,
                                        c.z + along * l.z + sideways * side.z};
        };
        std::array<std::array<float, 3>, 4> corners;
        // The order matches the UV corners: the first and third vertex lie at the leading end and
        // take the texture's upper edge, so an unrotated texture points along the direction of
        // flight. Any other modelChoice puts the vertices at the middle of the four sides, giving
        // a diamond.
        if (record.modelChoice == 0) {
            corners = {at(1, -1), at(-1, -1), at(1, 1), at(-1, 1)};
        } else {
            corners = {at(0, -1), at(-1, 0), at(1, 0), at(0, 1)};
        }
        float colours[4][4];
        fillColours(colours, drawColour(emitter, record, particle));
        QuadUVs uv2;
        if (second) {
            secondQuadUVs(uv2, record, particle);
        }
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, corners.data(), nullptr, colours,
                                          nullptr, uv.data(), second ? uv2.data() : nullptr, 4);
    }
    finishDraw(accessor);
}

// Kinds 1 and 12: four vertices at the particle's centre; the shader spreads them by the corner offsets.
void drawCentredSprites(fxEmitterBase& emitter, const DrawRecord& record, bool sceneColour) {
    ParticleList list(emitter, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& particleRecord = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    // The scene colour shader wins over kindSwitch, which only chooses between the two shaders of
    // the plain sprites.
    selectFixed(accessor, sceneColour ? kFxmg : record.kindSwitch != 0 ? kFxbs : kFxbb);
    emitter.bindTexture(accessor, record.texture, 0);
    applyDrawRecordAddressing(record);
    if (sceneColour) {
        // There is no scene texture before the first capture; the stage is then left as it is and
        // the sprites are still drawn.
        if (const Xellib::Texture* scene = XelEngine::EffectManager::getInstance()->sceneColourTexture()) {
            accessor.setTextureStage(scene, 0, 2);
        }
    }
    setSoftDepthParams(record);
    bindShaderDirect(accessor, accessor.getVariant());
    accessor.setLocal(Matrix44::identity());

    const Vector4& es = emitter.scale;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = *list.items[static_cast<std::size_t>(i)];
        const float age = std::clamp(particle.ageFraction, 0.0f, 1.0f);
        // The two variants feed different parameters: the scene colour shader takes its strength
        // curve through P7 and gets no alpha reference from this loop.
        if (sceneColour) {
            fxShaderDx11::getInstance()->setP7(fxCurve::evaluate(record.curves[kCurve240], age));
        } else {
            setAlphaReference(record, particle);
        }
        const Vector4 colour = drawColour(emitter, record, particle);
        const Vector4 c = transformPoint(
            emitter.outerMatrix, fxCoreBase::worldPosition(particle, particleRecord, emitter.worldMatrix));
        float offsets[4][4];
        if (sceneColour) {
            spreadOffsets(offsets, kSquare, emitter, particle, record);
        } else {
            const Vector4 s = particleSize(particle, record);
            // Plain sprites use the x size and the emitter's x scale for width and height alike,
            // so they keep the square's proportions, and their z rotation does not enter the
            // offsets. The scene colour sprites above get size per axis and the turn from
            // spreadOffsets.
            const float size = s.x * es.x, depth = s.z * es.x;
            for (int v = 0; v < 4; ++v) {
                offsets[v][0] = kSquare[v][0] * size;
                offsets[v][1] = kSquare[v][1] * size;
                offsets[v][2] = depth;
                offsets[v][3] = 1.0f;
            }
        }
        float positions[4][3];
        float colours[4][4];
        fillPositions(positions, c);
        fillColours(colours, colour);
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, positions, nullptr, colours,
                                          offsets, uv.data(), nullptr, 4);
    }
    finishDraw(accessor);
}

// Kind 2: centred sprites through the record's own shader; list-B shaders get the shading values, as
// constants or as vertex vectors.
void drawShaded(fxEmitterBase& emitter, const DrawRecord& record) {
    ParticleList list(emitter, record, true);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& particleRecord = *list.particleRecord;
    // The setup chooses the shader and fills the parameters shared by all particles, but does not
    // bind the shader; that happens below, once the variant is known.
    fxShaderAccessor* shaded = setupShadedDraw(emitter, record);
    if (shaded == nullptr) {
        return;
    }
    fxShaderAccessor& accessor = *shaded;
    if (record.kindSwitch != 0) {
        if (const Xellib::Texture* depth = XelEngine::EffectManager::getInstance()->sceneDepthTexture()) {
            accessor.setTextureStage(depth, 0, 3);
            fxShaderDx11::getInstance()->setP27(XelEngine::getEffectNearValue());
        }
    }
    const std::uint32_t variant = accessor.getVariant();
    const bool listShader = record.shaderIndex != 0;
    // Decides how the shading values reach a list shader: in the vertices when the variant has the
    // inputs for them, else as parameters set before each particle's draw.
    const bool streams = listShader && takesShadingStreams(variant);
    // Both conditions are needed: the variant must read a second UV and the record must name a
    // second texture. Otherwise the stream stays unset.
    const bool second = (variant & kSecondUVBit) != 0 && record.texture2 >= 0;
    bindShaderDirect(accessor, variant);
    accessor.setLocal(Matrix44::identity());
    const auto& shape = record.modelChoice != 0 ? kDiamond : kSquare;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        Vector4 colour;
        if (listShader) {
            // The emitter's colour is left out because setupShadedDraw has already passed it as
            // the global colour. The alpha reference is likewise among the shading values, so
            // setAlphaReference is called only for shader index 0.
            colour = fxCoreBase::plainColour(particle, record);
            if (!streams) {
                setShadingParams(emitter, particle, record);
            }
        } else {
            setAlphaReference(record, particle);
            colour = drawColour(emitter, record, particle);
        }
        const Vector4 c = transformPoint(
            emitter.outerMatrix, fxCoreBase::worldPosition(particle, particleRecord, emitter.worldMatrix));
        float positions[4][3];
        float colours[4][4];
        float offsets[4][4];
        fillPositions(positions, c);
        fillColours(colours, colour);
        spreadOffsets(offsets, shape, emitter, particle, record);
        QuadUVs uv;
        QuadUVs uv2;
        computeQuadUVs(uv, record, particle, true);
        BatchRecord batch;
        batch.streams[0] = positions;
        batch.streams[2] = colours;
        batch.streams[3] = offsets;
        batch.streams[10] = uv.data();
        if (second) {
            secondQuadUVs(uv2, record, particle);
            batch.streams[11] = uv2.data();
        }
        ShadingStreams shading;
        // Declared outside the branch because the batch record only points at its data: these
        // arrays, like the positions and UVs above, must live until the draw call.
        Vector4 repeated[5][4];
        if (streams) {
            getShadingStreams(emitter, shading, particle, record);
            // The shading values belong to a particle while the streams are read per vertex, so
            // each of the five vectors is repeated for the four corners and goes into streams 4 to
            // 8.
            for (int s = 0; s < 5; ++s) {
                for (Vector4& v : repeated[s]) {
                    v = shading[static_cast<std::size_t>(s)];
                }
                batch.streams[static_cast<std::size_t>(4 + s)] = repeated[s];
            }
        }
        batch.count = 4;
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, batch);
    }
    finishDraw(accessor);
}

// Kind 14 as a stretched quad (orientation 4): world-space corners along the facing vector, widened
// across the view. A particle without a facing vector or seen edge-on draws nothing.
bool stretchedCorners(float (&corners)[4][3], const fxEmitterBase& emitter, const fxCoreBase& particle,
                      const Vector4& p, const Vector4& size) {
    Vector4 d;
    // The facing vector goes through the outer matrix and is normalised afterwards, so a scale in
    // that matrix does not change the quad's length.
    if (!unitOf(d, turned(emitter.outerMatrix, particle.facing))) {
        return false;
    }
    const Vector4& es = emitter.scale;
    const Vector4 l = scaled(d, size.y * es.y);
    const Vector4 c = transformPoint(emitter.outerMatrix, p);
    const Vector4 q = transformPoint(emitter.outerMatrix, particle.position);
    const Vector4 eye = fxShaderDx11::getInstance()->getEye();
    Vector4 across;
    if (!unitOf(across, Xellib::cross3(difference(q, eye), l))) {
        return false;
    }
    const Vector4 side = scaled(across, size.x * es.x);
    // Vertices 0 and 2 lie at the leading end and 1 and 3 at the trailing end, the same order as
    // the square corners of kind 5, so the UV corners fit both.
    const float along[4] = {1, -1, 1, -1};
    const float sideways[4] = {-1, -1, 1, 1};
    for (int v = 0; v < 4; ++v) {
        corners[v][0] = c.x + along[v] * l.x + sideways[v] * side.x;
        corners[v][1] = c.y + along[v] * l.y + sideways[v] * side.y;
        corners[v][2] = c.z + along[v] * l.z + sideways[v] * side.z;
    }
    return true;
}

// Kind 14: quads over the scene colour; the sheet animates the second UV.
void drawSceneQuads(fxEmitterBase& emitter, const DrawRecord& record) {
    // Stretched quads follow the draw order of the list; placed ones walk the slots as they lie.
    const bool stretched = record.orientation == 4;
    ParticleList list(emitter, record, stretched);
    if (!list.drawable()) {
        return;
    }
    const ParticleRecord& particleRecord = *list.particleRecord;
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, kFxbd);
    // The stages are the other way round from the other kinds: texture2 on 0 and texture on 1.
    // This goes with the draw call below, which passes the fixed UVs first and the record's
    // animated UVs second.
    emitter.bindTexture(accessor, record.texture2, 0);
    emitter.bindTexture(accessor, record.texture, 1);
    if (const Xellib::Texture* scene = XelEngine::EffectManager::getInstance()->sceneColourTexture()) {
        accessor.setTextureStage(scene, 0, 2);
    }
    setSoftDepthParams(record);
    applyDrawRecordAddressing(record);
    bindShaderDirect(accessor, accessor.getVariant());
    // Placed quads go over the whole capacity of the emitter, not just the gathered particles.
    // That is why the loop has to test for free slots and why the particle is fetched from a
    // different array in each case.
    const std::int32_t count = stretched ? list.count : emitter.capacity();
    if (stretched) {
        accessor.setLocal(Matrix44::identity());
    }
    const Matrix44 viewInverse = fxShaderDx11::getInstance()->viewRotationInverse();
    for (std::int32_t i = 0; i < count; ++i) {
        const fxCoreBase& particle = stretched ? list[i] : emitter.particles[i];
        if (particle.alive == fxCoreBase::kFree) {
            continue;
        }
        const float age = std::clamp(particle.ageFraction, 0.0f, 1.0f);
        fxShaderDx11::getInstance()->setP7(fxCurve::evaluate(record.curves[kCurve240], age));
        setAlphaReference(record, particle);
        const Vector4 p = fxCoreBase::worldPosition(particle, particleRecord, emitter.worldMatrix);
        const Vector4 size = particleSize(particle, record);
        float corners[4][3];
        const float(*positions)[3] = kSquare;
        if (stretched) {
            if (!stretchedCorners(corners, emitter, particle, p, size)) {
                continue;
            }
            positions = corners;
        } else {
            const Matrix44 rs =
                times(eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z}),
                      diagonal(size.x, size.y, size.z));
            // Orientation 1 turns the quad to the camera and keeps only the scale of the emitter's
            // matrices; the others keep the matrices' rotation as well. The translation is removed
            // there because the next line adds the particle's transformed position, and keeping
            // both would move the quad twice.
            const Matrix44 b =
                record.orientation == 1
                    ? times(scaleOf(times(emitter.worldMatrix, emitter.outerMatrix)), times(viewInverse, rs))
                    : withoutTranslation(times(times(emitter.outerMatrix, emitter.worldMatrix), rs));
            accessor.setLocal(times(translationMatrix(transformPoint(emitter.outerMatrix, p)), b));
        }
        float colours[4][4];
        fillColours(colours, drawColour(emitter, record, particle));
        QuadUVs uv2;
        computeQuadUVs(uv2, record, particle, true);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, positions, nullptr, colours,
                                          nullptr, kPlainUVs, uv2.data(), 4);
    }
    finishDraw(accessor);
}

} // namespace

// Mode 1 scrolls a tile, modes 2 to 5 show the particle's sheet cell, and the rest show the whole
// texture. In mode 1 a tile of 0.25 and a curve value of 2 give left 0.5 and right 0.75. Without
// animate the scroll stays at 0, but a sheet cell is still used.
void computeQuadUVs(QuadUVs& out, const DrawRecord& record, const fxCoreBase& particle, bool animate) {
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    if (record.uvMode == 1) {
        left = animate ? fxCurve::evaluate(record.curves[5], particle.ageFraction) * record.tile[0] : 0.0f;
        top = animate ? fxCurve::evaluate(record.curves[6], particle.ageFraction) * record.tile[1] : 0.0f;
        right = left + record.tile[0];
        bottom = top + record.tile[1];
    } else if (record.uvMode >= 2 && record.uvMode <= 5) {
        const std::array<float, 4> cell = sheetCell(record, particle);
        left = cell[0];
        top = cell[1];
        right = cell[2];
        bottom = cell[3];
    }
    const std::array<float, 2> ul{left, top}, ll{left, bottom}, ur{right, top}, lr{right, bottom};
    // Values 0 to 3 are a fixed number of quarter turns, and 4 picks one from the particle's seed:
    // 0.6 gives 2.4, hence 2 turns. The clamp keeps a seed of 1 at 3. Because the seed belongs to
    // the particle, the choice holds from frame to frame. Anything above 4 means no turn.
    int turns = record.uvRotation < 4 ? record.uvRotation : 0;
    if (record.uvRotation == 4) {
        turns = std::clamp(static_cast<int>(4.0f * particle.seed), 0, 3);
    }
    // The corners themselves stay put and only the UVs move round them: the upper left vertex
    // reads the lower left, lower right and upper right of the texture for 1, 2 and 3 turns.
    switch (turns) {
    case 1:
        out = {ll, lr, ul, ur};
        break;
    case 2:
        out = {lr, ur, ll, ul};
        break;
    case 3:
        out = {ur, ul, lr, ll};
        break;
    default:
        out = {ul, ll, ur, lr};
        break;
    }
}

// For most modes the result is the u start, the v start, the u advance per circle step and the v
// end. Mode 5 returns the left, top, right and bottom of a sheet cell instead, so its third value
// is an edge and not a step. A caller has to know the mode to read it.
Vector4 computeStripUVs(const DrawRecord& record, const fxCoreBase& particle, float t) {
    const float frames = record.tile[0];
    // One frame's share of the texture width; a frame count of 0 gives 0 instead of a division by
    // zero.
    const float s = frames != 0.0f ? 1.0f / frames : 0.0f;
    switch (record.uvMode) {
    case 2: {
        // Plays the frames once over the particle's life: with 4 frames and an age of 0.6, 2.4 is
        // cut to 2 and the strip starts at u = 0.5.
        const float f = std::trunc(frames * particle.ageFraction);
        return {f * s, 0.0f, s / kCircleSteps, 1.0f};
    }
    case 3:
    case 4:
        return {static_cast<float>(particle.cell) * s, 0.0f, s / kCircleSteps, 1.0f};
    case 5: {
        const std::array<float, 4> cell = sheetCell(record, particle);
        return {cell[0], cell[1], cell[2], cell[3]};
    }
    default: {
        // The curves are read at the caller's t, not at the particle's age. The v curve is scaled
        // by the tile while the u curve is taken as it is.
        const float vStart = fxCurve::evaluate(record.curves[6], t) * record.tile[1];
        return {fxCurve::evaluate(record.curves[5], t), vStart, record.tile[0] / kCircleSteps,
                vStart + record.tile[1]};
    }
    }
}

// The z axis points exactly from origin to target, and up is only a hint that settles the roll.
// Target (0, 0, 1), origin 0 and up (0, 1, 0) give x = (1, 0, 0) and y = (0, 1, 0), the identity.
// If the points coincide or up lies along the view line, the result is the identity with false, so
// the return value tells failure from a real identity.
bool lookAtRotation(Matrix44& out, const Vector4& target, const Vector4& origin, const Vector4& up) {
    Vector4 z, x, y;
    // The order of the tests matters: each axis is built from those before it, and the chain stops
    // at the first that fails.
    if (!unitOf(z, difference(target, origin)) || !unitOf(x, Xellib::cross3(up, z)) ||
        !unitOf(y, Xellib::cross3(z, x))) {
        out = Matrix44::identity();
        return false;
    }
    return fromAxes(out, x, y, z);
}

// Here the y axis is exactly up, and z only comes as near the target as that allows. With up (0,
// 1, 0) and a target towards (0, 1, 1), x is (1, 0, 0) and z is (0, 0, 1): the tilt is dropped. It
// fails in the same cases as lookAtRotation, and also for a zero up.
bool lookAtRotationUp(Matrix44& out, const Vector4& target, const Vector4& origin, const Vector4& up) {
    Vector4 y, direction, x, z;
    if (!unitOf(y, up) || !unitOf(direction, difference(target, origin)) ||
        !unitOf(x, Xellib::cross3(y, direction)) || !unitOf(z, Xellib::cross3(x, y))) {
        out = Matrix44::identity();
        return false;
    }
    return fromAxes(out, x, y, z);
}

CircleTable buildCircleTable() {
    CircleTable table;
    // The loop includes kCircleSteps itself, so the table needs one entry more than there are
    // steps; a ring can then run from entry to entry without wrapping its index. Entry 0 is (1, 1,
    // 0, 0).
    for (int i = 0; i <= kCircleSteps; ++i) {
        const float a = kCircleStep * static_cast<float>(i);
        table[static_cast<std::size_t>(i)] = {std::cos(a), 1.0f, -std::sin(a), 0.0f};
    }
    return table;
}

const CircleTable& circleTable() {
    // Built on the first call and only read afterwards; C++ guarantees that concurrent first calls
    // build it once.
    static const CircleTable table = buildCircleTable();
    return table;
}

void setSoftDepthParams(const DrawRecord& record) {
    // A depth scale of 0 reaches the shader as a Param 2 of 1.
    const float scale = XelEngine::getEffectSoftDepthScale();
    fxShaderDx11::getInstance()->setScale(record.softDepth, scale);
}

// Returns null before any texture or parameter is set when no shader fits the record; callers then
// skip the draw. What it sets is the same for all particles of the emitter, so it runs once ahead
// of the loop.
fxShaderAccessor* setupShadedDraw(fxEmitterBase& emitter, const DrawRecord& record) {
    fxShaderAccessor* accessor = selectShader(record);
    if (accessor == nullptr) {
        return nullptr;
    }
    emitter.bindTexture(*accessor, record.texture, 0);
    if (record.texture2 >= 0) {
        emitter.bindTexture(*accessor, record.texture2, 1);
    }
    // Kind 4 uses stage 1 for texture3. The call comes after the one for texture2, which is bound
    // to the same stage, and must stay after it.
    if (record.kind == 4) {
        emitter.bindTexture(*accessor, record.texture3, 1);
    }
    applyDrawRecordAddressing(record);
    fxShaderDx11* params = fxShaderDx11::getInstance();
    params->setNode(emitter.instanceMatrix);
    params->setGlobalColor(emitter.colour);
    params->setVectorPairC({record.colourA.x, record.colourA.y, record.colourA.z, 1.0f}, 0);
    params->setVectorPairC({record.colourB.x, record.colourB.y, record.colourB.z, 1.0f}, 1);
    setSoftDepthParams(record);
    params->setPair(record.sheet[0], 0);
    params->setPair(record.sheet[1], 1);
    return accessor;
}

// Packs for the vertices what setShadingParams passes as parameters: seven curve values over the
// first two vectors, then the velocity turned by the outer matrix, the random colour and the plain
// colour. A value added to one of the two functions is needed in the other, as the variant decides
// which of them runs.
void getShadingStreams(const fxEmitterBase& emitter, ShadingStreams& out, const fxCoreBase& particle,
                       const DrawRecord& record) {
    auto curve = [&](int c) { return curveAt(record, c, particle); };
    const Vector4 v = turned(emitter.outerMatrix, particle.velocity);
    const Vector4& r = particle.randomColour;
    out[0] = {curve(kCurve176), curve(kCurve192), curve(kCurve208), curve(kCurve224)};
    out[1] = {curve(kCurve240), curve(kCurve256), curve(kAlphaReference), 0.0f};
    out[2] = {v.x, v.y, v.z, 1.0f};
    out[3] = {r.x, r.y, r.z, 1.0f};
    out[4] = fxCoreBase::plainColour(particle, record);
}

void setShadingParams(const fxEmitterBase& emitter, const fxCoreBase& particle, const DrawRecord& record) {
    fxShaderDx11* params = fxShaderDx11::getInstance();
    // The order is the array index the shader reads, and it is the same sequence in which
    // getShadingStreams fills its first two vectors.
    const int curves[7] = {kCurve176, kCurve192, kCurve208, kCurve224, kCurve240, kCurve256, kAlphaReference};
    for (int i = 0; i < 7; ++i) {
        params->setArray(curveAt(record, curves[i], particle), i);
    }
    const Vector4 v = turned(emitter.outerMatrix, particle.velocity);
    params->setVectorA({v.x, v.y, v.z, 1.0f});
    params->setColor(fxCoreBase::plainColour(particle, record));
    const Vector4& r = particle.randomColour;
    params->setVectorB({r.x, r.y, r.z, 0.0f});
}

// True when bits 10 to 14 are all set, or when bit 14 is clear and bits 9 to 13 are all set. So
// 0x7C00 and 0x3E00 pass, while 0x1E00, with only bits 9 to 12, does not.
bool takesShadingStreams(std::uint32_t variant) {
    constexpr std::uint32_t kTwoToSix = 0x1Fu << 10;
    constexpr std::uint32_t kOneToFive = 0x1Fu << 9;
    return (variant & kTwoToSix) == kTwoToSix ||
           ((variant & (1u << 14)) == 0 && (variant & kOneToFive) == kOneToFive);
}

Matrix44 translationMatrix(const Vector4& p) {
    Matrix44 m = Matrix44::identity();
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
    return m;
}

void fxEmitterBase::drawRecord(DrawRecord& record) {
    // An empty sheet is kept as one cell, so the kinds and the spawn read the same count.
    for (float& cells : record.sheet) {
        if (cells == 0.0f) {
            cells = 1.0f;
        }
    }
    applyDrawRecordBlend(record);
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    // The two flag bits work in opposite senses: bit 0 switches depth writing on, bit 1 switches
    // the depth test off. Flags of 0 therefore test without writing, 1 tests and writes, and 2
    // does neither.
    pending.depthWrite = (record.depthFlags & 1) != 0 ? 1 : 0;
    pending.depthEnable = (record.depthFlags & 2) != 0 ? 0 : 1;
    // Kind 4 draws models and keeps the cull mode already pending; the other kinds have it set to
    // 0.
    if (record.kind != 4) {
        pending.cullMode = 0;
    }
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const XelEngine::EffectManager& manager = *XelEngine::EffectManager::getInstance();
    // Before the first capture there is no depth texture; the stage and the near value that goes
    // with it are then left alone.
    if (const Xellib::Texture* depth = manager.sceneDepthTexture()) {
        accessor.setTextureStage(depth, 0, 3);
        fxShaderDx11::getInstance()->setP27(XelEngine::getEffectNearValue());
    }
    if (const Xellib::Texture* scene = manager.sceneColourTexture()) {
        accessor.setTextureStage(scene, 0, 2);
    }
    // Kinds 6 and 7 share one method, 18 and 19 differ only by a flag, and 10 draws twice, the
    // flat quads before the glow. A kind without a case draws nothing, though the render state and
    // texture stages above have been changed by then.
    switch (record.kind) {
    case 0:
        drawQuads(record);
        break;
    case 1:
        drawSprites(record);
        break;
    case 2:
        drawShadedSprites(record);
        break;
    case 4:
        drawModels(record);
        break;
    case 5:
        drawStretchedQuads(record);
        break;
    case 6:
    case 7:
        drawRings(record);
        break;
    case 8:
        drawShards(record);
        break;
    case 10:
        drawFlatQuads(record);
        drawGlowSprites(record);
        break;
    case 11:
        drawSpirals(record);
        break;
    case 12:
        drawSceneColourSprites(record);
        break;
    case 13:
        drawBeams(record);
        break;
    case 14:
        drawSceneColourQuads(record);
        break;
    case 16:
        drawFacingQuads(record);
        break;
    case 18:
        drawRibbon(record, false);
        break;
    case 19:
        drawRibbon(record, true);
        break;
    default:
        break;
    }
}

void fxEmitterBase::drawQuads(const DrawRecord& record) {
    drawPlacedQuads(*this, record, false);
}

void fxEmitterBase::drawFacingQuads(const DrawRecord& record) {
    drawPlacedQuads(*this, record, true);
}

void fxEmitterBase::drawSprites(const DrawRecord& record) {
    drawCentredSprites(*this, record, false);
}

void fxEmitterBase::drawSceneColourSprites(const DrawRecord& record) {
    drawCentredSprites(*this, record, true);
}

void fxEmitterBase::drawStretchedQuads(const DrawRecord& record) {
    drawStretched(*this, record);
}

void fxEmitterBase::drawShadedSprites(const DrawRecord& record) {
    drawShaded(*this, record);
}

void fxEmitterBase::drawSceneColourQuads(const DrawRecord& record) {
    drawSceneQuads(*this, record);
}

} // namespace Fx
