#pragma once

#include "Xellib/Source/Font/FontBase.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Xellib::FontBackward {

// One queued glyph quad; left, right, top and bottom in normalised screen coordinates.
struct QuadRecord {
    std::int32_t page = -1; // -1: empty
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float depth = 0.0f;
    float u0 = 0.0f, u1 = 0.0f, v0 = 0.0f, v1 = 0.0f;
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint8_t outline = 0;
};

// A glyph placed by a line: where it goes and what it draws with.
struct PlacedGlyph {
    float x = 0.0f, y = 0.0f;
    FontGlyph glyph;
};

// UTF-8 text over an older-format glyph table (code ranges after the 16-byte head) and a page pack,
// laid out here and drawn at once with the 2D batcher. Drawing thread.
class CFontUTF8 : public CFontBase {
public:
    static constexpr std::size_t kQueueSize = 256;
    static constexpr std::size_t kPlacedSize = 2048;
    static constexpr std::size_t kTextBufferSize = 2048;
    static constexpr std::int32_t kMaxCharacters = 2999;
    static constexpr std::int32_t kMaxLineGlyphs = 255;

    CFontUTF8();
    ~CFontUTF8() override;

    // The glyph table image (not copied); false (and no table) when its ranges or records do not fit.
    bool setGlyphTable(const std::uint8_t* image, std::uint32_t size);

    void print(const char* text, const FontDrawParam& record) override;
    virtual FontGlyph findGlyph(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, bool* substituted,
                                char* cursor) const;
    virtual void releaseBlock();
    virtual void flush();
    virtual FontGlyph findGlyphAt(const char* text) const;
    virtual float measureChar(const char* text) const;
    // Width and height of the laid-out text.
    virtual void measure(const char* text, const FontDrawParam& record, float out[2]);
    virtual void measureString(const char* text, float out[2]) const;
    virtual std::int32_t countWrappedLines(const char* text, const FontDrawParam& record, float boxWidth);
    static std::int32_t classify(std::uint8_t first);
    static const char* advance(std::uint8_t first, const char* cursor);
    virtual float leftBearing(std::size_t index, const PlacedGlyph* glyphs,
                              const FontDrawParam& record) const;
    virtual float advanceWidth(std::size_t index, const PlacedGlyph* glyphs,
                               const FontDrawParam& record) const;
    virtual void layoutLines(const char* text, const FontDrawParam& record);
    virtual void layoutVertical(const char* text, const FontDrawParam& record);
    virtual void layoutInBox(const char* text, const FontDrawParam& record);
    virtual void queueQuad(std::int32_t page, const float position[2], const float size[2],
                           const float texture[4], const float color[4], bool outline);
    virtual void pushVertex(float x, float y, float u, float v, const float color[4]);
    virtual float scaleX() const { return 1.0f; }
    virtual float scaleY() const { return 1.0f; }
    virtual void emitLine(const PlacedGlyph* glyphs, std::size_t count, std::size_t first, float offsetX,
                          float y, const FontDrawParam& record);
    virtual void emitChar(const PlacedGlyph& glyph, const float position[2], const FontDrawParam& record);

    std::size_t queuedCount() const { return _queued; }
    const char* substitutedText() const { return _text.data(); }
    bool wasSubstituted() const { return _substituted != 0; }

protected:
    struct Walked {
        const char* at;
        FontGlyph glyph;
        bool lineFeed;
    };
    // The characters a draw walks (skip and maximum applied, at most 2999), in order, with their glyphs.
    template <class Visit> void walk(const char* text, const FontDrawParam& record, Visit visit);
    void layout(const char* text, const FontDrawParam& record, bool vertical, bool inBox);
    void drawStaged(std::int32_t page, std::size_t vertices);
    // Lays the text out with queueQuad only measuring; the bounds, or all zero when nothing was laid out.
    void measureBounds(const char* text, const FontDrawParam& record, float bounds[4]);
    virtual void drawVertices(const float* vertices, std::int32_t count);
    void flushPlaced(const FontDrawParam& record);

    const std::uint8_t* _ranges = nullptr; // just after the 16-byte head
    const std::uint8_t* _head = nullptr;
    std::array<QuadRecord, kQueueSize + 1> _queue{};
    std::size_t _queued = 0;
    std::array<PlacedGlyph, kPlacedSize> _placed{};
    std::size_t _placedCount = 0;
    std::vector<float> _vertices; // kQueueSize x 6 vertices of nine floats, taken at the first flush
    std::array<FontGlyph, kMaxLineGlyphs> _line{};
    // Measuring: queueQuad only widens the bounds (left, top, right, bottom in pixels).
    bool _measuring = false;
    float _bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::array<char, kTextBufferSize> _text{};
    std::size_t _write = 0;
    std::uint8_t _substituted = 0;
    float _defaultSize = 16.0f;
    FontDrawParam _record{};
    std::uint8_t _vertical = 0;
    std::int32_t _alignH = 0;
    std::int32_t _alignV = 0;
};

} // namespace Xellib::FontBackward
