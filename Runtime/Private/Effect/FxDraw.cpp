#include "Runtime/Private/Effect/FxDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/EffectDrawSettings.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"

namespace Fx {

using Xellib::Matrix44;
using Xellib::Vector4;

namespace {

constexpr float kCircleStep = 0.2026834f;

enum FixedShader : std::int32_t { kFxct = 1, kFxcm = 2, kFxbb = 4, kFxbs = 6, kFxmg = 8 };

// Square and diamond corners, upper left, lower left, upper right, lower right.
constexpr float kSquare[4][3] = {{-1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}};
constexpr float kDiamond[4][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}};

float sheetCells(float value) {
    return value == 0.0f ? 1.0f : value;
}

// Left, top, right, bottom of the particle's sprite-sheet cell.
std::array<float, 4> sheetCell(const DrawRecord& record, const fxCoreBase& particle) {
    const float columns = sheetCells(record.sheet[0]);
    const float rows = sheetCells(record.sheet[1]);
    const int whole = std::max(1, static_cast<int>(columns));
    const int n = particle.cell;
    const float left = static_cast<float>(n % whole) / columns;
    const float top = static_cast<float>(n / whole) / rows;
    return {left, top, left + 1.0f / columns, top + 1.0f / rows};
}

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

// Columns x, y, z into a rotation; false when any of them is not a finite unit vector.
bool fromAxes(Matrix44& out, const Vector4& x, const Vector4& y, const Vector4& z) {
    out = Matrix44::identity();
    for (const Vector4* axis : {&x, &y, &z}) {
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

bool unitOf(Vector4& out, const Vector4& v) {
    if (!(Xellib::dot3(v, v) > 0.0f)) {
        return false;
    }
    Xellib::normalizeVector3(out, v);
    return !Xellib::isVectorNaN(out);
}

Vector4 difference(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}

// The alive particles for one draw, gathered from the general heap and given back when the draw ends.
struct ParticleList {
    ParticleList(const fxEmitterBase& emitter, const DrawRecord& record, bool sortAllowed)
        : items(static_cast<std::size_t>(std::max(0, emitter.capacity()))) {
        count = items.empty() ? 0 : emitter.gatherParticles(items.data(), record, sortAllowed);
    }
    std::vector<fxCoreBase*> items;
    std::int32_t count = 0;
};

void setAlphaReference(const DrawRecord& record, const fxCoreBase& particle) {
    const float age = std::clamp(particle.ageFraction, 0.0f, 1.0f);
    fxShaderDx11::getInstance()->setP30(fxCurve::evaluate(record.curves[4], age));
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

// The second texture's rectangle from its scroll curves, corners in quad order, not turned.
void secondQuadUVs(QuadUVs& out, const DrawRecord& record, const fxCoreBase& particle) {
    const float left = fxCurve::evaluate(record.curves[7], particle.ageFraction) * record.tile2[0];
    const float top = fxCurve::evaluate(record.curves[8], particle.ageFraction) * record.tile2[1];
    const float right = left + record.tile2[0];
    const float bottom = top + record.tile2[1];
    out = {{{left, top}, {left, bottom}, {right, top}, {right, bottom}}};
}

void finishDraw(fxShaderAccessor& accessor) {
    fxRenderDx11::getInstance()->flush();
    accessor.clearTextureStages();
}

// "fxcm" with the second texture on stage 1, else "fxct"; the first texture, soft depth and the bind.
void beginTexturedQuads(fxEmitterBase& emitter, const DrawRecord& record, fxShaderAccessor& accessor) {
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

void fillColours(float (&colours)[4][4], const Vector4& colour) {
    for (auto& c : colours) {
        c[0] = colour.x;
        c[1] = colour.y;
        c[2] = colour.z;
        c[3] = colour.w;
    }
}

// Kinds 0 and 16: one quad per particle placed by Local; facing turns it to the camera.
void drawPlacedQuads(fxEmitterBase& emitter, const DrawRecord& record, bool facing) {
    const ParticleRecord* particleRecord = emitter.particleRecord();
    if (particleRecord == nullptr || emitter.particles == nullptr) {
        return;
    }
    ParticleList list(emitter, record, true);
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const bool second = record.texture2 >= 0;
    beginTexturedQuads(emitter, record, accessor);

    const auto& shape = !facing && record.modelChoice != 0 ? kDiamond : kSquare;
    const Matrix44 facingRotation = fxShaderDx11::getInstance()->viewRotationInverse();
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = *list.items[static_cast<std::size_t>(i)];
        setAlphaReference(record, particle);
        const Vector4 colour = drawColour(emitter, record, particle);
        const Vector4 p = fxCoreBase::worldPosition(particle, *particleRecord, emitter.worldMatrix);
        const Matrix44 rotation =
            eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z});
        const Matrix44 scale = diagonal(particle.scale.x * record.size.x, particle.scale.y * record.size.y,
                                        particle.scale.z * record.size.z);
        Matrix44 local = times(times(times(emitter.outerMatrix, translationMatrix(p)), emitter.worldMatrix),
                               times(rotation, scale));
        if (facing) {
            local = times(local, facingRotation);
        }
        accessor.setLocal(local);

        float colours[4][4];
        fillColours(colours, colour);
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        QuadUVs uv2;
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
    const ParticleRecord* particleRecord = emitter.particleRecord();
    if (particleRecord == nullptr || emitter.particles == nullptr) {
        return;
    }
    ParticleList list(emitter, record, true);
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const bool second = record.texture2 >= 0;
    beginTexturedQuads(emitter, record, accessor);
    accessor.setLocal(Matrix44::identity());

    const bool turned = (emitter.drawFlags & 0x05) != 0;
    Matrix44 turn = emitter.outerMatrix;
    turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0.0f;
    const Vector4 eye = fxShaderDx11::getInstance()->getEye();
    const Vector4& es = emitter.scale;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = *list.items[static_cast<std::size_t>(i)];
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        setAlphaReference(record, particle);
        const Vector4 p = fxCoreBase::worldPosition(particle, *particleRecord, emitter.worldMatrix);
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
            if (!unitOf(d, t)) {
                continue;
            }
        }
        const float length = particle.scale.y * record.size.y * es.y;
        const Vector4 l{d.x * length, d.y * length, d.z * length, 0.0f};
        Vector4 e, across;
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
    const ParticleRecord* particleRecord = emitter.particleRecord();
    if (particleRecord == nullptr || emitter.particles == nullptr) {
        return;
    }
    ParticleList list(emitter, record, true);
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    selectFixed(accessor, sceneColour ? kFxmg : record.kindSwitch != 0 ? kFxbs : kFxbb);
    emitter.bindTexture(accessor, record.texture, 0);
    applyDrawRecordAddressing(record);
    if (sceneColour) {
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
        if (sceneColour) {
            fxShaderDx11::getInstance()->setP7(fxCurve::evaluate(record.curves[9], age));
        } else {
            setAlphaReference(record, particle);
        }
        const Vector4 colour = drawColour(emitter, record, particle);
        const Vector4 c = transformPoint(
            emitter.outerMatrix, fxCoreBase::worldPosition(particle, *particleRecord, emitter.worldMatrix));
        const float sx = particle.scale.x * record.size.x;
        const float sy = particle.scale.y * record.size.y;
        const float sz = particle.scale.z * record.size.z;
        float offsets[4][4];
        if (sceneColour) {
            // diag(emitter scale) x Rz(the particle's z angle) on each square corner.
            const float cz = std::cos(particle.rotation.z), snz = std::sin(particle.rotation.z);
            for (int v = 0; v < 4; ++v) {
                const float x = kSquare[v][0] * sx, y = kSquare[v][1] * sy;
                offsets[v][0] = es.x * (cz * x - snz * y);
                offsets[v][1] = es.y * (snz * x + cz * y);
                offsets[v][2] = es.z * sz;
                offsets[v][3] = 1.0f;
            }
        } else {
            const float size = sx * es.x, depth = sz * es.x;
            for (int v = 0; v < 4; ++v) {
                offsets[v][0] = kSquare[v][0] * size;
                offsets[v][1] = kSquare[v][1] * size;
                offsets[v][2] = depth;
                offsets[v][3] = 1.0f;
            }
        }
        float positions[4][3];
        float colours[4][4];
        for (int v = 0; v < 4; ++v) {
            positions[v][0] = c.x;
            positions[v][1] = c.y;
            positions[v][2] = c.z;
        }
        fillColours(colours, colour);
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, true);
        fxRenderDx11::getInstance()->draw(accessor, fxRenderDx11::kQuads, positions, nullptr, colours,
                                          offsets, uv.data(), nullptr, 4);
    }
    finishDraw(accessor);
}

} // namespace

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
    int turns = record.uvRotation < 4 ? record.uvRotation : 0;
    if (record.uvRotation == 4) {
        turns = std::clamp(static_cast<int>(4.0f * particle.seed), 0, 3);
    }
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

Vector4 computeStripUVs(const DrawRecord& record, const fxCoreBase& particle, float t) {
    const float frames = record.tile[0];
    const float s = frames != 0.0f ? 1.0f / frames : 0.0f;
    switch (record.uvMode) {
    case 2: {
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
        const float vStart = fxCurve::evaluate(record.curves[6], t) * record.tile[1];
        return {fxCurve::evaluate(record.curves[5], t), vStart, record.tile[0] / kCircleSteps,
                vStart + record.tile[1]};
    }
    }
}

bool lookAtRotation(Matrix44& out, const Vector4& target, const Vector4& origin, const Vector4& up) {
    Vector4 z, x, y;
    if (!unitOf(z, difference(target, origin)) || !unitOf(x, Xellib::cross3(up, z)) ||
        !unitOf(y, Xellib::cross3(z, x))) {
        out = Matrix44::identity();
        return false;
    }
    return fromAxes(out, x, y, z);
}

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
    for (int i = 0; i <= kCircleSteps; ++i) {
        const float a = kCircleStep * static_cast<float>(i);
        table[static_cast<std::size_t>(i)] = {std::cos(a), 1.0f, -std::sin(a), 0.0f};
    }
    return table;
}

const CircleTable& circleTable() {
    static const CircleTable table = buildCircleTable();
    return table;
}

void setSoftDepthParams(const DrawRecord& record) {
    // A depth scale of 0 reaches the shader as a Param 2 of 1.
    const float scale = XelEngine::getEffectSoftDepthScale();
    fxShaderDx11::getInstance()->setScale(record.softDepth, scale);
}

Matrix44 translationMatrix(const Vector4& p) {
    Matrix44 m = Matrix44::identity();
    m.m[0][3] = p.x;
    m.m[1][3] = p.y;
    m.m[2][3] = p.z;
    return m;
}

void fxEmitterBase::drawRecord(const DrawRecord& record) {
    applyDrawRecordBlend(record);
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    pending.depthWrite = (record.depthFlags & 1) != 0 ? 1 : 0;
    pending.depthEnable = (record.depthFlags & 2) != 0 ? 0 : 1;
    if (record.kind != 4) {
        pending.cullMode = 0;
    }
    fxShaderAccessor& accessor = *fxShaderAccessor::getInstance();
    const XelEngine::EffectManager& manager = *XelEngine::EffectManager::getInstance();
    if (const Xellib::Texture* depth = manager.sceneDepthTexture()) {
        accessor.setTextureStage(depth, 0, 3);
        fxShaderDx11::getInstance()->setP27(XelEngine::getEffectNearValue());
    }
    if (const Xellib::Texture* scene = manager.sceneColourTexture()) {
        accessor.setTextureStage(scene, 0, 2);
    }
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

} // namespace Fx
