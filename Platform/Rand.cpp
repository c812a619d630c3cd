#include "Platform/Rand.h"

#include <cstdint>

namespace Crt {

namespace {

thread_local std::uint32_t t_seed = 1;

} // namespace

void srand(unsigned int seed) {
    t_seed = seed;
}

int rand() {
    t_seed = t_seed * 214013u + 2531011u;
    return static_cast<int>((t_seed >> 16) & 0x7FFFu);
}

} // namespace Crt
