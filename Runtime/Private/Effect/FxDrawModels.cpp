// Model particles: one effect model per particle, placed by the record's orientation kind.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Private/Effect/EffectData.h"
#include "Runtime/Private/Effect/EffectManager.h"
#include "Runtime/Private/Effect/FxDraw.h"
#include "Runtime/Private/Effect/FxDrawKit.h"
#include "Runtime/Private/Effect/FxEmitter.h"
#include "Runtime/Private/Effect/FxMath.h"
#include "Runtime/Private/Effect/FxModel.h"
#include "Runtime/Private/Effect/FxParticle.h"
#include "Runtime/Private/Effect/FxRender.h"
#include "Runtime/Private/Effect/FxShader.h"
#include "Xellib/Source/Graphic/RenderState.h"

namespace Fx {

namespace {

using namespace DrawKit;
using Xellib::Matrix44;
using Xellib::Vector4;

// Shader indices from 5 up form the list group. For these, drawModels sends setShadingParams
// instead of a model colour and alpha reference, and the scrolling curves are left out of both
// texture matrices.
constexpr std::int32_t kFirstListF = 5;

Matrix44 inverseOf(const Matrix44& m) {
    Matrix44 out;
    Xellib::invertMatrix(out, m);
    return out;
}

// The scale sits on the right, so it acts first and the offset is not scaled: a coordinate x
// becomes x * su + u.
Matrix44 texturePlacement(float u, float v, float su, float sv) {
    return times(translationMatrix({u, v, 0.0f, 1.0f}), diagonal(su, sv, 1.0f));
}

float reciprocal(float value) {
    // A zero count gives 1, which leaves that axis unscaled instead of dividing by zero.
    return value != 0.0f ? 1.0f / value : 1.0f;
}

// TextureMatrix 0 by the record's animation mode.
Matrix44 firstTextureMatrix(const DrawRecord& record, const fxCoreBase& particle, bool listShader) {
    switch (record.uvMode) {
    case 1:
        // Only the other shaders scroll here; a list shader breaks out to the plain tiling at the
        // end.
        if (!listShader) {
            return texturePlacement(curveAt(record, kCurve176, particle) * record.sheet[0],
                                    curveAt(record, kCurve192, particle) * record.sheet[1], record.tile[0],
                                    record.tile[1]);
        }
        break;
    case 2:
    case 3:
    case 4: {
        // Corner 0 of the computed quad is the offset of the current cell, and the reciprocal of
        // the sheet counts shrinks the model's own coordinates to one cell. A 4 by 2 sheet scales
        // by 0.25 and 0.5.
        QuadUVs uv;
        computeQuadUVs(uv, record, particle, !listShader);
        return texturePlacement(uv[0][0], uv[0][1], reciprocal(record.sheet[0]), reciprocal(record.sheet[1]));
    }
    default:
        break;
    }
    return diagonal(record.tile[0], record.tile[1], 1.0f);
}

} // namespace

// Builds outerMatrix * translation * orientation * size. Returns false, with out untouched, when
// there is no particle record or the chosen kind finds no usable direction; drawModels then skips
// that particle alone.
bool fxEmitterBase::computeParticleMatrix(Matrix44& out, const fxCoreBase& particle,
                                          const DrawRecord& record) const {
    const ParticleRecord* record0 = particleRecord();
    if (record0 == nullptr) {
        return false;
    }
    const Matrix44& w = particleWorld(*this, particle);
    const Vector4 p = fxCoreBase::worldPosition(particle, *record0, w);
    const Matrix44 r = eulerRotation({particle.rotation.x, particle.rotation.y, particle.rotation.z});
    // The emitter scale is on the left of the rotation, so it stretches along the axes of the look
    // frame, not the model's own axes. The default kind does not use this product.
    const Matrix44 scaledR = times(diagonal(scale.x, scale.y, scale.z), r);
    const Vector4 eye = fxShaderDx11::getInstance()->getEye();
    // The view-dependent kinds measure from this point, which includes outerMatrix; p itself does
    // not, because the final product applies outerMatrix to it.
    const Vector4 placed = transformPoint(outerMatrix, p);
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    const Vector4 yUp{0.0f, 1.0f, 0.0f, 0.0f};
    Matrix44 look;
    Matrix44 orientation;
    switch (record.orientation) {
    case 1:
        // The inverse cancels the rotation and scale that outerMatrix brings in the final product,
        // so only the view rotation and scaledR remain. The position still follows outerMatrix.
        orientation = times(inverseOf(withoutTranslation(outerMatrix)),
                            times(fxShaderDx11::getInstance()->viewRotationInverse(), scaledR));
        break;
    case 2:
        if (!lookAtRotationUp(look, eye, placed, yUp)) {
            return false;
        }
        orientation = times(look, scaledR);
        break;
    case 3:
    case 4: {
        const Vector4& along = record.orientation == 3 ? particle.facing : particle.velocity;
        Vector4 unit;
        if (!unitOf(unit, along)) {
            return false;
        }
        // A direction almost parallel to Y cannot use Y as its up vector, since the two would span
        // no plane. A velocity of (0, 5, 0) has unit.y = 1, so Z takes over.
        const Vector4 up = std::fabs(unit.y) > 0.99f ? Vector4{0.0f, 0.0f, 1.0f, 0.0f} : yUp;
        if (!lookAtRotation(look, {along.x, along.y, along.z, 1.0f}, origin, up)) {
            return false;
        }
        orientation = times(look, scaledR);
        break;
    }
    case 5: {
        const Vector4 v = turned(outerMatrix, particle.velocity);
        // Taking the line to the eye as the up vector rolls the model about its velocity toward
        // the viewer.
        if (!lookAtRotation(look, {v.x, v.y, v.z, 1.0f}, origin, difference(eye, placed))) {
            return false;
        }
        orientation = times(look, scaledR);
        break;
    }
    case 6:
        if (!lookAtRotation(look, eye, placed, yUp)) {
            return false;
        }
        orientation = times(look, scaledR);
        break;
    default:
        orientation = times(w, r);
        break;
    }
    // The size is the rightmost factor, so it scales the model along its own axes before any
    // turning.
    const Vector4 size = particleSize(particle, record);
    out =
        times(times(outerMatrix, translationMatrix(p)), times(orientation, diagonal(size.x, size.y, size.z)));
    return true;
}

void fxEmitterBase::drawModels(const DrawRecord& record) {
    // record.texture is the index of the model in the set here. These checks come before any
    // render state is touched, so the early exits have nothing to undo.
    if (set == nullptr || set->models == nullptr || record.texture < 0 || record.texture >= set->modelCount) {
        return;
    }
    fxModel& model = set->models[record.texture];
    if (!model.isBuilt()) {
        return;
    }
    fxShaderAccessor* shaded = setupShadedDraw(*this, record);
    if (shaded == nullptr) {
        return;
    }
    fxShaderAccessor& accessor = *shaded;
    ParticleList list(*this, record, true);
    if (!list.drawable()) {
        accessor.clearTextureStages();
        return;
    }
    Xellib::RenderState::Description& pending = Xellib::RenderState::getInstance()->pending();
    // This and the node flag below outlive the call unless reset, which is why both are put back
    // after the loop.
    pending.cullMode = record.kindSwitch != 0 ? 2 : 0;
    pending.frontFace = 0;
    model.setNodeFlag(record.kindSwitch != 0);
    const XelEngine::EffectManager& manager = *XelEngine::EffectManager::getInstance();
    if (const Xellib::Texture* depth = manager.sceneDepthTexture()) {
        accessor.setTextureStage(depth, 0, 3);
    }
    model.setShaderSet(&accessor);
    // The model draws through its own path, not the batcher: the record's blending, depth and culling
    // reach the device here.
    fxRenderDx11::getInstance()->applyRenderState();
    model.begin();
    setSoftDepthParams(record);
    applyDrawRecordAddressing(record);
    // Without a texture2, the index that chose the model also chooses its texture.
    bindTexture(accessor, record.texture2 >= 0 ? record.texture2 : record.texture, 0);
    if (record.texture3 >= 0) {
        bindTexture(accessor, record.texture3, 1);
    }

    fxShaderDx11* params = fxShaderDx11::getInstance();
    const bool listShader = record.shaderIndex >= kFirstListF;
    for (std::int32_t i = 0; i < list.count; ++i) {
        const fxCoreBase& particle = list[i];
        Matrix44 local;
        if (!computeParticleMatrix(local, particle, record)) {
            continue;
        }
        model.setTime(particle.age);
        accessor.setTextureMatrix(firstTextureMatrix(record, particle, listShader), 0);
        if (record.texture3 >= 0) {
            const Matrix44 scroll =
                listShader ? Matrix44::identity()
                           : translationMatrix({curveAt(record, kCurve208, particle),
                                                curveAt(record, kCurve224, particle), 0.0f, 1.0f});
            // Tiling acts before the scroll, so the curve values shift the tiled coordinates and
            // are not multiplied by tile2.
            accessor.setTextureMatrix(times(scroll, diagonal(record.tile2[0], record.tile2[1], 1.0f)), 1);
        }
        if (listShader) {
            setShadingParams(*this, particle, record);
        } else {
            model.setColor(drawColour(*this, record, particle));
            setAlphaReference(record, particle);
            if (record.shaderIndex == 2) {
                if (const Xellib::Texture* scene = manager.sceneColourTexture()) {
                    accessor.setTextureStage(scene, 0, 2);
                }
                params->setP7(curveAt(record, kCurve240, particle));
            }
        }
        model.setLocal(local);
        const std::int32_t choice = record.modelChoice;
        // -1 draws the whole model. -2 lets each particle choose: modelIndex 3 draws part 3, a
        // negative one draws everything. Other values name one part for all particles.
        if (choice == -1 || (choice == -2 && particle.modelIndex < 0)) {
            model.drawAll();
        } else {
            model.drawPart(choice == -2 ? particle.modelIndex : choice);
        }
    }
    model.setNodeFlag(false);
    model.end();
    pending.cullMode = 0;
}

} // namespace Fx
