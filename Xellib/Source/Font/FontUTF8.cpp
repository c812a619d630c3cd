/*
 * Lays out and draws UTF-8 text from a glyph table read in place. print resets the state and hands
 * the text to layout, where walk decodes it, findGlyph looks up the records and emitLine places
 * finished lines. From there glyphs pass through flushPlaced, emitChar and queueQuad, and flush
 * turns the queue into triangles. Measuring follows the same path with _measuring set, so that
 * queueQuad widens a bounding box instead of queueing. The steps share their working state through
 * members, so one instance can serve one print or measurement at a time.
 */
#include "Xellib/Source/Font/FontUTF8.h"

#include "Xellib/Source/Font/FontBinary.h"
#include "Xellib/Source/Graphic/DataTexture.h"
#include "Xellib/Source/Graphic/Render2D.h"
#include "Xellib/Source/Graphic/ShaderCode.h"
#include "Xellib/Source/System/LittleEndian.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace Xellib::FontBackward {

namespace {

constexpr std::uint32_t kRecordBytes = 56;
constexpr std::int32_t kTriangleList = 4;
constexpr std::uint32_t kWaveDash = 0xE3809C;

std::uint32_t byteLength(std::int32_t characterClass) {
    // Dropping the low bit folds the line feed's class 33 into 32, so both give one byte. Class 0
    // gives zero, which findGlyph and walk raise to 1.
    switch (characterClass & ~1) {
    case 32:
        return 1;
    case 16:
        return 2;
    case 64:
        return 3;
    default:
        return 0;
    }
}

} // namespace

CFontUTF8::CFontUTF8() {
    for (QuadRecord& quad : _queue) {
        quad.page = -1;
    }
    _text.fill(0);
    setDefaultTextDrawParams(_record);
}

CFontUTF8::~CFontUTF8() {
    releaseBlock();
    _queued = 0;
    _text.fill(0);
}

// The image is borrowed: _head and _ranges point into it, so it must outlive its use here. Both
// are cleared first, so a refused table leaves no table rather than the previous one.
bool CFontUTF8::setGlyphTable(const std::uint8_t* image, std::uint32_t size) {
    _head = nullptr;
    _ranges = nullptr;
    if (image == nullptr || Font::CompatibleFontBinary::check(image, size) != nullptr) {
        return false;
    }
    const std::uint32_t ranges = loadU32(image);
    const std::uint32_t glyphs = loadU32(image + 12);
    for (std::uint32_t i = 0; i < ranges; ++i) {
        const std::uint8_t* range = image + 16 + 16 * i;
        // Summed in 64 bits because two 32-bit values can wrap: first 0xFFFFFFFF with count 2
        // would come out as 1 and pass. findGlyph indexes the records by these numbers without a
        // further check.
        const std::uint64_t end = std::uint64_t{loadU32(range + 8)} + loadU32(range + 12);
        if (loadU32(range) > loadU32(range + 4) || end > glyphs) {
            return false;
        }
    }
    _head = image;
    _ranges = image + 16;
    return true;
}

// Sorts a lead byte into the classes byteLength understands. Continuation bytes 0x80 to 0xBF and
// bytes from 0xF0 up give 0 and are walked as single bytes, so a four-byte sequence counts as four
// characters.
std::int32_t CFontUTF8::classify(std::uint8_t first) {
    if (first == '\n') {
        return 33;
    }
    if (first >= 0x01 && first <= 0x7F) {
        return 32;
    }
    if (first >= 0xC0 && first <= 0xDF) {
        return 16;
    }
    if (first >= 0xE0 && first <= 0xEF) {
        return 64;
    }
    return 0;
}

// Stops at the terminator, so a sequence cut off at the end of the text does not carry the cursor
// past it. For class 0 the cursor comes back unmoved; callers then step one byte themselves, or
// their loops would not end.
const char* CFontUTF8::advance(std::uint8_t first, const char* cursor) {
    const std::uint32_t length = byteLength(classify(first));
    for (std::uint32_t i = 0; i < length && *cursor != 0; ++i) {
        ++cursor;
    }
    return cursor;
}

FontGlyph CFontUTF8::findGlyph(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, bool* substituted,
                               char* cursor) const {
    const std::uint32_t length = std::max<std::uint32_t>(1, byteLength(classify(b1)));
    // The first byte is the most significant: C3 A9 becomes 0xC3A9. A byte of class 0 stands alone
    // as a one-byte code.
    const std::uint32_t code = length == 1 ? b1 : (length == 2 ? (b1 << 8 | b2) : (b1 << 16 | b2 << 8 | b3));
    FontGlyph glyph;
    const float size = _head != nullptr ? static_cast<float>(loadI32(_head + 4)) : _defaultSize;
    // A tab needs no table: it advances by half the size, and flag 1 makes emitChar draw nothing
    // for it.
    if (code == '\t') {
        glyph.page = 0;
        glyph.flags = 1 | 4;
        glyph.width = size / 2.0f;
        if (cursor != nullptr) {
            cursor[0] = '\t';
        }
        return glyph;
    }
    if (_head == nullptr) {
        return glyph;
    }
    // A range holds its lowest and highest code, its first record and its record count. Records
    // inside a matching range are compared one by one, so their order does not matter; overlapping
    // ranges are tried in file order.
    const auto lookUp = [&](std::uint32_t wanted) -> const std::uint8_t* {
        const std::uint32_t ranges = loadU32(_head);
        const std::uint8_t* records = _ranges + 16 * ranges;
        for (std::uint32_t i = 0; i < ranges; ++i) {
            const std::uint8_t* range = _ranges + 16 * i;
            if (wanted < loadU32(range) || wanted > loadU32(range + 4)) {
                continue;
            }
            const std::uint32_t first = loadU32(range + 8);
            const std::uint32_t count = loadU32(range + 12);
            for (std::uint32_t r = first; r < first + count; ++r) {
                if (loadU32(records + kRecordBytes * r + 4) == wanted) {
                    return records + kRecordBytes * r;
                }
            }
        }
        return nullptr;
    };
    // The wave dash skips its own record and is drawn with the one for '*', without being reported
    // as a substitution.
    const std::uint8_t* record = code == kWaveDash ? nullptr : lookUp(code);
    const bool missing = record == nullptr;
    if (missing) {
        record = lookUp('*');
        if (code != kWaveDash) {
            if (substituted != nullptr) {
                *substituted = true;
            }
            // The replacement fills the slot of the original character, because walk moves _write
            // by that length: a three-byte character becomes '*' and two zero bytes.
            if (cursor != nullptr) {
                cursor[0] = '*';
                std::fill(cursor + 1, cursor + length, '\0');
            }
        }
    } else if (cursor != nullptr) {
        const std::uint8_t bytes[3] = {b1, b2, b3};
        std::memcpy(cursor, bytes, length);
    }
    if (record == nullptr) {
        return glyph;
    }
    glyph.page = loadU16(record);
    glyph.left = loadF32(record + 28);
    glyph.right = loadF32(record + 32);
    glyph.top = loadF32(record + 36);
    glyph.bottom = loadF32(record + 40);
    glyph.width = loadF32(record + 20) * scaleX();
    glyph.height = loadF32(record + 24) * scaleY();
    // Flags 4, 8 and 16 record a length of one, two or three bytes; flag 2 later selects the
    // thinner outline in emitChar.
    glyph.flags = (length == 1 ? 4u : length == 2 ? 8u : 16u) | (record[10] != 0 ? 2u : 0u);
    glyph.bearing[0] = loadF32(record + 12);
    glyph.bearing[1] = loadF32(record + 16);
    glyph.spacing[0] = loadF32(record + 44);
    glyph.spacing[1] = loadF32(record + 48);
    return glyph;
}

FontGlyph CFontUTF8::findGlyphAt(const char* text) const {
    // A following byte is read only when the one before it is not the terminator, so short text is
    // not overrun.
    const auto b1 = static_cast<std::uint8_t>(text[0]);
    const auto b2 = b1 != 0 ? static_cast<std::uint8_t>(text[1]) : std::uint8_t{0};
    const auto b3 = b2 != 0 ? static_cast<std::uint8_t>(text[2]) : std::uint8_t{0};
    return findGlyph(b1, b2, b3, nullptr, nullptr);
}

float CFontUTF8::measureChar(const char* text) const {
    return text != nullptr && *text != 0 ? findGlyphAt(text).width : 0.0f;
}

void CFontUTF8::measureString(const char* text, float out[2]) const {
    out[0] = out[1] = 0.0f;
    std::int32_t count = 0;
    for (const char* at = text; at != nullptr && *at != 0 && count < kMaxCharacters; ++count) {
        const FontGlyph glyph = findGlyphAt(at);
        out[0] += glyph.width;
        out[1] += glyph.height;
        const char* next = advance(static_cast<std::uint8_t>(*at), at);
        at = next == at ? at + 1 : next;
    }
}

float CFontUTF8::leftBearing(std::size_t index, const PlacedGlyph* glyphs,
                             const FontDrawParam& record) const {
    return glyphs[index].glyph.bearing[0] * record.values[Record::kGlyphScale];
}

float CFontUTF8::advanceWidth(std::size_t index, const PlacedGlyph* glyphs,
                              const FontDrawParam& record) const {
    return glyphs[index].glyph.width * record.values[Record::kGlyphScale];
}

// Hands the characters to visit in turn and also stores the rewritten text at _write. A caller
// that walks the same text twice therefore has to put _write back in between.
template <class Visit> void CFontUTF8::walk(const char* text, const FontDrawParam& record, Visit visit) {
    const std::int32_t skip = record.options[Record::kSkip];
    const std::int32_t maximum = record.options[Record::kMaximum];
    std::int32_t index = 0;
    std::int32_t shown = 0;
    for (const char* at = text; *at != 0 && index < kMaxCharacters; ++index) {
        const auto b1 = static_cast<std::uint8_t>(*at);
        const auto b2 = static_cast<std::uint8_t>(at[0] != 0 ? at[1] : 0);
        const auto b3 = static_cast<std::uint8_t>(b2 != 0 ? at[2] : 0);
        const std::uint32_t length = std::max<std::uint32_t>(1, byteLength(classify(b1)));
        const char* next = advance(b1, at);
        next = next == at ? at + 1 : next;
        // The skip option is the one-based number of the first character shown: 3 passes over
        // indexes 0 and 1. Passed characters still count towards kMaxCharacters, but not towards
        // the maximum.
        if (skip > 0 && index < skip - 1) {
            at = next;
            continue;
        }
        // The rewritten text never runs past its buffer, whatever the text's length.
        char* cursor = _write + length < _text.size() ? _text.data() + _write : nullptr;
        bool substituted = false;
        const FontGlyph glyph = findGlyph(b1, b2, b3, &substituted, cursor);
        // Moves on when there was room for the character; the strict comparison above keeps at
        // least one zero byte at the end of the buffer.
        if (cursor != nullptr) {
            _write += length;
        }
        _substituted |= substituted ? 1 : 0;
        visit(Walked{at, glyph, b1 == '\n'});
        at = next;
        // Line feeds count as shown characters; a maximum of 0 or less means no limit.
        if (maximum > 0 && ++shown >= maximum) {
            break;
        }
    }
}

std::int32_t CFontUTF8::countWrappedLines(const char* text, const FontDrawParam& record, float boxWidth) {
    if (text == nullptr) {
        return 0;
    }
    std::int32_t lines = 1;
    std::int32_t inLine = 0;
    float width = 0.0f;
    const float spacing = record.offsets[Record::kCharSpacing];
    // layout walks the text again after this count, and restoring the position makes it write the
    // same bytes at the same place.
    const std::size_t savedWrite = _write;
    walk(text, record, [&](const Walked& c) {
        if (c.lineFeed) {
            ++lines;
            inLine = 0;
            width = 0.0f;
            return;
        }
        // The distance emitLine moves the pen: width 20, bearing 2, scale 1 and spacing 1 give 19.
        // In a box of 40 two such characters take 38, and the third would reach 57, so it starts a
        // new line. layout repeats this test, and the two must agree or the block height will not
        // match the wrapped lines.
        const float w = c.glyph.width * record.values[Record::kGlyphScale] + spacing -
                        c.glyph.bearing[0] * record.values[Record::kGlyphScale];
        if (inLine == kMaxLineGlyphs || (boxWidth > 0.0001f && inLine > 0 && width + w > boxWidth)) {
            ++lines;
            inLine = 0;
            width = 0.0f;
        }
        width += w;
        ++inLine;
    });
    _write = savedWrite;
    return lines;
}

void CFontUTF8::print(const char* text, const FontDrawParam& record) {
    for (QuadRecord& quad : _queue) {
        quad.page = -1;
    }
    _queued = 0;
    _text.fill(0);
    _write = 0;
    _substituted = 0;
    if (text == nullptr) {
        return;
    }
    _record = record;
    // A negative character spacing is raised to zero in the stored copy, which the layout reads
    // instead of the caller's record.
    _record.offsets[Record::kCharSpacing] = std::max(0.0f, record.offsets[Record::kCharSpacing]);
    _vertical = record.switches[Record::kVertical];
    _alignH = record.modes[Record::kAlignH];
    _alignV = record.modes[Record::kAlignV];
    if (record.options[Record::kBoxLayout] != 0) {
        layoutInBox(text, _record);
    } else if (_vertical != 0) {
        layoutVertical(text, _record);
    } else {
        layoutLines(text, _record);
    }
}

void CFontUTF8::layoutLines(const char* text, const FontDrawParam& record) {
    layout(text, record, false, false);
}

void CFontUTF8::layoutVertical(const char* text, const FontDrawParam& record) {
    layout(text, record, true, false);
}

void CFontUTF8::layoutInBox(const char* text, const FontDrawParam& record) {
    layout(text, record, _vertical != 0, true);
}

void CFontUTF8::layout(const char* text, const FontDrawParam& record, bool vertical, bool inBox) {
    const float size = _head != nullptr ? static_cast<float>(loadI32(_head + 4)) : _defaultSize;
    const float* box = record.unsetValues;
    const float boxHeight = box[Record::kBoxBottom] - box[Record::kBoxTop];
    float boxWidth = box[Record::kBoxRight] - box[Record::kBoxLeft];
    const bool hasBox = boxWidth > 0.0001f && boxHeight > 0.0001f;
    if (hasBox) {
        boxWidth = std::max(boxWidth, size);
    }
    const float glyphScale = record.values[Record::kGlyphScale];
    const float spacing = record.offsets[Record::kCharSpacing];
    const float lineSpacing = record.offsets[Record::kLineSpacing];
    const float lineHeight = size * record.values[Record::kLineFactor] * scaleY();
    const std::int32_t lines = countWrappedLines(text, record, hasBox && !vertical ? boxWidth : 0.0f);
    // Three lines of size 32 with line factor 1, vertical scale 1 and line spacing 4 make 96 + 8 =
    // 104, so centred text starts 52 above the anchor. Spacing lies between lines, hence lines -
    // 1.
    const float blockHeight =
        scaleY() * static_cast<float>(lines) * size * record.values[Record::kLineFactor] +
        static_cast<float>(lines - 1) * lineSpacing;
    float x = record.values[Record::kX];
    float y = record.values[Record::kY];
    if (inBox && hasBox) {
        x = _alignH == 1 ? box[Record::kBoxRight]
                         : (_alignH == 2 ? (box[Record::kBoxLeft] + box[Record::kBoxRight]) / 2.0f
                                         : box[Record::kBoxLeft]);
        y = _alignV == 1 ? box[Record::kBoxBottom]
                         : (_alignV == 2 ? (box[Record::kBoxTop] + box[Record::kBoxBottom]) / 2.0f
                                         : box[Record::kBoxTop]);
    }
    y -= _alignV == 1 ? blockHeight : (_alignV == 2 ? blockHeight / 2.0f : 0.0f);
    const float top = y;
    std::size_t count = 0;
    float width = 0.0f;
    const auto finishLine = [&] {
        PlacedGlyph line[kMaxLineGlyphs];
        for (std::size_t i = 0; i < count; ++i) {
            line[i].glyph = _line[i];
        }
        const float shift = _alignH == 1 ? -width : (_alignH == 2 ? -width / 2.0f : 0.0f);
        emitLine(line, count, 0, vertical ? x : x + shift, y, record);
        // Columns run from right to left, and a new one starts again at the top.
        if (vertical) {
            x -= lineHeight + lineSpacing;
            y = top;
        } else {
            y += lineHeight + lineSpacing;
        }
        count = 0;
        width = 0.0f;
    };
    walk(text, record, [&](const Walked& c) {
        // An empty line goes through finishLine too, which moves the pen, so blank lines keep
        // their height.
        if (c.lineFeed) {
            finishLine();
            return;
        }
        const float w = c.glyph.width * glyphScale + spacing - c.glyph.bearing[0] * glyphScale;
        // A line's first character does not wrap, so one wider than the box stands alone on its
        // line.
        const bool crosses = hasBox && !vertical && count > 0 && width + w > boxWidth;
        if (count == static_cast<std::size_t>(kMaxLineGlyphs) || crosses) {
            finishLine();
        }
        _line[count++] = c.glyph;
        width += w;
    });
    if (count > 0) {
        finishLine();
    }
    // emitLine can leave glyphs waiting in _placed, and they have to reach the quad queue before
    // it is flushed. While measuring, the queue stays empty and nothing is drawn.
    flushPlaced(record);
    if (!_measuring) {
        flush();
    }
}

void CFontUTF8::emitLine(const PlacedGlyph* glyphs, std::size_t count, std::size_t first, float offsetX,
                         float y, const FontDrawParam& record) {
    float x = offsetX;
    const float spacing = record.offsets[Record::kCharSpacing];
    for (std::size_t i = first; i < count; ++i) {
        if (_placedCount == kPlacedSize) {
            flushPlaced(record);
        }
        // With x 100, bearing 2, width 20, scale 1 and spacing 1 the glyph lands at 98 and the pen
        // moves to 119.
        const float bearing = leftBearing(i, glyphs, record);
        PlacedGlyph& placed = _placed[_placedCount++];
        placed.glyph = glyphs[i].glyph;
        placed.x = x - bearing;
        placed.y = y;
        if (_vertical != 0) {
            y += glyphs[i].glyph.height * record.values[Record::kGlyphScale];
        } else {
            x += advanceWidth(i, glyphs, record) - bearing + spacing;
        }
    }
}

void CFontUTF8::flushPlaced(const FontDrawParam& record) {
    for (std::size_t i = 0; i < _placedCount; ++i) {
        const float position[2] = {_placed[i].x, _placed[i].y};
        emitChar(_placed[i], position, record);
    }
    _placedCount = 0;
}

void CFontUTF8::emitChar(const PlacedGlyph& placed, const float position[2], const FontDrawParam& record) {
    const FontGlyph& glyph = placed.glyph;
    // Tabs and glyphs with a negative page stop here, so they add nothing to the measured bounds
    // either.
    if (glyph.page < 0 || (glyph.flags & 1u) != 0) {
        return;
    }
    const float scale = record.values[Record::kGlyphScale];
    const float size[2] = {glyph.width * scale, glyph.height * scale};
    const float texture[4] = {glyph.left, glyph.right, glyph.top, glyph.bottom};
    if (record.switches[Record::kOutline] != 0) {
        const float factor = (glyph.flags & 2u) != 0 ? 0.55f : 1.35f;
        const float ax = factor * scaleX();
        const float ay = factor * scaleY();
        const float dx = 0.77f * ax;
        const float dy = 0.77f * ay;
        // Eight shifted copies make the outline; the diagonal ones move 0.77 of the straight
        // distance along both axes, so 1.35 becomes about 1.04. They are queued before the body so
        // that it is drawn over them.
        const float offsets[8][2] = {{-ax, 0},   {ax, 0},   {0, -ay},  {0, ay},
                                     {-dx, -dy}, {dx, -dy}, {-dx, dy}, {dx, dy}};
        for (const auto& offset : offsets) {
            const float moved[2] = {position[0] + offset[0], position[1] + offset[1]};
            queueQuad(glyph.page, moved, size, texture, record.colors[Record::kOutlineColor], true);
        }
    }
    queueQuad(glyph.page, position, size, texture, record.colors[Record::kTextColor], false);
}

void CFontUTF8::queueQuad(std::int32_t page, const float position[2], const float size[2],
                          const float texture[4], const float color[4], bool outline) {
    if (_measuring) {
        _bounds[0] = std::min(_bounds[0], position[0]);
        _bounds[1] = std::min(_bounds[1], position[1]);
        _bounds[2] = std::max(_bounds[2], position[0] + size[0]);
        _bounds[3] = std::max(_bounds[3], position[1] + size[1]);
        return;
    }
    if (_queued == kQueueSize) {
        flush();
    }
    QuadRecord& quad = _queue[_queued++];
    quad.page = page;
    // Maps 1920 by 1080 coordinates with y down to the range -1 to 1 with y up: x 480 becomes -0.5
    // and y 270 becomes 0.5.
    quad.left = 2.0f * position[0] / 1920.0f - 1.0f;
    quad.right = 2.0f * (position[0] + size[0]) / 1920.0f - 1.0f;
    quad.top = -(2.0f * position[1] / 1080.0f - 1.0f);
    quad.bottom = -(2.0f * (position[1] + size[1]) / 1080.0f - 1.0f);
    quad.depth = _record.values[Record::kDepth];
    quad.u0 = texture[0];
    quad.u1 = texture[1];
    quad.v0 = texture[2];
    quad.v1 = texture[3];
    std::copy(color, color + 4, quad.color);
    quad.outline = outline ? 1 : 0;
}

void CFontUTF8::pushVertex(float x, float y, float u, float v, const float color[4]) {
    const float vertex[9] = {x, y, 0.0f, color[0], color[1], color[2], color[3], u, v};
    _vertices.insert(_vertices.end(), vertex, vertex + 9);
}

void CFontUTF8::flush() {
    // Room for a full queue at six vertices of nine floats a quad, so staging does not reallocate.
    // The capacity is zero on the first flush and after releaseBlock.
    if (_vertices.capacity() == 0) {
        _vertices.reserve(kQueueSize * 6 * 9);
    }
    std::int32_t page = -1;
    _vertices.clear();
    for (std::size_t i = 0; i < _queued; ++i) {
        const QuadRecord& q = _queue[i];
        // Draws a run whenever the page changes instead of sorting by page, which keeps the
        // overlap order: pages 0, 0, 1, 0 give three draws of 12, 6 and 6 vertices.
        if (q.page != page && !_vertices.empty()) {
            drawStaged(page, _vertices.size() / 9);
            _vertices.clear();
        }
        page = q.page;
        pushVertex(q.left, q.top, q.u0, q.v0, q.color);
        pushVertex(q.left, q.bottom, q.u0, q.v1, q.color);
        pushVertex(q.right, q.top, q.u1, q.v0, q.color);
        pushVertex(q.right, q.top, q.u1, q.v0, q.color);
        pushVertex(q.left, q.bottom, q.u0, q.v1, q.color);
        pushVertex(q.right, q.bottom, q.u1, q.v1, q.color);
    }
    if (!_vertices.empty()) {
        drawStaged(page, _vertices.size() / 9);
        _vertices.clear();
    }
    for (std::size_t i = 0; i < _queued; ++i) {
        _queue[i].page = -1;
    }
    _queued = 0;
}

void CFontUTF8::drawStaged(std::int32_t page, std::size_t vertices) {
    Render2D::getInstance()->setTexture(_pack.get(), page);
    drawVertices(_vertices.data(), static_cast<std::int32_t>(vertices));
}

void CFontUTF8::drawVertices(const float* vertices, std::int32_t count) {
    Render2D::getInstance()->draw(vertices, count, 2, kTriangleList, shaderCode("2D00"));
}

void CFontUTF8::releaseBlock() {
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    std::vector<float>().swap(_vertices);
}

void CFontUTF8::measureBounds(const char* text, const FontDrawParam& record, float bounds[4]) {
    _measuring = true;
    // The limits start inverted so that the first quad sets all four. If none arrives they stay
    // inverted, and the test after print turns that into zeros.
    _bounds[0] = _bounds[1] = FLT_MAX;
    _bounds[2] = _bounds[3] = -FLT_MAX;
    const std::size_t savedWrite = _write;
    print(text, record);
    _write = savedWrite;
    _measuring = false;
    if (_bounds[0] > _bounds[2]) {
        std::fill(_bounds, _bounds + 4, 0.0f);
    }
    std::copy(_bounds, _bounds + 4, bounds);
}

void CFontUTF8::measure(const char* text, const FontDrawParam& record, float out[2]) {
    float bounds[4];
    measureBounds(text, record, bounds);
    out[0] = bounds[2] - bounds[0];
    out[1] = bounds[3] - bounds[1];
}

} // namespace Xellib::FontBackward
