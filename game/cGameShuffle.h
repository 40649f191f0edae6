// The game's shuffle: the minimal standard generator on the clock's second, for the row
// patterns and the shout lists.
#pragma once

#include <cstddef>

#include "engine/foundation/coreShuffle.h"

// Every call seeds a generator of its own, so two shuffles in the same second of the same
// length give the same permutation. coreShuffle::SetClockSeed fixes the seed in tests.
template <typename T>
void cGameShuffle(T* data, std::size_t count)
{
    coreShuffle generator(coreShuffle::ClockSeed());
    generator.Shuffle(data, count);
}
