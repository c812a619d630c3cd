#pragma once
// Tags in game texts expanded before drawing: value tags (numbers and skill names of the running
// game), button tags (glyph texts of the device used last) and remappable button tags (glyphs of the
// controls assigned in the key configuration). Glyphs are category-0 game texts.
// Threads: Update thread only; results that come from the shared 64-byte buffer are valid until the
// next producer or key-configuration glyph call.

#include <cstdint>

inline constexpr int kValueTagBufferSize = 256;
inline constexpr int kButtonTagBufferSize = 2048;

// Each expansion copies its result into the destination only when it fits; the destination is returned.
char* ExpandValueTags(char* destination, const char* source);
char* ExpandButtonTags(char* destination, const char* source);
char* ExpandKeyConfigTags(char* destination, int size, const char* source);

// Glyph of the control assigned to a key-configuration action, or "".
const char* GetPadKeyConfigGlyph(int action);
const char* GetPs4KeyConfigGlyph(int action);
const char* GetKeyboardKeyConfigGlyph(int action);

// Glyph of a pad button code (0..24) or a keyboard scan code, or "".
const char* GetPadGlyph(int code);
const char* GetPs4Glyph(int code);
const char* GetKeyboardGlyph(int code);

// Glyph text name of a code in the three tables, or null without a row.
const char* PadGlyphName(int code);
const char* Ps4GlyphName(int code);
const char* KeyboardGlyphName(int code);
// Rows of the keyboard table.
int KeyboardGlyphCount();

// One argument of FormatText: an integer or a text (null reads as ""), each kept with its kind.
struct FormatArgument {
    enum class Kind : std::uint8_t { Integer, Text };
    FormatArgument(int number) : kind(Kind::Integer), integer(number) {}
    FormatArgument(const char* string) : kind(Kind::Text), text(string != nullptr ? string : "") {}

    Kind kind;
    int integer = 0;
    const char* text = "";
};

// Writes format with the arguments in order: integer conversions (d, i, u, x, X, o with flags, width
// and precision) take an integer argument, "%s" (with flags, width and precision) a text argument, and
// "%%" is a percent sign. A conversion whose argument is missing or of the other kind, and any other
// conversion, is copied as text, so a data text can never read what it was not given. At most
// size - 1 characters.
void FormatText(char* out, int size, const char* format, const FormatArgument* arguments, int count);
// FormatText over integer arguments only.
void FormatIntegers(char* out, int size, const char* format, const int* values, int count);
