#include "Xellib/Source/System/RandomFloat.h"

#include <random>

namespace {

std::uint32_t nonDeterministicSeed() {
    std::random_device device;
    return static_cast<std::uint32_t>(device());
}

} // namespace

RandomFloatState g_randomFloatState = {123456789u, 362436069u, 521288629u, nonDeterministicSeed()};

std::uint32_t RandomWord() {
    RandomFloatState& s = g_randomFloatState;
    const std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

float RandomFloat() {
    return static_cast<float>(RandomWord()) / 4294967296.0f;
}
