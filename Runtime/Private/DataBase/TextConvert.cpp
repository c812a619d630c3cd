#include "Runtime/Private/DataBase/TextConvert.h"

#include "Xellib/Source/System/PlainDecimal.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace XelEngine {

int stringToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the int range: out-of-range texts clamp.
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value <= kLimit) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::numeric_limits<int>::max();
    }
    if (value < std::numeric_limits<int>::min()) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

bool stringToBool(std::string_view text) {
    if (text == "true" || text == "True") {
        return true;
    }
    if (text == "false" || text == "False") {
        return false;
    }
    return stringToInt(text) != 0;
}

float stringToFloat(std::string_view text) {
    // Decimal texts take the fast path; anything else (hex, out of range) goes through atof itself.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    if (i < text.size() && text[i] == '+' && i + 1 < text.size() && text[i + 1] != '-') {
        ++i;
    }
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    if (i < text.size() && text[i] != '+') {
        const bool negative = text[i] == '-';
        if (Xellib::readPlainDecimal(first + (negative ? 1 : 0), last, value) != nullptr) {
            return static_cast<float>(negative ? -value : value);
        }
    }
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::invalid_argument) {
        return 0.0f;
    }
    if (error == std::errc{} && (end == last || (*end != 'x' && *end != 'X'))) {
        return static_cast<float>(value);
    }
    const std::string copy(text);
    return static_cast<float>(std::atof(copy.c_str()));
}

SyntaxVector stringToVector(std::string_view text) {
    SyntaxVector out{0.0f, 0.0f, 0.0f, 1.0f};
    if (text.empty()) {
        return out;
    }
    std::string_view rest = text;
    for (int k = 0; k < 3; ++k) {
        std::size_t sep = rest.find(';');
        if (sep == std::string_view::npos) {
            sep = rest.find(',');
        }
        out[k] = stringToFloat(rest.substr(0, sep));
        if (k < 2 && sep != std::string_view::npos) {
            rest = rest.substr(sep + 1);
        }
    }
    return out;
}

std::string intToString(int value) {
    return std::to_string(value);
}

std::string boolToString(bool value) {
    return value ? "1" : "0";
}

std::string floatToString(float value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%f", static_cast<double>(value));
    big.resize(static_cast<std::size_t>(n));
    return big;
}

std::string vectorToString(const SyntaxVector& value) {
    return floatToString(value[0]) + "," + floatToString(value[1]) + "," + floatToString(value[2]);
}

std::string stripFolderAndExtension(std::string_view path) {
    const std::size_t slash = path.rfind('\\');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

} // namespace XelEngine
