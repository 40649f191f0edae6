// The minimal standard generator and its rejection draw.
#include "engine/foundation/coreShuffle.h"

#include <ctime>

namespace
{
constexpr std::uint32_t MODULUS = 2147483647u;
constexpr std::uint32_t MULTIPLIER = 16807u;
// Number of values the generator gives (1 to MODULUS - 1), less one: the largest x - 1.
constexpr std::uint32_t RANGE = MODULUS - 2u;
}

std::optional<std::uint32_t> coreShuffle::s_clockSeed;

coreShuffle::coreShuffle(std::uint32_t seed)
    : m_state(seed % MODULUS)
{
    if (m_state == 0u) m_state = 1u;
}

std::uint32_t coreShuffle::Next()
{
    m_state = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m_state) * MULTIPLIER) % MODULUS);
    return m_state;
}

std::uint32_t coreShuffle::Draw(std::uint32_t maximum)
{
    // Values at or above a whole multiple of the bucket size would favour the low results.
    const std::uint32_t buckets = maximum + 1u;
    const std::uint32_t scaling = RANGE / buckets;
    std::uint32_t value = Next() - 1u;
    while (value >= buckets * scaling) value = Next() - 1u;
    return value / scaling;
}

std::uint32_t coreShuffle::ClockSeed()
{
    if (s_clockSeed) return *s_clockSeed;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) % MODULUS);
}
