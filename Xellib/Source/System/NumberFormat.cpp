#include "Xellib/Source/System/NumberFormat.h"

#include <cstdint>
#include <ios>

namespace {

// Digits are taken by their code offset without a check, as the stored format texts expect; any
// text is accepted, so an over-long number wraps like 32-bit arithmetic instead of overflowing.
int readNumber(std::string_view text, std::size_t& pos, bool stopAtDot) {
    std::uint32_t value = 0;
    while (pos < text.size() && !(stopAtDot && text[pos] == '.')) {
        value = value * 10u + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    return static_cast<int>(value);
}

} // namespace

FormatSpec parseFormatSpec(std::string_view text) {
    FormatSpec spec;
    std::size_t pos = 0;
    if (text.starts_with("0x")) {
        spec.base = 16;
        pos = 2;
    } else if (text.starts_with("0o")) {
        spec.base = 8;
        pos = 2;
    }
    if (pos < text.size() && text[pos] == '0') {
        spec.fill = '0';
        ++pos;
    }
    if (pos < text.size() && text[pos] != '.') {
        spec.width = readNumber(text, pos, true);
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
    }
    if (pos < text.size() && text[pos] != '.') {
        spec.precision = readNumber(text, pos, false);
    }
    return spec;
}

std::ostream& operator<<(std::ostream& stream, const FormatSpec& spec) {
    switch (spec.base) {
    case 16:
        stream << std::hex;
        break;
    case 8:
        stream << std::oct;
        break;
    default:
        stream << std::dec;
        break;
    }
    if (spec.width > 0) {
        stream.fill(spec.fill);
        stream.width(spec.width);
    }
    if (spec.precision >= 0) {
        stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
        stream.precision(spec.precision);
    }
    return stream;
}
