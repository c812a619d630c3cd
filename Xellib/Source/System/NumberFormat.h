#pragma once

#include <ostream>
#include <string_view>

// How one number is written: parsed from texts such as "0x08" or "8.3".
struct FormatSpec {
    int base = 10;
    char fill = ' ';
    int width = -1;
    int precision = -1;
};

FormatSpec parseFormatSpec(std::string_view text);

// Sets base, fill and width (next output only) and fixed precision on the stream.
std::ostream& operator<<(std::ostream& stream, const FormatSpec& spec);
