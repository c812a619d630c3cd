#pragma once

#include <cstdint>

namespace Xellib {

// Reads the unsigned decimal at p (digits, optionally a "." and more digits) when it has at most 15
// significant digits and 22 decimals and is not followed by a digit, ".", an exponent or a hex mark:
// the quotient of two exact doubles, rounded exactly as the C runtime's conversion rounds. Answers the
// end of the number, or null when the text is not such a number (the caller converts it the slow way).
// Threads: any.
inline const char* readPlainDecimal(const char* p, const char* end, double& magnitude) noexcept {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto isDigit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };
    std::uint64_t mantissa = 0;
    int significant = 0;
    int decimals = 0;
    int digits = 0;
    for (; isDigit(p); ++p, ++digits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        significant += (mantissa != 0) ? 1 : 0;
        if (significant > 15) {
            return nullptr;
        }
    }
    if (p < end && *p == '.') {
        for (++p; isDigit(p); ++p, ++digits, ++decimals) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            significant += (mantissa != 0) ? 1 : 0;
            if (significant > 15) {
                return nullptr;
            }
        }
    }
    if (digits == 0 || decimals > 22) {
        return nullptr;
    }
    if (p < end && (*p == '.' || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')) {
        return nullptr;
    }
    magnitude = static_cast<double>(mantissa) / kPowers[decimals];
    return p;
}

} // namespace Xellib
