#pragma once

#include "Xellib/Source/Font/DrawParam.h"
#include "Xellib/Source/Font/TextLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Xellib::Font {

class DrawContext;
class FontSet;

// Vertex kind 2 of the 2D batcher.
struct GlyphVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v;
};
static_assert(sizeof(GlyphVertex) == 36);

// Turns a glyph rectangle into its four corners: aligned by the translator, coloured by the context's
// override or the parameters, scaled and placed by the parameters.
class QuadBuilder {
public:
    QuadBuilder(const RenderModule::RectTranslator::Translator& translator, const TextPrinter& printer,
                const DrawContext& context)
        : _translator(&translator), _printer(&printer), _context(&context) {}
    // Top-left, bottom-left, top-right, bottom-right.
    void build(const RenderModule::Rect& rect, const GlyphInfo& glyph, const DrawParam& param,
               GlyphVertex out[4]) const;
    // The screen point of a pen position, as a glyph corner there would land.
    RenderModule::Point toScreen(RenderModule::Point pen, const DrawParam& param) const;
    // The translator's offset for the printer's extents.
    RenderModule::Point offset(const DrawParam& param) const;

    // What the glyphs of a run share: the alignment offset, the parameters' scale and position, the
    // corner colours and the shadow's. A line break or a tag may change them; glyphs in between take
    // them from here.
    struct Run {
        RenderModule::Point offset;
        float scale[2];
        float position[2];
        float top[4];
        float bottom[4];
        bool shadow;
        float shadowStep[2]; // two scaled pixels right and down
        float shadowTop[4];
        float shadowBottom[4];
    };
    Run run(const DrawParam& param) const;

private:
    const RenderModule::RectTranslator::Translator* _translator;
    const TextPrinter* _printer;
    const DrawContext* _context;
};

// The pending quads of one draw, kept as one triangle strip on the caller's stack.
class GlyphBatch {
public:
    static constexpr std::size_t kCapacity = 358;
    // A glyph and its shadow (12 vertices) always fit below this.
    static constexpr std::size_t kFlushAbove = 337;
    // Past the pending vertices, a copy of the last one for the join of the next quad.
    static_assert(kFlushAbove + 12 + 1 <= kCapacity);

    explicit GlyphBatch(const DrawParam& param) : param(&param) {}
    // Appends a quad, joined to the previous one by two repeated vertices.
    void append(const GlyphVertex quad[4]);
    // Appends a glyph's quad (after its shadow quad when the run has one) straight into the batch.
    void append(const QuadBuilder::Run& run, const RenderModule::Rect& rect, const GlyphInfo& glyph) {
        const float left = (rect.left + run.offset.x) * run.scale[0] + run.position[0];
        const float right = (rect.right + run.offset.x) * run.scale[0] + run.position[0];
        const float upper = (rect.top + run.offset.y) * run.scale[1] + run.position[1];
        const float lower = (rect.bottom + run.offset.y) * run.scale[1] + run.position[1];
        const GlyphCorners uv{glyph.left, glyph.top, glyph.right, glyph.bottom};
        GlyphVertex* out = vertices.data() + count;
        if (run.shadow) {
            const float dx = run.shadowStep[0];
            const float dy = run.shadowStep[1];
            out = appendQuad(out, {left + dx, upper + dy, right + dx, lower + dy}, uv, run.shadowTop,
                             run.shadowBottom);
        }
        out = appendQuad(out, {left, upper, right, lower}, uv, run.top, run.bottom);
        count = static_cast<std::uint64_t>(out - vertices.data());
    }
    // The same with the quad built afresh by the quad builder (a picture's one quad).
    void appendBuilt(const QuadBuilder& quads, const GlyphInfo& glyph, const RenderModule::Rect& rect);
    // Draws what is pending with the shader code and empties the batch; nothing when empty.
    void flush(std::uint32_t code);

    const DrawParam* param;
    std::uint64_t count = 0;
    std::int32_t page = -1;
    std::array<GlyphVertex, kCapacity> vertices;

private:
    struct GlyphCorners {
        float left, top, right, bottom;
    };
    // Writes one quad at out, joined to the vertex before it by repeating that vertex (already repeated at
    // out by the quad before) and its own first one; repeats its last vertex past its end for the quad
    // after it, so that no quad reads back what the one before wrote. The end of the quad.
    GlyphVertex* appendQuad(GlyphVertex* out, GlyphCorners at, GlyphCorners uv, const float top[4],
                            const float bottom[4]) {
        if (out != vertices.data()) {
            put(out + 1, at.left, at.top, top, uv.left, uv.top);
            out += 2;
        }
        put(out, at.left, at.top, top, uv.left, uv.top);
        put(out + 1, at.left, at.bottom, bottom, uv.left, uv.bottom);
        put(out + 2, at.right, at.top, top, uv.right, uv.top);
        put(out + 3, at.right, at.bottom, bottom, uv.right, uv.bottom);
        put(out + 4, at.right, at.bottom, bottom, uv.right, uv.bottom);
        return out + 4;
    }
    // One vertex as two runs of four floats and its last one, so it takes three stores, not nine.
    static void put(GlyphVertex* out, float x, float y, const float colour[4], float u, float v) {
        const float head[4] = {x, y, 0.0f, colour[0]};
        const float middle[4] = {colour[1], colour[2], colour[3], u};
        std::memcpy(&out->x, head, sizeof head);
        std::memcpy(&out->g, middle, sizeof middle);
        out->v = v;
    }
};

// Points the 2D batcher's texture slot at a page of the set's glyph image.
void setGlyphTexture(const FontSet& set, std::int32_t page);

class LineShift;

// Everything the drawing tags reach during one draw.
struct DrawState {
    const DrawParam& param;
    DrawContext& context;
    const FontSet& set;
    TextPrinter& printer;
    Pen& pen;
    GlyphBatch& batch;
    const QuadBuilder& quads;
    LineShift* line = nullptr; // set when lines are aligned by their own width
    // The page the batcher's texture slot was last given; a tag may have given it something else.
    std::int32_t slotPage = -1;
};

// Makes room for a glyph (and its shadow) of the glyph's page: flushes first on a page change or when the
// batch is full; then points the batcher's texture slot (last given slotPage) at the glyph's page.
inline void makeRoom(GlyphBatch& batch, std::int32_t& slotPage, const FontSet& set, const GlyphInfo& glyph) {
    if ((batch.page >= 0 && batch.page != glyph.page) || batch.count > GlyphBatch::kFlushAbove) {
        batch.flush(glyphShaderCode(set.isDistanceField()));
    }
    batch.page = glyph.page;
    if (glyph.page != slotPage) {
        slotPage = glyph.page;
        setGlyphTexture(set, slotPage);
    }
}

// A line aligned by its width alone (alignsByLineWidth) is laid out before any of it is drawn: its glyph
// rectangles are kept while the pen's farthest reach gives its width, and when it ends they are drawn
// with the offset of that width. Whatever needs the offset sooner (a tag, the budget's end, a line too
// long to keep) settles the line first by measuring the rest of it from where the draw stands.
class LineShift {
public:
    static constexpr std::size_t kCapacity = 64;

    // The glyphs the settling walk finds go into the trail, for the draw to take from there.
    LineShift(DrawState& state, GlyphTrail& trail) : _state(&state), _trail(&trail) {}
    bool pending() const { return _pending; }
    // A line starts: the printer's extents are emptied until the line's width is known.
    void begin();
    // Places the glyphs found (null ones stand for nothing) with the pen and keeps them, as far as there
    // is room; the number taken. The pen and counters in locals: the rectangles' stores cannot reach them
    // there.
    template <class Calculator>
    std::int64_t keep(Pen& walker, const FontSet& set, const GlyphInfo* const* found, std::int64_t count) {
        Pen pen = walker;
        std::size_t kept = _kept;
        float reached = _reached;
        std::int64_t i = 0;
        for (; i < count && kept < kCapacity; ++i) {
            if (found[i] != nullptr) {
                _rects[kept] = pen.template advanceAs<Calculator>(set, *found[i]);
                _glyphs[kept++] = found[i];
                reached = std::max(reached, std::fabs(pen.position().x));
            }
        }
        walker = pen;
        _kept = kept;
        _reached = reached;
        return i;
    }
    // The pen reached x.
    void reach(float x) { _reached = std::max(_reached, std::fabs(x)); }
    // The line ended at its break or at the end of the text: it is drawn by the width it reached.
    void end();
    // The rest of the line starts at `rest`, with the pen at `pen`.
    void settle(const char* rest, RenderModule::Point pen);
    // The whole text's width: the offset takes half of it less half of what the line lacks of it.
    void setTextWidth(float width) { _textWidth = width; }

private:
    void place(float width);

    DrawState* _state;
    GlyphTrail* _trail;
    std::array<RenderModule::Rect, kCapacity> _rects;
    std::array<const GlyphInfo*, kCapacity> _glyphs;
    std::size_t _kept = 0;
    float _reached = 0.0f;
    float _textWidth = 0.0f;
    bool _pending = false;
};

} // namespace Xellib::Font

namespace Xellib::Font {
// Flushes the pending glyphs, then draws a picture's one quad with the parameters' picture colour from
// the set's picture texture.
void emitPicture(DrawState& state, const GlyphInfo& glyph, const RenderModule::Rect& rect,
                 std::uint32_t textureIndex);
} // namespace Xellib::Font
