/*
 * Measures tagged text and turns the results into alignment offsets. CalculatorChoice builds the
 * calculator for the layout mode, and visit passes it with its concrete type to one walk, which
 * moves a Pen over the characters, applies scale and picture tags through parseTag and keeps the
 * farthest pen distances. The public measuring functions are that walk with different starting
 * points and stopping rules. The translators convert text and line extents into offsets, and the
 * alignsBy functions tell which extents a layout needs, so they must change together with the
 * translators.
 */
#include "Xellib/Source/Font/TextLayout.h"

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/TagRole.h"
#include "Xellib/Source/System/HashName.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

namespace Xellib::Font {

namespace {

using RenderModule::Point;
using RenderModule::Rect;

float steps(std::int32_t align) {
    // Counts in half extents: 1 moves by half, 2 by the whole, and any other value not at all.
    return align == 1 ? 1.0f : (align == 2 ? 2.0f : 0.0f);
}

bool isLineBreak(char c) {
    return c == '\r' || c == '\n';
}

// Past a line break: "\r" or "\n", with one "\n" right after it.
const char* skipLineBreak(const char* at) {
    ++at;
    return *at == '\n' ? at + 1 : at;
}

void grow(Point& extent, Point pen) {
    // Absolute values, because the vertical layout moves its pen towards negative x.
    extent.x = std::max(extent.x, std::fabs(pen.x));
    extent.y = std::max(extent.y, std::fabs(pen.y));
}

// The measuring walk shared by the whole text and one line, with the calculator's own type.
// The whole text's walk also keeps each line's extent as a walk of that line alone would give it: the
// pen relative to where the line began moves exactly as a pen started there at (0, 0) would.
template <class Calculator>
Point measure(const Calculator& calculator, const char* at, bool oneLine, const DrawParam& param,
              DrawContext& context, Point* firstLine, GlyphTrail* trail, Point start, Point extent) {
    const FontSet& set = *param.fontSet;
    Pen pen(calculator, context, start);
    Style::ScaleRole scale(context);
    Style::CalcPictReplaceRole picture(pen, set);
    Style::RoleTable table;
    table.add("scale", scale);
    table.add("rep", picture);
    // Measuring must not leave an unclosed scale tag behind for the drawing.
    const float savedScale[2] = {context.glyphScale[0], context.glyphScale[1]};
    const float lineAdvance = static_cast<float>(set.getLineHeight()) + param.lineSpacing;
    const float base = static_cast<float>(set.getBaseSize());
    const bool lines = firstLine != nullptr || trail != nullptr;
    Point line;
    Point lineStart;
    // Subtracting the line's start makes each line measure as if it began at (0, 0).
    const auto growLine = [&] {
        grow(line, {pen.position().x - lineStart.x, pen.position().y - lineStart.y});
    };
    const auto endLine = [&] {
        const Point relative{pen.position().x - lineStart.x, pen.position().y - lineStart.y};
        // Adds the line's own thickness, which the pen has not covered yet: in a horizontal layout
        // with base size 20, a pen at (90, 0) gives a line extent of (90, 20).
        grow(line, calculator.Calculator::newLine(relative, base));
        if (firstLine != nullptr) {
            *firstLine = line;
            // Cleared so that later lines don't overwrite the first one's extent.
            firstLine = nullptr;
        }
        if (trail != nullptr) {
            trail->recordLine(line);
        }
    };
    while (*at != 0) {
        if (isLineBreak(*at)) {
            if (oneLine) {
                break;
            }
            if (lines) {
                // Must come before the pen starts its new line, since it reads where the old one
                // ended.
                endLine();
            }
            at = skipLineBreak(at);
            pen.template newLineAs<Calculator>(lineAdvance);
            line = {};
            lineStart = pen.position();
            continue;
        }
        if (*at == '<') {
            Style::parseTag(table, at + 1);
            // parseTag reports no position, so the tag is walked a second time to get past it. The
            // extent grows afterwards because a picture tag may have moved the pen.
            at = skipTag(at + 1);
            grow(extent, pen.position());
            if (lines) {
                growLine();
            }
            continue;
        }
        // A backslash makes the next character plain text, so an escaped "<" is measured as a
        // glyph and opens no tag. A backslash at the very end is ignored.
        if (*at == '\\') {
            ++at;
            if (*at == 0) {
                break;
            }
        }
        const std::uint32_t bytes = RenderModule::utf8ByteCount(at);
        const GlyphInfo* glyph = findGlyph(at, bytes, set);
        at += bytes;
        if (trail != nullptr) {
            // A null glyph is recorded too, which keeps the trail in step with the characters when
            // it is replayed.
            trail->record(glyph, bytes);
        }
        if (glyph != nullptr) {
            pen.template advanceAs<Calculator>(set, *glyph);
        }
        grow(extent, pen.position());
        if (lines) {
            growLine();
        }
    }
    if (lines) {
        endLine();
    }
    // The last line adds only the base size, not the full line advance: two horizontal lines with
    // an advance of 24 and a base size of 20 measure 24 + 20 = 44 high.
    pen.template newLineAs<Calculator>(base);
    grow(extent, pen.position());
    context.glyphScale[0] = savedScale[0];
    context.glyphScale[1] = savedScale[1];
    return extent;
}

Point measure(const char* at, bool oneLine, const DrawParam& param, DrawContext& context, Point* firstLine,
              GlyphTrail* trail, Point start = {}, Point extent = {}) {
    const RenderModule::CalculatorChoice choice(param, context);
    return choice.visit([&](const auto& calculator) {
        return measure(calculator, at, oneLine, param, context, firstLine, trail, start, extent);
    });
}

} // namespace

namespace RenderModule {

std::uint32_t Utf8Calc::getByteCount(const char* text) const {
    return utf8ByteCount(text);
}

Point HorizontalCalculatorCommonAlign::translate(Point text, Point line, const DrawParam& param) const {
    const float sy = _context->glyphScale[1];
    return {-steps(param.alignH) * (text.x / 2.0f - (text.x - line.x) / 2.0f),
            -steps(param.alignV) * ((line.y * sy - line.y) / 2.0f + text.y / 2.0f)};
}

HorizontalCalculatorLR::HorizontalCalculatorLR(const DrawParam& param, const DrawContext& context)
    : HorizontalCalculatorCommonAlign(context), _param(&param) {
    // These point into the object itself, so a calculator must stay where it was built; a copy
    // would still refer to the original.
    calculator = this;
    translator = this;
}

VerticalCalculator::VerticalCalculator(const DrawParam& param, const DrawContext& context)
    : _param(&param), _context(&context) {
    calculator = this;
    translator = this;
}

Point VerticalCalculator::translate(Point text, Point line, const DrawParam& param) const {
    // Columns grow leftwards from x = 0, so alignH 0 shifts right by the whole text width, 1 by
    // half of it and 2 by nothing. Along the column the text height cancels out, leaving half the
    // line's length per step.
    return {(2.0f - static_cast<float>(param.alignH)) * text.x / 2.0f,
            -steps(param.alignV) * (text.y / 2.0f - (text.y - line.y) / 2.0f)};
}

CalculatorChoice::CalculatorChoice(const DrawParam& param, const DrawContext& context)
    : _storage(std::in_place_type<HorizontalCalculatorLR>, param, context) {
    switch (param.layoutMode) {
    case kLayoutFixed:
        _chosen = &_storage.emplace<FixedHorizontalCalculatorLR>(param, context);
        break;
    case kLayoutVertical:
        _chosen = &_storage.emplace<VerticalCalculator>(param, context);
        break;
    case kLayoutFixedExceptions:
        _chosen = &_storage.emplace<FixedExceptionHorizontalCalculatorLR>(param, context);
        break;
    default:
        _chosen = &std::get<HorizontalCalculatorLR>(_storage);
        break;
    }
}

} // namespace RenderModule

GlyphInfo pictureGlyph(const FontSet& set, const PictureInfo* picture) {
    GlyphInfo glyph;
    if (picture != nullptr) {
        glyph.left = picture->left;
        glyph.top = picture->top;
        glyph.right = picture->right;
        glyph.bottom = picture->bottom;
    }
    // The layout cell depends only on the font set, whatever the picture's own rectangle. With a
    // cell size of 32 and a base size of 24, the offsets are -4 and the advance is 24.
    const float base = static_cast<float>(set.getBaseSize());
    glyph.offsetX = -halfCell(set);
    glyph.offsetY = -halfCell(set);
    glyph.advanceX = base;
    glyph.advanceY = base;
    return glyph;
}

Point measureText(const char* text, const DrawParam& param, DrawContext& context, Point* firstLine,
                  GlyphTrail* trail) {
    return measure(text, false, param, context, firstLine, trail);
}

Point measureLine(const char* from, const DrawParam& param, DrawContext& context) {
    return measure(from, true, param, context, nullptr, nullptr);
}

Point measureRestOfLine(const char* from, const DrawParam& param, DrawContext& context, Point pen,
                        Point extent, GlyphTrail& trail) {
    return measure(from, true, param, context, nullptr, &trail, pen, extent);
}

bool alignsByLineWidth(const DrawParam& param) {
    // With steps(alignV) at 0 the horizontal translator's y term vanishes and its x term needs
    // only the line width.
    return param.layoutMode != kLayoutVertical && steps(param.alignH) != 0.0f && steps(param.alignV) == 0.0f;
}

bool alignsByExtent(const DrawParam& param) {
    // The vertical translator's x offset is zero at alignH 2, where the horizontal one has it at
    // 0, hence the separate test.
    const bool across = param.layoutMode == kLayoutVertical ? param.alignH != 2 : steps(param.alignH) != 0.0f;
    return across || steps(param.alignV) != 0.0f;
}

const char* skipTag(const char* at) {
    static const RenderModule::Utf8Calc kUtf8;
    int depth = 1;
    while (*at != 0) {
        const char c = *at;
        // Steps by whole characters and counts brackets as TagStream::readArgument does, so both
        // agree on where a tag ends. The character is saved first because the cursor has moved on
        // by the time it is tested.
        at += kUtf8.getByteCount(at);
        if (c == '<') {
            ++depth;
        } else if (c == '>' && --depth == 0) {
            break;
        }
    }
    return at;
}

} // namespace Xellib::Font
