/*
 * Draws words from the shared generator until one can be reduced to the range without bias.
 */
#include "Game/Enemy/RandomInt.h"

#include "Xellib/Source/System/RandomFloat.h"

std::int32_t RandomInt(std::int32_t lo, std::int32_t hi) {
    if (lo == hi) {
        return lo;
    }
    const std::uint32_t range = static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo) + 1u;
    if (range == 0) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + RandomWord());
    }
    std::uint32_t draw;
    // For a range of 6 the top four words, 4294967292 to 4294967295, are redrawn.
    do {
        draw = RandomWord();
    } while (!(draw / range < 0xFFFFFFFFu / range || 0xFFFFFFFFu % range == range - 1));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) + draw % range);
}
