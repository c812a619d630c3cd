#pragma once

#include <cstdint>

namespace Xellib {

// Four characters naming a shader pair, the first character in the low byte ("2D00" is 0x30304432).
using ShaderCode = std::uint32_t;

constexpr ShaderCode shaderCode(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The registry key of a shader: code x 2^32 + variant.
constexpr std::uint64_t shaderKey(ShaderCode code, std::uint32_t variant) {
    return (std::uint64_t{code} << 32) | variant;
}

} // namespace Xellib
