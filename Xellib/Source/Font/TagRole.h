#pragma once

#include "Xellib/Source/Font/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Xellib::Font {

class DrawContext;
class FontSet;
struct DrawState;

// The rest of a text after a tag's "<", read as words and numbers.
class TagStream {
public:
    explicit TagStream(const char* at) : _at(at) {}
    // The next whitespace-delimited word into out (cut at capacity - 1 bytes); false when none.
    bool readWord(char* out, std::size_t capacity);
    // A hexadecimal number; false (and nothing read) when no digit follows the whitespace.
    bool readHex(std::uint32_t& value);
    // A decimal number, divided by 100 when "%" follows it; false when none follows the whitespace.
    bool readDecimal(float& value);
    // Up to the ">" that closes the tag (nested "<" ">" counted), without leading spaces and without
    // that ">", stepping over whole characters; into out, cut at capacity - 1 bytes. The length read.
    std::size_t readArgument(char* out, std::size_t capacity);
    // The same into a growable buffer.
    void readArgument(std::string& out);
    const char* at() const { return _at; }

private:
    void skipSpace();
    const char* _at;
};

namespace Style {

// A tag name's behaviour: open reads the arguments, close undoes.
class TagRole {
public:
    virtual ~TagRole() = default;
    virtual void open(TagStream& arguments) = 0;
    virtual void close() = 0;
};

class ColorRole final : public TagRole {
public:
    explicit ColorRole(DrawContext& context) : _context(&context) {}
    void open(TagStream& arguments) override;
    void close() override;

private:
    DrawContext* _context;
};

class ScaleRole final : public TagRole {
public:
    explicit ScaleRole(DrawContext& context) : _context(&context) {}
    void open(TagStream& arguments) override;
    void close() override;

private:
    DrawContext* _context;
};

class RubyRole final : public TagRole {
public:
    explicit RubyRole(DrawState& state) : _state(&state) {}
    void open(TagStream& arguments) override;
    void close() override;

private:
    DrawState* _state;
    std::string _reading;
    RenderModule::Point _start;
};

class PictReplaceRole final : public TagRole {
public:
    static constexpr std::size_t kNameCapacity = 100; // 99 bytes of name and the terminator

    explicit PictReplaceRole(DrawState& state) : _state(&state) {}
    void open(TagStream& arguments) override;
    void close() override {}

private:
    DrawState* _state;
};

// Measuring: a picture moves the pen as if it existed.
class CalcPictReplaceRole final : public TagRole {
public:
    CalcPictReplaceRole(Pen& pen, const FontSet& set) : _pen(&pen), _set(&set) {}
    void open(TagStream& arguments) override;
    void close() override {}

private:
    Pen* _pen;
    const FontSet* _set;
};

// Tag names to roles for one draw or one measuring pass (names compared exactly).
class RoleTable {
public:
    static constexpr std::size_t kCapacity = 4;
    void add(const char* name, TagRole& role);
    TagRole* find(const char* name) const;

private:
    struct Entry {
        const char* name;
        TagRole* role;
    };
    Entry _entries[kCapacity]{};
    std::size_t _count = 0;
};

// The roles a draw's tags reach, in their table: "color", "scale", "ruby" and "rep".
struct DrawingRoles {
    explicit DrawingRoles(DrawState& state);
    ColorRole color;
    ScaleRole scale;
    RubyRole ruby;
    PictReplaceRole picture;
    RoleTable table;
};

// Reads the tag after its "<" and lets its role open or close; unknown names do nothing.
void parseTag(const RoleTable& table, const char* afterOpen);

} // namespace Style

} // namespace Xellib::Font
