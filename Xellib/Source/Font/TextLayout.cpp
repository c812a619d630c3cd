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

const std::uint32_t kStarHash = hashName("*");

float steps(std::int32_t align) {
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
    extent.x = std::max(extent.x, std::fabs(pen.x));
    extent.y = std::max(extent.y, std::fabs(pen.y));
}

// The measuring walk shared by the whole text and one line.
// With `firstLine`, the same walk also yields the extent of the text's first line, as a walk of
// that line alone would: the draw needs both before its first glyph.
Point measure(const char* at, bool oneLine, const DrawParam& param, DrawContext& context, Point* firstLine,
              GlyphTrail* trail) {
    const FontSet& set = *param.fontSet;
    const RenderModule::CalculatorChoice choice(param, context);
    Pen pen(*choice.get().calculator, context);
    Style::ScaleRole scale(context);
    Style::CalcPictReplaceRole picture(pen, set);
    Style::RoleTable table;
    table.add("scale", scale);
    table.add("rep", picture);
    // Measuring must not leave an unclosed scale tag behind for the drawing.
    const float savedScale[2] = {context.glyphScale[0], context.glyphScale[1]};
    const float lineAdvance = static_cast<float>(set.getLineHeight()) + param.lineSpacing;
    const float base = static_cast<float>(set.getBaseSize());
    const auto endLine = [&](Point& line) {
        Pen closed = pen;
        closed.newLine(base);
        grow(line, closed.position());
    };
    Point extent;
    while (*at != 0) {
        if (isLineBreak(*at)) {
            if (oneLine) {
                break;
            }
            if (firstLine != nullptr) {
                *firstLine = extent;
                endLine(*firstLine);
                firstLine = nullptr;
            }
            at = skipLineBreak(at);
            pen.newLine(lineAdvance);
            continue;
        }
        if (*at == '<') {
            Style::parseTag(table, at + 1);
            at = skipTag(at + 1);
            grow(extent, pen.position());
            continue;
        }
        if (*at == '\\') {
            ++at;
            if (*at == 0) {
                break;
            }
        }
        const GlyphInfo* glyph = readGlyph(at, set);
        if (trail != nullptr) {
            trail->record(glyph);
        }
        if (glyph != nullptr) {
            pen.advance(set, *glyph);
        }
        grow(extent, pen.position());
    }
    if (firstLine != nullptr) {
        *firstLine = extent;
        endLine(*firstLine);
    }
    pen.newLine(base);
    grow(extent, pen.position());
    context.glyphScale[0] = savedScale[0];
    context.glyphScale[1] = savedScale[1];
    return extent;
}

} // namespace

namespace RenderModule {

std::uint32_t Utf8Calc::getByteCount(const char* text) const {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    const int ones = std::countl_one(lead);
    if (ones < 2 || ones > 4) {
        return 1;
    }
    for (int i = 1; i < ones; ++i) {
        if (text[i] == 0) {
            return 1;
        }
    }
    return static_cast<std::uint32_t>(ones);
}

std::uint32_t hashCharacter(const char* bytes, std::uint32_t count) noexcept {
    return hashName(std::string_view(bytes, count));
}

Point HorizontalCalculatorCommonAlign::translate(Point text, Point line, const DrawParam& param) const {
    const float sy = _context->glyphScale[1];
    return {-steps(param.alignH) * (text.x / 2.0f - (text.x - line.x) / 2.0f),
            -steps(param.alignV) * ((line.y * sy - line.y) / 2.0f + text.y / 2.0f)};
}

HorizontalCalculatorLR::HorizontalCalculatorLR(const DrawParam& param, const DrawContext& context)
    : HorizontalCalculatorCommonAlign(context), _param(&param) {
    calculator = this;
    translator = this;
}

Rect HorizontalCalculatorLR::calcRect(const FontSet& set, const GlyphInfo& glyph) const {
    const float cell = static_cast<float>(set.getCellSize());
    const float l = _param->letterSpacing / 2.0f + glyph.offsetX;
    const float t = -halfCell(set);
    return {l, t, l + cell, t + cell};
}

Point HorizontalCalculatorLR::calcAdvance(const Rect&, const FontSet&, const GlyphInfo& glyph) const {
    return {_param->letterSpacing / 2.0f + glyph.advanceX, 0.0f};
}

Point HorizontalCalculatorLR::newLine(Point pen, float advance) const {
    return {0.0f, pen.y + advance};
}

Rect FixedHorizontalCalculatorLR::calcRect(const FontSet& set, const GlyphInfo&) const {
    const float cell = static_cast<float>(set.getCellSize());
    const float o = -halfCell(set);
    return {o, o, o + cell, o + cell};
}

Point FixedHorizontalCalculatorLR::calcAdvance(const Rect&, const FontSet& set, const GlyphInfo&) const {
    return {_param->letterSpacing / 2.0f + static_cast<float>(set.getBaseSize()), 0.0f};
}

Rect FixedExceptionHorizontalCalculatorLR::calcRect(const FontSet& set, const GlyphInfo& glyph) const {
    const float cell = static_cast<float>(set.getCellSize());
    const float m = glyph.halfWidth != 0 ? 0.5f : 1.0f;
    const float l = (cell - static_cast<float>(set.getBaseSize()) * m) * -0.5f;
    const float t = -halfCell(set);
    return {l, t, l + cell, t + cell};
}

Point FixedExceptionHorizontalCalculatorLR::calcAdvance(const Rect&, const FontSet& set,
                                                        const GlyphInfo& glyph) const {
    const float m = glyph.halfWidth != 0 ? 0.5f : 1.0f;
    return {static_cast<float>(set.getBaseSize()) * m + _param->letterSpacing / 2.0f, 0.0f};
}

VerticalCalculator::VerticalCalculator(const DrawParam& param, const DrawContext& context)
    : _param(&param), _context(&context) {
    calculator = this;
    translator = this;
}

Rect VerticalCalculator::calcRect(const FontSet& set, const GlyphInfo&) const {
    const float cell = static_cast<float>(set.getCellSize());
    const auto sum = static_cast<std::uint32_t>(set.getCellSize() + set.getBaseSize());
    const float l = halfCell(set) - cell;
    const float t = -static_cast<float>(sum >> 1);
    return {l, t, l + cell, t + cell};
}

Point VerticalCalculator::calcAdvance(const Rect&, const FontSet& set, const GlyphInfo&) const {
    return {0.0f, static_cast<float>(set.getBaseSize())};
}

Point VerticalCalculator::newLine(Point pen, float advance) const {
    return {pen.x - advance, 0.0f};
}

Point VerticalCalculator::translate(Point text, Point line, const DrawParam& param) const {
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

float halfCell(const FontSet& set) {
    const std::int32_t cell = set.getCellSize();
    const std::int32_t base = set.getBaseSize();
    return cell > base ? static_cast<float>(static_cast<std::uint32_t>(cell - base) >> 1) : 0.0f;
}

Rect Pen::advance(const FontSet& set, const GlyphInfo& glyph) {
    const Rect cell = _calculator->calcRect(set, glyph);
    const Point step = _calculator->calcAdvance(cell, set, glyph);
    if (step.x > 0.0f && step.x <= 8.0f) {
        _position.x += 2.0f;
    }
    const float sx = _context->glyphScale[0];
    const float sy = _context->glyphScale[1];
    const Rect placed{_position.x + cell.left, _position.y + cell.top, _position.x + sx * cell.right,
                      _position.y + sy * cell.bottom};
    _position.x += sx * step.x;
    _position.y += sy * step.y;
    return placed;
}

void Pen::newLine(float advance) {
    _position = _calculator->newLine(_position, advance);
}

const GlyphInfo* readGlyph(const char*& cursor, const FontSet& set) {
    static const RenderModule::Utf8Calc kUtf8;
    const std::uint32_t count = kUtf8.getByteCount(cursor);
    const std::uint32_t hash = RenderModule::hashCharacter(cursor, count);
    cursor += count;
    if (const GlyphInfo* glyph = set.findGlyph(hash)) {
        return glyph;
    }
    return set.findGlyph(kStarHash);
}

const GlyphInfo* GlyphTrail::next(const char*& cursor, const FontSet& set) {
    if (_replayed == _recorded) {
        return readGlyph(cursor, set);
    }
    static const RenderModule::Utf8Calc kUtf8;
    cursor += kUtf8.getByteCount(cursor);
    return _glyphs[_replayed++];
}

GlyphInfo pictureGlyph(const FontSet& set, const PictureInfo* picture) {
    GlyphInfo glyph;
    if (picture != nullptr) {
        glyph.left = picture->left;
        glyph.top = picture->top;
        glyph.right = picture->right;
        glyph.bottom = picture->bottom;
    }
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

const char* skipTag(const char* at) {
    static const RenderModule::Utf8Calc kUtf8;
    int depth = 1;
    while (*at != 0) {
        const char c = *at;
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
