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

#include <algorithm>

namespace Xellib::Font {

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::int32_t kCullNone = 0;

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Neither the end, a line break, a tag nor an escape.
bool startsPlainCharacter(char c) {
    return c != 0 && !isLineBreak(c) && c != '<' && c != '\\';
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

namespace {

// Keeps the glyphs found for a line waiting for its width; the number kept. Out of line, so that the
// drawing loop stays one the compiler inlines the pen and the batch into.
template <class Calculator>
[[gnu::noinline]] std::int64_t keepGlyphs(LineShift& line, Pen& pen, const FontSet& set,
                                          const GlyphInfo* const* found, std::int64_t count) {
    return line.template keep<Calculator>(pen, set, found, count);
}

// A line waiting for its width has no room left: it is settled, the rest of it being this stretch's
// glyphs `found`, then the text at rest.
void settleFullLine(DrawState& state, const GlyphInfo* const* found, std::int64_t count, const char* rest,
                    QuadBuilder::Run& run) {
    LineShift& line = *state.line;
    Pen ahead = state.pen;
    for (std::int64_t i = 0; i < count; ++i) {
        if (found[i] != nullptr) {
            ahead.advance(state.set, *found[i]);
            line.reach(ahead.position().x);
        }
    }
    line.settle(rest, ahead.position());
    run = state.quads.run(state.param);
}

// The characters from at on (the first one whatever it is) up to the next byte that is not plain or the
// budget's end. A stretch of them is looked up before any is placed: the look-ups, each a chain of
// dependent loads, then overlap instead of each waiting for the quad before it. The pen and budget are
// kept in locals for the run, where the stores into the batch cannot reach them. A line waiting for its
// width keeps its glyphs instead of drawing them.
template <class Calculator>
const char* drawPlainRun(const char* at, DrawState& state, QuadBuilder::Run& run, GlyphTrail& trail) {
    constexpr std::int64_t kStretch = 32;
    const FontSet& set = state.set;
    GlyphBatch& batch = state.batch;
    Pen pen = state.pen;
    std::int64_t budget = state.printer.budget;
    std::int32_t slotPage = state.slotPage;
    LineShift* waiting = state.line != nullptr && state.line->pending() ? state.line : nullptr;
    const GlyphInfo* found[kStretch];
    do {
        const std::int64_t most = budget < 0 ? kStretch : std::min(budget, kStretch);
        std::int64_t count = 0;
        do {
            found[count++] = trail.next(at, set);
        } while (count < most && startsPlainCharacter(*at));
        if (budget > 0) {
            budget -= count;
        }
        std::int64_t i = 0;
        if (waiting != nullptr) {
            i = keepGlyphs<Calculator>(*waiting, pen, set, found, count);
            if (i == count) {
                continue;
            }
            state.pen = pen;
            state.slotPage = slotPage;
            settleFullLine(state, found + i, count - i, at, run);
            slotPage = state.slotPage;
            waiting = nullptr;
        }
        for (; i < count; ++i) {
            const GlyphInfo* glyph = found[i];
            if (glyph == nullptr) {
                continue;
            }
            // The calls that may come first, so that nothing of the quad is kept across them.
            makeRoom(batch, slotPage, set, *glyph);
            batch.append(run, pen.template advanceAs<Calculator>(set, *glyph), *glyph);
        }
    } while (startsPlainCharacter(*at) && budget != 0);
    state.pen = pen;
    state.printer.budget = budget;
    state.slotPage = slotPage;
    return at;
}

// The draw pass, with the calculator's own type; returns where it stopped. Lines are measured only when
// the alignment needs more than their own width.
template <class Calculator>
const char* drawGlyphs(const Calculator&, const char* at, DrawState& state, const Style::RoleTable& roles,
                       GlyphTrail& trail, bool measured) {
    const DrawParam& param = state.param;
    const FontSet& set = state.set;
    TextPrinter& printer = state.printer;
    LineShift* const shift = state.line;
    const float lineAdvance = static_cast<float>(set.getLineHeight()) + param.lineSpacing;
    if (shift != nullptr) {
        shift->begin();
    }
    QuadBuilder::Run run = state.quads.run(param);
    std::size_t line = 0;
    while (*at != 0 && printer.budget != 0) {
        if (isLineBreak(*at)) {
            at = *(at + 1) == '\n' ? at + 2 : at + 1;
            if (*at == 0) {
                break;
            }
            if (measured) {
                const RenderModule::Point* kept = trail.line(++line);
                printer.lineExtent = kept != nullptr ? *kept : measureLine(at, param, state.context);
            }
            if (shift != nullptr) {
                shift->end();
                shift->begin();
            }
            state.pen.template newLineAs<Calculator>(lineAdvance);
            run = state.quads.run(param);
            continue;
        }
        if (*at == '<') {
            // A tag may draw, or change the colours of what follows: the line's offset is needed now.
            if (shift != nullptr) {
                shift->settle(at, state.pen.position());
            }
            Style::parseTag(roles, at + 1);
            at = skipTag(at + 1);
            run = state.quads.run(param);
            state.slotPage = -1;
            continue;
        }
        if (*at == '\\') {
            ++at;
            if (*at == 0) {
                break;
            }
        }
        at = drawPlainRun<Calculator>(at, state, run, trail);
    }
    if (shift != nullptr) {
        // Stopped inside a line by the budget: the line's offset still counts all of it.
        if (*at == 0 || isLineBreak(*at)) {
            shift->end();
        } else {
            shift->settle(at, state.pen.position());
        }
    }
    return at;
}

} // namespace

bool DrawContext::drawText(const char* text, std::int64_t maxCharacters, const DrawParam& param) {
    if (text == nullptr || param.fontSet == nullptr) {
        return false;
    }
    const FontSet& set = *param.fontSet;
    if (set.resolveTexture() == nullptr) {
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
    Style::DrawingRoles roles(state);
    GlyphTrail trail;
    LineShift shift(state, trail);
    const bool byLine = alignsByLineWidth(param);
    if (byLine) {
        state.line = &shift;
        shift.setTextWidth(measureText(text, param, *this).x);
    }

    const bool measured = alignsByExtent(param) && !byLine;
    if (measured) {
        printer.textExtent = measureText(text, param, *this, &printer.lineExtent, &trail);
    }
    const char* at = choice.visit([&](const auto& calculator) {
        return drawGlyphs(calculator, text, state, roles.table, trail, measured);
    });
    printer.stopCharacter = *at;
    // A tag right after the last shown character still takes effect.
    if (*at == '<') {
        Style::parseTag(roles.table, at + 1);
    }
    batch.flush(glyphShaderCode(set.isDistanceField()));
    return printer.stopCharacter == 0;
}

} // namespace Xellib::Font
