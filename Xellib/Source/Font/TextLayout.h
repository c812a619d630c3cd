#pragma once

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/FontBinary.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/System/HashName.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Xellib::Font {

// (cell - base) / 2 as the layouts use it; 0 for a cell below the base size.
inline float halfCell(const FontSet& set) {
    const std::int32_t cell = set.getCellSize();
    const std::int32_t base = set.getBaseSize();
    return cell > base ? static_cast<float>(static_cast<std::uint32_t>(cell - base) >> 1) : 0.0f;
}

namespace RenderModule {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

class IEncodeCalc {
public:
    virtual ~IEncodeCalc() = default;
    // Bytes of the character at text (at least 1 unless text is at its terminator).
    virtual std::uint32_t getByteCount(const char* text) const = 0;
};

// UTF-8: the lead byte's leading one bits give the length. A stray continuation byte, a lead byte of
// five or more bytes (0xF8-0xFF) and a character cut by the terminator count as one byte, so nothing is
// read past the terminator.
class Utf8Calc final : public IEncodeCalc {
public:
    std::uint32_t getByteCount(const char* text) const override;
};

// What Utf8Calc counts, for the walks that read every character.
inline std::uint32_t utf8ByteCount(const char* text) {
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

// The glyph-map key of the bytes of one character.
inline std::uint32_t hashCharacter(const char* bytes, std::uint32_t count) noexcept {
    return hashName(std::string_view(bytes, count));
}

namespace SequentialRectCalculator {
// Where the pen draws a glyph's cell and how far it then moves (before the glyph scale).
class RectCalculator {
public:
    virtual ~RectCalculator() = default;
    virtual Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const = 0;
    virtual Point calcAdvance(const Rect& cell, const FontSet& set, const GlyphInfo& glyph) const = 0;
    virtual Point newLine(Point pen, float advance) const = 0;
};
} // namespace SequentialRectCalculator

namespace RectTranslator {
// The offset that aligns the current line inside the measured text.
class Translator {
public:
    virtual ~Translator() = default;
    virtual Point translate(Point textExtent, Point lineExtent, const DrawParam& param) const = 0;
};
} // namespace RectTranslator

class RectCalcTranslator {
public:
    const SequentialRectCalculator::RectCalculator* calculator = nullptr;
    const RectTranslator::Translator* translator = nullptr;
};

// Half the block or line per alignment step (centre, right; middle, bottom).
class HorizontalCalculatorCommonAlign : public RectTranslator::Translator {
public:
    explicit HorizontalCalculatorCommonAlign(const DrawContext& context) : _context(&context) {}
    Point translate(Point textExtent, Point lineExtent, const DrawParam& param) const override;

private:
    const DrawContext* _context;
};

// The calculators' operations are written here so a walk that knows its calculator's type (below) calls
// them without a virtual call per glyph.

// Proportional: each glyph's own offset and advance.
class HorizontalCalculatorLR : public RectCalcTranslator,
                               public SequentialRectCalculator::RectCalculator,
                               public HorizontalCalculatorCommonAlign {
public:
    HorizontalCalculatorLR(const DrawParam& param, const DrawContext& context);
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override {
        const float cell = static_cast<float>(set.getCellSize());
        const float l = _param->letterSpacing / 2.0f + glyph.offsetX;
        const float t = -halfCell(set);
        return {l, t, l + cell, t + cell};
    }
    Point calcAdvance(const Rect&, const FontSet&, const GlyphInfo& glyph) const override {
        return {_param->letterSpacing / 2.0f + glyph.advanceX, 0.0f};
    }
    Point newLine(Point pen, float advance) const override { return {0.0f, pen.y + advance}; }

protected:
    const DrawParam* _param;
};

// Fixed pitch: every character steps by the base size.
class FixedHorizontalCalculatorLR : public HorizontalCalculatorLR {
public:
    using HorizontalCalculatorLR::HorizontalCalculatorLR;
    Rect calcRect(const FontSet& set, const GlyphInfo&) const override {
        const float cell = static_cast<float>(set.getCellSize());
        const float o = -halfCell(set);
        return {o, o, o + cell, o + cell};
    }
    Point calcAdvance(const Rect&, const FontSet& set, const GlyphInfo&) const override {
        return {_param->letterSpacing / 2.0f + static_cast<float>(set.getBaseSize()), 0.0f};
    }
};

// Fixed pitch with one-byte characters at half pitch.
class FixedExceptionHorizontalCalculatorLR : public HorizontalCalculatorLR {
public:
    using HorizontalCalculatorLR::HorizontalCalculatorLR;
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override {
        const float cell = static_cast<float>(set.getCellSize());
        const float m = glyph.halfWidth != 0 ? 0.5f : 1.0f;
        const float l = (cell - static_cast<float>(set.getBaseSize()) * m) * -0.5f;
        const float t = -halfCell(set);
        return {l, t, l + cell, t + cell};
    }
    Point calcAdvance(const Rect&, const FontSet& set, const GlyphInfo& glyph) const override {
        const float m = glyph.halfWidth != 0 ? 0.5f : 1.0f;
        return {static_cast<float>(set.getBaseSize()) * m + _param->letterSpacing / 2.0f, 0.0f};
    }
};

// Columns top to bottom, each new column left of the previous one.
class VerticalCalculator : public RectCalcTranslator,
                           public SequentialRectCalculator::RectCalculator,
                           public RectTranslator::Translator {
public:
    VerticalCalculator(const DrawParam& param, const DrawContext& context);
    Rect calcRect(const FontSet& set, const GlyphInfo&) const override {
        const float cell = static_cast<float>(set.getCellSize());
        const auto sum = static_cast<std::uint32_t>(set.getCellSize() + set.getBaseSize());
        const float l = halfCell(set) - cell;
        const float t = -static_cast<float>(sum >> 1);
        return {l, t, l + cell, t + cell};
    }
    Point calcAdvance(const Rect&, const FontSet& set, const GlyphInfo&) const override {
        return {0.0f, static_cast<float>(set.getBaseSize())};
    }
    Point newLine(Point pen, float advance) const override { return {pen.x - advance, 0.0f}; }
    Point translate(Point textExtent, Point lineExtent, const DrawParam& param) const override;

private:
    const DrawParam* _param;
    const DrawContext* _context;
};

// The calculator of a layout mode, built in place for one draw.
class CalculatorChoice {
public:
    CalculatorChoice(const DrawParam& param, const DrawContext& context);
    const RectCalcTranslator& get() const { return *_chosen; }
    // Calls work with the chosen calculator as its own type.
    template <class Work> decltype(auto) visit(Work&& work) const {
        return std::visit([&](const auto& calculator) -> decltype(auto) { return work(calculator); },
                          _storage);
    }

private:
    std::variant<HorizontalCalculatorLR, FixedHorizontalCalculatorLR, FixedExceptionHorizontalCalculatorLR,
                 VerticalCalculator>
        _storage;
    const RectCalcTranslator* _chosen = nullptr;
};

} // namespace RenderModule

// The pen of one pass: its calculator, the context whose glyph scale stretches the far edges and the
// step, and the position.
class Pen {
public:
    Pen(const RenderModule::SequentialRectCalculator::RectCalculator& calculator, const DrawContext& context,
        RenderModule::Point start = {})
        : _calculator(&calculator), _context(&context), _position(start) {}
    // Places the glyph at the pen and moves past it; narrow glyphs (0 < step <= 8) get 2 more first.
    RenderModule::Rect advance(const FontSet& set, const GlyphInfo& glyph) {
        return advanceAs<RenderModule::SequentialRectCalculator::RectCalculator>(set, glyph);
    }
    void newLine(float advance) { _position = _calculator->newLine(_position, advance); }
    // The same with the pen's calculator known to be a Calculator: no virtual call.
    template <class Calculator> RenderModule::Rect advanceAs(const FontSet& set, const GlyphInfo& glyph);
    template <class Calculator> void newLineAs(float advance) {
        _position = exact<Calculator>().Calculator::newLine(_position, advance);
    }
    RenderModule::Point position() const { return _position; }

private:
    template <class Calculator> const Calculator& exact() const {
        return static_cast<const Calculator&>(*_calculator);
    }

    const RenderModule::SequentialRectCalculator::RectCalculator* _calculator;
    const DrawContext* _context;
    RenderModule::Point _position;
};

template <class Calculator> RenderModule::Rect Pen::advanceAs(const FontSet& set, const GlyphInfo& glyph) {
    const Calculator& calculator = exact<Calculator>();
    RenderModule::Rect cell;
    RenderModule::Point step;
    if constexpr (std::is_abstract_v<Calculator>) {
        cell = calculator.calcRect(set, glyph);
        step = calculator.calcAdvance(cell, set, glyph);
    } else {
        cell = calculator.Calculator::calcRect(set, glyph);
        step = calculator.Calculator::calcAdvance(cell, set, glyph);
    }
    if (step.x > 0.0f && step.x <= 8.0f) {
        _position.x += 2.0f;
    }
    const float sx = _context->glyphScale[0];
    const float sy = _context->glyphScale[1];
    const RenderModule::Rect placed{_position.x + cell.left, _position.y + cell.top,
                                    _position.x + sx * cell.right, _position.y + sy * cell.bottom};
    _position.x += sx * step.x;
    _position.y += sy * step.y;
    return placed;
}

// The glyph of a character's bytes, or of "*" when the face lacks it; null only when it lacks "*" too.
inline const GlyphInfo* findGlyph(const char* bytes, std::uint32_t count, const FontSet& set) {
    if (const GlyphInfo* glyph = set.findGlyph(RenderModule::hashCharacter(bytes, count))) {
        return glyph;
    }
    constexpr std::uint32_t kStarHash = hashName("*");
    return set.findGlyph(kStarHash);
}

// Reads the character at the cursor, moves the cursor past it and finds its glyph (as findGlyph).
inline const GlyphInfo* readGlyph(const char*& cursor, const FontSet& set) {
    const std::uint32_t count = RenderModule::utf8ByteCount(cursor);
    const GlyphInfo* glyph = findGlyph(cursor, count, set);
    cursor += count;
    return glyph;
}

// The glyph a "rep" picture is laid out as.
GlyphInfo pictureGlyph(const FontSet& set, const PictureInfo* picture);

// What a measuring walk of the whole text found, in text order, so the draw that follows it finds each
// character once: the glyphs with their byte counts, and each line's extent as a walk of that line alone
// gives it. Long texts keep their first `kCapacity` glyphs and `kLineCapacity` lines; the rest are found
// and measured again.
class GlyphTrail {
public:
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::size_t kLineCapacity = 32;
    void record(const GlyphInfo* glyph, std::uint32_t bytes) {
        if (_recorded < kCapacity) {
            _glyphs[_recorded] = glyph;
            _bytes[_recorded] = static_cast<std::uint8_t>(bytes);
            ++_recorded;
        }
    }
    void recordLine(RenderModule::Point extent) {
        if (_lines < kLineCapacity) {
            _lineExtents[_lines++] = extent;
        }
    }
    // As `readGlyph`, for the next character of the walked text.
    const GlyphInfo* next(const char*& cursor, const FontSet& set) {
        if (_replayed == _recorded) {
            return readGlyph(cursor, set);
        }
        cursor += _bytes[_replayed];
        return _glyphs[_replayed++];
    }
    // The extent of line n (0 the first); null when it was not kept.
    const RenderModule::Point* line(std::size_t n) const { return n < _lines ? &_lineExtents[n] : nullptr; }

private:
    std::array<const GlyphInfo*, kCapacity> _glyphs;
    std::array<std::uint8_t, kCapacity> _bytes;
    std::array<RenderModule::Point, kLineCapacity> _lineExtents;
    std::size_t _recorded = 0;
    std::size_t _replayed = 0;
    std::size_t _lines = 0;
};

// Extents of the whole text and of one line (from a cursor up to its line break), laid out with the
// parameters' calculator; tags count only for their scale and pictures. The context's glyph scale is
// the same before and after. `firstLine`, when given, receives the first line's extent from the same
// walk; `trail` the glyphs and lines it found.
RenderModule::Point measureText(const char* text, const DrawParam& param, DrawContext& context,
                                RenderModule::Point* firstLine = nullptr, GlyphTrail* trail = nullptr);
RenderModule::Point measureLine(const char* from, const DrawParam& param, DrawContext& context);
// The same for the rest of a line whose walk so far left the pen at `pen` and the extent at `extent`;
// `trail` receives the glyphs it found.
RenderModule::Point measureRestOfLine(const char* from, const DrawParam& param, DrawContext& context,
                                      RenderModule::Point pen, RenderModule::Point extent, GlyphTrail& trail);
// Whether the parameters' alignment moves glyphs by the measured extents. When it does not, every
// translator's offset is zero whatever the extents (left and top for the horizontal layouts, right and
// top for the vertical one), and a draw need not measure.
bool alignsByExtent(const DrawParam& param);
// Whether it moves them by the current line's width alone: a horizontal layout centred or right-aligned
// at the top. The line's own walk then gives its offset, and nothing else need be measured.
bool alignsByLineWidth(const DrawParam& param);

// After "<": steps over the tag's text, counting nested "<" and ">" until its own ">" (or the end).
const char* skipTag(const char* afterOpen);

// One draw's running state.
struct TextPrinter {
    RenderModule::Point textExtent;
    RenderModule::Point lineExtent;
    DrawContext* context = nullptr;
    std::int64_t budget = -1; // characters still to draw; below 0 none
    char stopCharacter = 0;
};

} // namespace Xellib::Font
