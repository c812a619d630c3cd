#pragma once

#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/FontBinary.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace Xellib::Font {

class DrawContext;
class FontSet;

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

// The glyph-map key of the bytes of one character.
std::uint32_t hashCharacter(const char* bytes, std::uint32_t count) noexcept;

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

// Proportional: each glyph's own offset and advance.
class HorizontalCalculatorLR : public RectCalcTranslator,
                               public SequentialRectCalculator::RectCalculator,
                               public HorizontalCalculatorCommonAlign {
public:
    HorizontalCalculatorLR(const DrawParam& param, const DrawContext& context);
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override;
    Point calcAdvance(const Rect& cell, const FontSet& set, const GlyphInfo& glyph) const override;
    Point newLine(Point pen, float advance) const override;

protected:
    const DrawParam* _param;
};

// Fixed pitch: every character steps by the base size.
class FixedHorizontalCalculatorLR : public HorizontalCalculatorLR {
public:
    using HorizontalCalculatorLR::HorizontalCalculatorLR;
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override;
    Point calcAdvance(const Rect& cell, const FontSet& set, const GlyphInfo& glyph) const override;
};

// Fixed pitch with one-byte characters at half pitch.
class FixedExceptionHorizontalCalculatorLR : public HorizontalCalculatorLR {
public:
    using HorizontalCalculatorLR::HorizontalCalculatorLR;
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override;
    Point calcAdvance(const Rect& cell, const FontSet& set, const GlyphInfo& glyph) const override;
};

// Columns top to bottom, each new column left of the previous one.
class VerticalCalculator : public RectCalcTranslator,
                           public SequentialRectCalculator::RectCalculator,
                           public RectTranslator::Translator {
public:
    VerticalCalculator(const DrawParam& param, const DrawContext& context);
    Rect calcRect(const FontSet& set, const GlyphInfo& glyph) const override;
    Point calcAdvance(const Rect& cell, const FontSet& set, const GlyphInfo& glyph) const override;
    Point newLine(Point pen, float advance) const override;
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

private:
    std::variant<HorizontalCalculatorLR, FixedHorizontalCalculatorLR, FixedExceptionHorizontalCalculatorLR,
                 VerticalCalculator>
        _storage;
    const RectCalcTranslator* _chosen = nullptr;
};

} // namespace RenderModule

// (cell - base) / 2 as the layouts use it; 0 for a cell below the base size.
float halfCell(const FontSet& set);

// The pen of one pass: its calculator, the context whose glyph scale stretches the far edges and the
// step, and the position.
class Pen {
public:
    Pen(const RenderModule::SequentialRectCalculator::RectCalculator& calculator, const DrawContext& context)
        : _calculator(&calculator), _context(&context) {}
    // Places the glyph at the pen and moves past it; narrow glyphs (0 < step <= 8) get 2 more first.
    RenderModule::Rect advance(const FontSet& set, const GlyphInfo& glyph);
    void newLine(float advance);
    RenderModule::Point position() const { return _position; }

private:
    const RenderModule::SequentialRectCalculator::RectCalculator* _calculator;
    const DrawContext* _context;
    RenderModule::Point _position;
};

// Reads the character at the cursor, moves the cursor past it and finds its glyph, or the glyph of
// "*" when the face lacks it; null only when the face lacks "*" too.
const GlyphInfo* readGlyph(const char*& cursor, const FontSet& set);

// The glyph a "rep" picture is laid out as.
GlyphInfo pictureGlyph(const FontSet& set, const PictureInfo* picture);

// The glyphs a measuring walk found, in text order, so the draw that follows the walk finds each
// character once. Long texts keep their first `kCapacity`; the rest are found again.
class GlyphTrail {
public:
    static constexpr std::size_t kCapacity = 256;
    void record(const GlyphInfo* glyph) {
        if (_recorded < kCapacity) {
            _glyphs[_recorded++] = glyph;
        }
    }
    // As `readGlyph`, for the next character of the walked text.
    const GlyphInfo* next(const char*& cursor, const FontSet& set);

private:
    std::array<const GlyphInfo*, kCapacity> _glyphs{};
    std::size_t _recorded = 0;
    std::size_t _replayed = 0;
};

// Extents of the whole text and of one line (from a cursor up to its line break), laid out with the
// parameters' calculator; tags count only for their scale and pictures. The context's glyph scale is
// the same before and after. `firstLine`, when given, receives the first line's extent from the same
// walk; `trail` the glyphs it found.
RenderModule::Point measureText(const char* text, const DrawParam& param, DrawContext& context,
                                RenderModule::Point* firstLine = nullptr, GlyphTrail* trail = nullptr);
RenderModule::Point measureLine(const char* from, const DrawParam& param, DrawContext& context);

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
