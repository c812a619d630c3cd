#pragma once

#include <cstdint>

// A uniform integer in [lo, hi] (both included) from the shared generator behind RandomFloat, without
// modulo bias: draws above the last whole multiple of the range are drawn again. lo = hi draws nothing;
// hi = lo - 1 spans the whole 32-bit range. Update thread.
std::int32_t RandomInt(std::int32_t lo, std::int32_t hi);
