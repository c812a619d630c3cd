#include "Xellib/Source/Font/GlyphBatch.h"

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/Shader.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

#include <algorithm>
#include <cmath>

namespace Xellib::Font {

namespace {

using RenderModule::Point;
using RenderModule::Rect;

constexpr float kShadowAlphaFloor = 1.1920929e-7f;
constexpr std::uint32_t kTextVariant = 0x10101;
constexpr std::int32_t kTexturedVertex = 2;
constexpr std::int32_t kTriangleStrip = 5;

using Matrix = float[16]; // row-major, columns act on (x, y, z, 1)

void multiply(Matrix& out, const Matrix& a, const Matrix& b) {
    Matrix result;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[r * 4 + k] * b[k * 4 + c];
            }
            result[r * 4 + c] = sum;
        }
    }
    std::copy(result, result + 16, out);
}

void translation(Matrix& out, float x, float y) {
    const Matrix m = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, out);
}

// Z after Y after X.
void rotation(Matrix& out, const float angles[3]) {
    const float cx = std::cos(angles[0]), sx = std::sin(angles[0]);
    const float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
    const float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
    const Matrix rx = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
    const Matrix ry = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
    const Matrix rz = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix zy;
    multiply(zy, rz, ry);
    multiply(out, zy, rx);
}

// Reference pixels to clip space, the fourth row carrying the clip rectangle in clip space.
void localMatrix(Matrix& out, const DrawParam& param) {
    Matrix projection = {1.0f / 960.0f, 0, 0, -1, 0, -1.0f / 540.0f, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    if (param.rotation[0] != 0.0f || param.rotation[1] != 0.0f || param.rotation[2] != 0.0f) {
        const float px = param.pivot[0] * param.scale[0] + param.position[0];
        const float py = param.pivot[1] * param.scale[1] + param.position[1];
        Matrix to, turn, back, step;
        translation(to, px, py);
        rotation(turn, param.rotation);
        translation(back, -px, -py);
        multiply(step, turn, back);
        multiply(step, to, step);
        multiply(projection, projection, step);
    }
    std::copy(projection, projection + 12, out);
    out[12] = param.clip[0] / 960.0f - 1.0f;
    out[13] = 1.0f - param.clip[1] / 540.0f;
    out[14] = param.clip[2] / 960.0f - 1.0f;
    out[15] = 1.0f - param.clip[3] / 540.0f;
}

void distanceFieldConstants(ConstantEngine& constants, const DrawParam& param) {
    float focus[4];
    focus[1] = std::min(1.0f, 1.0f - (param.bodyWidth + param.outlineWidth) * 0.02f);
    if (focus[1] <= 0.001f) {
        focus[1] = 0.001f;
    }
    focus[0] = std::min(1.0f, param.edgeFactor * 0.1f + focus[1]);
    if (!(focus[0] > focus[1] + 0.0001f)) {
        focus[0] = focus[1] + 0.0001f;
    }
    focus[2] = std::min(1.0f, 1.0f - param.bodyWidth * 0.02f);
    if (focus[2] <= 0.0f) {
        focus[2] = 0.0f;
    }
    focus[3] = focus[2] - param.blendRange;
    const float ambient[4] = {param.outlineColor[0], param.outlineColor[1], param.outlineColor[2],
                              param.outlineColor[3] * param.alpha};
    constants.set(ConstantEngine::kFloat4, TextConstants::Focus, focus, 1);
    constants.set(ConstantEngine::kFloat4, TextConstants::AmbientColor, ambient, 1);
}

} // namespace

void QuadBuilder::build(const Rect& rect, const GlyphInfo& glyph, const DrawParam& param,
                        GlyphVertex out[4]) const {
    const Run r = run(param);
    const float left = (rect.left + r.offset.x) * param.scale[0] + param.position[0];
    const float right = (rect.right + r.offset.x) * param.scale[0] + param.position[0];
    const float upper = (rect.top + r.offset.y) * param.scale[1] + param.position[1];
    const float lower = (rect.bottom + r.offset.y) * param.scale[1] + param.position[1];
    out[0] = {left, upper, 0.0f, r.top[0], r.top[1], r.top[2], r.top[3], glyph.left, glyph.top};
    out[1] = {left,        lower,       0.0f,       r.bottom[0], r.bottom[1],
              r.bottom[2], r.bottom[3], glyph.left, glyph.bottom};
    out[2] = {right, upper, 0.0f, r.top[0], r.top[1], r.top[2], r.top[3], glyph.right, glyph.top};
    out[3] = {right,       lower,       0.0f,        r.bottom[0], r.bottom[1],
              r.bottom[2], r.bottom[3], glyph.right, glyph.bottom};
}

QuadBuilder::Run QuadBuilder::run(const DrawParam& param) const {
    Run r;
    r.offset = offset(param);
    const float* top = _context->overrideTop[3] >= 0.0f ? _context->overrideTop : param.topColor;
    const float* bottom = _context->overrideBottom[3] >= 0.0f ? _context->overrideBottom : param.bottomColor;
    for (int i = 0; i < 3; ++i) {
        r.top[i] = top[i];
        r.bottom[i] = bottom[i];
    }
    r.top[3] = param.alpha * param.topColor[3];
    r.bottom[3] = param.alpha * param.bottomColor[3];
    for (int i = 0; i < 2; ++i) {
        r.scale[i] = param.scale[i];
        r.position[i] = param.position[i];
        r.shadowStep[i] = 2.0f * param.scale[i];
    }
    r.shadow = param.shadowColor[3] > kShadowAlphaFloor;
    for (int i = 0; i < 3; ++i) {
        r.shadowTop[i] = param.shadowColor[i];
        r.shadowBottom[i] = param.shadowColor[i];
    }
    r.shadowTop[3] = r.top[3] * param.shadowColor[3] * param.alpha;
    r.shadowBottom[3] = r.bottom[3] * param.shadowColor[3] * param.alpha;
    return r;
}

Point QuadBuilder::toScreen(Point pen, const DrawParam& param) const {
    const Point moved = offset(param);
    return {(pen.x + moved.x) * param.scale[0] + param.position[0],
            (pen.y + moved.y) * param.scale[1] + param.position[1]};
}

Point QuadBuilder::offset(const DrawParam& param) const {
    return _translator->translate(_printer->textExtent, _printer->lineExtent, param);
}

void LineShift::begin() {
    _state->printer.textExtent = {};
    _state->printer.lineExtent = {};
    _kept = 0;
    _reached = 0.0f;
    _pending = true;
}

void LineShift::end() {
    if (_pending) {
        place(_reached);
    }
}

void LineShift::settle(const char* rest, Point pen) {
    if (_pending) {
        place(
            measureRestOfLine(rest, _state->param, _state->context, {pen.x, 0.0f}, {_reached, 0.0f}, *_trail)
                .x);
    }
}

void LineShift::place(float width) {
    _pending = false;
    _state->printer.textExtent = {_textWidth, 0.0f};
    _state->printer.lineExtent = {width, 0.0f};
    const QuadBuilder::Run run = _state->quads.run(_state->param);
    GlyphBatch& batch = _state->batch;
    const FontSet& set = _state->set;
    std::int32_t slotPage = _state->slotPage;
    for (std::size_t i = 0; i < _kept; ++i) {
        makeRoom(batch, slotPage, set, *_glyphs[i]);
        batch.append(run, _rects[i], *_glyphs[i]);
    }
    _state->slotPage = slotPage;
    _kept = 0;
}

void setGlyphTexture(const FontSet& set, std::int32_t page) {
    Render2D::getInstance()->setTexture(set.texture(), page);
}

void GlyphBatch::append(const GlyphVertex quad[4]) {
    if (count > 0) {
        vertices[count] = vertices[count - 1];
        vertices[count + 1] = quad[0];
        count += 2;
    }
    std::copy(quad, quad + 4, vertices.begin() + static_cast<std::ptrdiff_t>(count));
    count += 4;
    vertices[count] = quad[3];
}

void GlyphBatch::appendBuilt(const QuadBuilder& quads, const GlyphInfo& glyph, const Rect& rect) {
    const DrawParam& p = *param;
    GlyphVertex quad[4];
    quads.build(rect, glyph, p, quad);
    if (p.shadowColor[3] > kShadowAlphaFloor) {
        GlyphVertex shadow[4];
        for (int i = 0; i < 4; ++i) {
            shadow[i] = quad[i];
            shadow[i].x += 2.0f * p.scale[0];
            shadow[i].y += 2.0f * p.scale[1];
            shadow[i].r = p.shadowColor[0];
            shadow[i].g = p.shadowColor[1];
            shadow[i].b = p.shadowColor[2];
            shadow[i].a = quad[i].a * p.shadowColor[3] * p.alpha;
        }
        append(shadow);
    }
    append(quad);
}

void GlyphBatch::flush(std::uint32_t code) {
    if (count == 0) {
        return;
    }
    Matrix local;
    localMatrix(local, *param);
    Shader::getInstance()->bind(code, kTextVariant);
    ConstantEngine& constants = *ConstantEngine::getInstance();
    constants.set(ConstantEngine::kMatrix, TextConstants::Local, local, 1);
    constants.set(ConstantEngine::kMatrix, TextConstants::ViewProject, param->transform, 1);
    if (code == shaderCode("FNT1")) {
        distanceFieldConstants(constants, *param);
    }
    constants.commit();
    Render2D::getInstance()->draw(vertices.data(), static_cast<std::int32_t>(count), kTexturedVertex,
                                  kTriangleStrip, code);
    count = 0;
    page = -1;
}

void emitPicture(DrawState& state, const GlyphInfo& glyph, const Rect& rect, std::uint32_t textureIndex) {
    state.batch.flush(glyphShaderCode(state.set.isDistanceField()));
    DrawParam tinted = state.param;
    const float* tint = state.param.pictureColor;
    for (int i = 0; i < 3; ++i) {
        tinted.topColor[i] = tint[i];
        tinted.bottomColor[i] = tint[i];
    }
    tinted.topColor[3] = state.param.topColor[3] * tint[3];
    tinted.bottomColor[3] = state.param.bottomColor[3] * tint[3];
    GlyphBatch picture(tinted);
    picture.appendBuilt(state.quads, glyph, rect);
    Render2D::getInstance()->setTexture(state.set.pictureTexture(), static_cast<std::int32_t>(textureIndex));
    picture.flush(pictureShaderCode());
}

} // namespace Xellib::Font
