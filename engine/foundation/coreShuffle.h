// The minimal standard generator (Park and Miller) and the shuffle that the music player and the
// game share, so that a given seed always gives the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

// The standard library's shuffle draws differently, so the order is produced here by hand.
class coreShuffle final
{
public:
    // The seed is taken modulo 2147483647; a seed of 0 becomes 1.
    explicit coreShuffle(std::uint32_t seed);

    // next = previous x 16807 modulo 2147483647; 1 to 2147483646.
    std::uint32_t Next();
    // A uniform integer from 0 to maximum (below 2147483645), drawn by rejection.
    std::uint32_t Draw(std::uint32_t maximum);

    // For i from 1 to count - 1, swaps element i with a uniform element of 0 to i.
    template <typename T>
    void Shuffle(T* data, std::size_t count)
    {
        for (std::size_t i = 1u; i < count; ++i)
        {
            using std::swap;
            swap(data[i], data[Draw(static_cast<std::uint32_t>(i))]);
        }
    }

    // The current calendar time in seconds modulo 2147483647, the seed of every shuffle.
    static std::uint32_t ClockSeed();
    // Test seam: ClockSeed returns this value instead of reading the clock while it is set.
    static void SetClockSeed(std::optional<std::uint32_t> seed) { s_clockSeed = seed; }

private:
    std::uint32_t m_state;

    static std::optional<std::uint32_t> s_clockSeed;
};
