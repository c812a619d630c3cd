/*
 * Turns the inline tags of a text into effects on the running pass. A TagStream reads words,
 * numbers and raw arguments from the characters after a "<", and parseTag looks the name up in a
 * RoleTable and calls open or close on the role it finds. Roles act through shared state: colours
 * and scale go into the DrawContext, pictures move the pen, and ruby keeps its reading and start
 * point from open until close. Closing a colour or scale tag restores the defaults, not the values
 * of an enclosing tag. parseTag returns no cursor, so its caller must find the tag's end itself.
 */
#include "Xellib/Source/Font/TagRole.h"

#include "Xellib/Source/Font/DrawContext.h"
#include "Xellib/Source/Font/FontSet.h"
#include "Xellib/Source/Font/GlyphBatch.h"
#include "Xellib/Source/System/HashName.h"

#include <charconv>
#include <cstring>

namespace Xellib::Font {

namespace {

constexpr std::size_t kNameBytes = 32;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Steps over the tag argument character by character, handing each kept character's bytes to keep.
template <class Keep> const char* walkArgument(const char* at, Keep keep) {
    static const RenderModule::Utf8Calc kUtf8;
    while (*at == ' ') {
        ++at;
    }
    // Starts at 1 because the tag's own "<" was consumed before the stream began.
    int depth = 1;
    while (*at != 0) {
        const std::uint32_t count = kUtf8.getByteCount(at);
        if (*at == '<') {
            ++depth;
        } else if (*at == '>' && --depth == 0) {
            return at + 1;
        }
        // Inner brackets are kept and only the closing ">" is dropped: "a<b>c>d" hands over
        // "a<b>c" and returns the position of "d". An unclosed tag runs to the terminator.
        keep(at, count);
        at += count;
    }
    return at;
}

} // namespace

void TagStream::skipSpace() {
    while (isSpace(*_at)) {
        ++_at;
    }
}

bool TagStream::readWord(char* out, std::size_t capacity) {
    skipSpace();
    std::size_t length = 0;
    while (*_at != 0 && !isSpace(*_at)) {
        // A word that is too long is cut in out but still consumed whole, so the next read starts
        // after it.
        if (length + 1 < capacity) {
            out[length++] = *_at;
        }
        ++_at;
    }
    out[length] = 0;
    return length > 0;
}

bool TagStream::readHex(std::uint32_t& value) {
    skipSpace();
    if (hexDigit(*_at) < 0) {
        return false;
    }
    std::uint32_t result = 0; // wrapping keeps the low 24 bits right
    // Stops on the first character that is not a hex digit and leaves the stream there, so
    // "ff8000>" reads 0xff8000 and stays at ">".
    for (int digit = hexDigit(*_at); digit >= 0; digit = hexDigit(*++_at)) {
        result = result * 16u + static_cast<std::uint32_t>(digit);
    }
    value = result;
    return true;
}

// Scans with a local cursor and commits it to _at only on success, so a failed read consumes just
// the whitespace and leaves value alone. That is what lets callers preset a default. "50%" yields
// 0.5.
bool TagStream::readDecimal(float& value) {
    skipSpace();
    const char* begin = _at;
    const char* at = _at;
    if (*at == '+' || *at == '-') {
        ++at;
    }
    bool digits = false;
    while (isDigit(*at)) {
        ++at;
        digits = true;
    }
    if (*at == '.') {
        ++at;
        while (isDigit(*at)) {
            ++at;
            digits = true;
        }
    }
    if (!digits) {
        return false;
    }
    // An exponent counts only when a digit follows it, so "2em" reads 2 and leaves "em" in the
    // stream.
    if ((*at == 'e' || *at == 'E') &&
        (isDigit(at[1]) || ((at[1] == '+' || at[1] == '-') && isDigit(at[2])))) {
        at += 2;
        while (isDigit(*at)) {
            ++at;
        }
    }
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here.
    const char* from = *begin == '+' ? begin + 1 : begin;
    float result = 0.0f;
    std::from_chars(from, at, result);
    if (*at == '%') {
        result /= 100.0f;
        ++at;
    }
    _at = at;
    value = result;
    return true;
}

// The stream moves past the closing ">" even when out was too small for the whole argument. The
// capacity must be at least 1, because the terminator is written in any case.
std::size_t TagStream::readArgument(char* out, std::size_t capacity) {
    std::size_t length = 0;
    _at = walkArgument(_at, [&](const char* bytes, std::uint32_t count) {
        for (std::uint32_t i = 0; i < count && length + 1 < capacity; ++i) {
            out[length++] = bytes[i];
        }
    });
    out[length] = 0;
    return length;
}

void TagStream::readArgument(std::string& out) {
    // Appends without clearing, so the caller empties out first, as RubyRole::open does.
    _at = walkArgument(_at, [&](const char* bytes, std::uint32_t count) { out.append(bytes, count); });
}

namespace Style {

void ColorRole::open(TagStream& arguments) {
    std::uint32_t first = 0;
    arguments.readHex(first);
    const auto channel = [](std::uint32_t rgb, int shift) {
        return static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f;
    };
    // The first colour fills both ends, so a tag with one number gives a flat colour. A second
    // number then replaces only the bottom: "ff0000 0000ff" runs from red to blue.
    for (float* corner : {_context->overrideTop, _context->overrideBottom}) {
        corner[0] = channel(first, 16);
        corner[1] = channel(first, 8);
        corner[2] = channel(first, 0);
        // A fourth component of 0 or more marks the override as set; RubyRole::close tests it that
        // way, and ColorRole::close writes -1 to unset it.
        corner[3] = 1.0f;
    }
    std::uint32_t second = 0;
    if (arguments.readHex(second)) {
        _context->overrideBottom[0] = channel(second, 16);
        _context->overrideBottom[1] = channel(second, 8);
        _context->overrideBottom[2] = channel(second, 0);
    }
}

void ColorRole::close() {
    for (int i = 0; i < 4; ++i) {
        _context->overrideTop[i] = -1.0f;
        _context->overrideBottom[i] = -1.0f;
    }
}

void ScaleRole::open(TagStream& arguments) {
    float x = 0.0f;
    arguments.readDecimal(x);
    // A failed read leaves y as it was, so "1.5" scales both axes by 1.5 while "50% 2" gives 0.5
    // and 2.
    float y = x;
    arguments.readDecimal(y);
    _context->glyphScale[0] = x;
    _context->glyphScale[1] = y;
}

void ScaleRole::close() {
    _context->glyphScale[0] = 1.0f;
    _context->glyphScale[1] = 1.0f;
}

void RubyRole::open(TagStream& arguments) {
    _reading.clear();
    _reading.reserve(64);
    arguments.readArgument(_reading);
    // Taken before the text between the tags moves the pen; close pairs it with the end position
    // to centre the reading.
    _start = _state->quads.toScreen(_state->pen.position(), _state->param);
}

void RubyRole::close() {
    // Also covers a closing tag that had no opening one, or a second closing tag, since the
    // reading is cleared after each use.
    if (_reading.empty()) {
        return;
    }
    DrawState& s = *_state;
    s.batch.flush(glyphShaderCode(s.set.isDistanceField()));
    // A copy, so the reading's colours, alignment, position and scale don't leak into the outer
    // draw.
    DrawParam reading = s.param;
    const RenderModule::Point end = s.quads.toScreen(s.pen.position(), s.param);
    const float* top = s.context.overrideTop[3] >= 0.0f ? s.context.overrideTop : s.param.topColor;
    const float* bottom =
        s.context.overrideBottom[3] >= 0.0f ? s.context.overrideBottom : s.param.bottomColor;
    for (int i = 0; i < 3; ++i) {
        reading.topColor[i] = top[i];
        reading.bottomColor[i] = bottom[i];
    }
    // Alpha comes from the parameters even when a colour tag is open, which is why the loop above
    // stops at three components.
    reading.topColor[3] = s.param.alpha * s.param.topColor[3];
    reading.bottomColor[3] = s.param.alpha * s.param.bottomColor[3];
    reading.alignH = 1;
    reading.alignV = 1;
    // Halfway along the annotated text: a start of 100 and an end of 180 give 140. With a base
    // size of 20 and a scale of 1, the line below subtracts 4 from y.
    reading.position[0] = _start.x + (end.x - _start.x) / 2.0f;
    reading.position[1] = end.y - static_cast<float>(s.set.getBaseSize()) * s.param.scale[1] * 0.2f;
    reading.scale[0] = s.param.scale[0] / 2.0f;
    reading.scale[1] = s.param.scale[1] / 2.0f;
    // The nested draw gets its own context, because the outer one may still hold an open tag's
    // scale or colours.
    DrawContext context;
    context.drawText(_reading.c_str(), -1, reading);
    _reading.clear();
}

void PictReplaceRole::open(TagStream& arguments) {
    char name[kNameCapacity];
    arguments.readArgument(name, sizeof name);
    DrawState& s = *_state;
    const PictureInfo* picture = s.set.findPicture(hashName(name));
    if (picture == nullptr || s.set.pictureTexture() == nullptr) {
        return;
    }
    const GlyphInfo glyph = pictureGlyph(s.set, picture);
    // advance returns the rectangle at the old pen position and then moves the pen, so it must run
    // exactly once per picture.
    const RenderModule::Rect rect = s.pen.advance(s.set, glyph);
    emitPicture(s, glyph, rect, picture->texture);
}

void CalcPictReplaceRole::open(TagStream&) {
    // The name is not read, because pictureGlyph sets the offsets and advance from the font set
    // even for a null picture.
    _pen->advance(*_set, pictureGlyph(*_set, nullptr));
}

DrawingRoles::DrawingRoles(DrawState& state)
    : color(state.context), scale(state.context), ruby(state), picture(state) {
    // The table keeps pointers to the member roles, so a copied DrawingRoles would still refer to
    // the roles of its source.
    table.add("color", color);
    table.add("scale", scale);
    table.add("ruby", ruby);
    table.add("rep", picture);
}

void RoleTable::add(const char* name, TagRole& role) {
    // Entries beyond kCapacity are dropped silently, and DrawingRoles already fills all four, so
    // another tag needs a larger capacity.
    if (_count < kCapacity) {
        _entries[_count++] = {name, &role};
    }
}

TagRole* RoleTable::find(const char* name) const {
    for (std::size_t i = 0; i < _count; ++i) {
        if (std::strcmp(_entries[i].name, name) == 0) {
            return _entries[i].role;
        }
    }
    return nullptr;
}

void parseTag(const RoleTable& table, const char* afterOpen) {
    TagStream stream(afterOpen);
    char name[kNameBytes];
    if (!stream.readWord(name, sizeof name)) {
        return;
    }
    if (name[0] == '/') {
        char closing[kNameBytes];
        // Both "/color" and "/ color" close the tag. The fixed 31-byte copy ends exactly at the
        // end of name and carries its terminator along.
        if (name[1] != 0) {
            std::memmove(closing, name + 1, sizeof closing - 1);
            closing[sizeof closing - 1] = 0;
        } else if (!stream.readWord(closing, sizeof closing)) {
            return;
        }
        // Words end only at whitespace, so the closing ">" and any text after it are still
        // attached: "color>next" becomes "color".
        if (char* end = std::strchr(closing, '>')) {
            *end = 0;
        }
        if (TagRole* role = table.find(closing)) {
            role->close();
        }
        return;
    }
    if (TagRole* role = table.find(name)) {
        role->open(stream);
    }
}

} // namespace Style

} // namespace Xellib::Font
