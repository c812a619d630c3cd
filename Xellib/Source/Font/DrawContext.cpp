#include "Xellib/Source/Font/DrawContext.h"

#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/GlyphBatch.h"
#include "Xellib/Source/Font/TagRole.h"
#include "Xellib/Source/Font/TextLayout.h"
#include "Xellib/Source/Graphic/ConstantEngine.h"
#include "Xellib/Source/Graphic/ModuleShaderConstants.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/Render3D.h"
#include "Xellib/Source/Graphic/RenderState.h"
#include "Xellib/Source/Graphic/ShaderCode.h"

namespace Xellib::Font {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::int32_t kCullNone = 0;

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

std::uint32_t glyphShaderCode(bool distanceField) {
    return distanceField ? shaderCode("FNT1") : shaderCode("FNT0");
}

std::uint32_t pictureShaderCode() {
    return shaderCode("FNTP");
}

DrawContext::DrawContext() {
    RenderState::Description& state = RenderState::getInstance()->pending();
    state.blendEnable = 1;
    state.blendMode = 0;
    state.depthEnable = 0;
    state.cullMode = kCullNone;
    std::copy(kIdentity, kIdentity + 16, Render3D::getInstance()->block().world);
    ConstantEngine::getInstance()->set(ConstantEngine::kMatrix, TextConstants::ViewProject, kIdentity, 1);
}

bool DrawContext::drawText(const char* text, std::int64_t maxCharacters, const DrawParam& param) {
    if (text == nullptr || param.fontSet == nullptr) {
        return false;
    }
    const FontSet& set = *param.fontSet;
    const Texture* texture = set.resolveTexture();
    if (texture == nullptr) {
        return false;
    }
    TextPrinter printer;
    printer.context = this;
    printer.budget = maxCharacters < 0 ? -1 : maxCharacters;
    const RenderModule::CalculatorChoice choice(param, *this);
    Pen pen(*choice.get().calculator, *this);
    GlyphBatch batch(param);
    const QuadBuilder quads(*choice.get().translator, printer, *this);
    DrawState state{param, *this, set, printer, pen, batch, quads};
    Style::ColorRole color(*this);
    Style::ScaleRole scale(*this);
    Style::RubyRole ruby(state);
    Style::PictReplaceRole picture(state);
    Style::RoleTable roles;
    roles.add("color", color);
    roles.add("scale", scale);
    roles.add("ruby", ruby);
    roles.add("rep", picture);

    GlyphTrail trail;
    printer.textExtent = measureText(text, param, *this, &printer.lineExtent, &trail);
    const float lineAdvance = static_cast<float>(set.getLineHeight()) + param.lineSpacing;
    Render2D* batcher = Render2D::getInstance();
    const char* at = text;
    while (*at != 0 && printer.budget != 0) {
        if (isLineBreak(*at)) {
            at = *(at + 1) == '\n' ? at + 2 : at + 1;
            if (*at == 0) {
                break;
            }
            printer.lineExtent = measureLine(at, param, *this);
            pen.newLine(lineAdvance);
            continue;
        }
        if (*at == '<') {
            Style::parseTag(roles, at + 1);
            at = skipTag(at + 1);
            continue;
        }
        if (*at == '\\') {
            ++at;
            if (*at == 0) {
                break;
            }
        }
        if (const GlyphInfo* glyph = trail.next(at, set)) {
            const RenderModule::Rect rect = pen.advance(set, *glyph);
            emitGlyph(batch, quads, set, *glyph, rect);
            batcher->setTexture(texture, glyph->page);
        }
        if (printer.budget > 0) {
            --printer.budget;
        }
    }
    printer.stopCharacter = *at;
    // A tag right after the last shown character still takes effect.
    if (*at == '<') {
        Style::parseTag(roles, at + 1);
    }
    batch.flush(glyphShaderCode(set.isDistanceField()));
    return printer.stopCharacter == 0;
}

} // namespace Xellib::Font
