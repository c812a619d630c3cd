#pragma once

// The C runtime's generator as the game's platform had it: 15-bit results, so that rand() ranges and
// rand() / 32767 arithmetic keep their meaning.
namespace Crt {

inline constexpr int RAND_MAX_VALUE = 32767;

// Each thread starts from seed 1, as the original runtime kept the seed per thread.
void srand(unsigned int seed);
int rand();

} // namespace Crt
