// The random table, made with the classic 214013 / 2531011 linear congruential generator.
#include "engine/foundation/coreRand.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

// Computes the whole table in the constructor, so that reading only steps an index; copies, moves
// and swaps carry that index along with the values.
std::uint32_t coreRand::s_state = 0u;

coreRand::coreRand(std::uint32_t count, std::uint32_t seed)
: m_values(std::make_unique<int[]>(count))
, m_count(count)
, m_current(0u)
{
    s_state = seed;
    for (std::uint32_t i = 0u; i < count; ++i)
    {
        // Unsigned overflow wraps modulo 2^32, as the generator needs. Seed 0 gives state 2531011,
        // whose bits 16 to 30 make the value 38.
        s_state = s_state * 214013u + 2531011u;
        m_values[i] = static_cast<int>((s_state >> 16u) & 0x7FFFu);
    }
    if (Core::Log) Core::Log->Info("Random Numbers (%u:%u) generated", count, seed);
}

coreRand::coreRand(const coreRand& other)
: m_values(std::make_unique<int[]>(other.m_count))
, m_count(other.m_count)
, m_current(other.m_current)
{
    if (other.m_values) std::copy(other.m_values.get(), other.m_values.get() + m_count, m_values.get());
}

coreRand::coreRand(coreRand&& other) noexcept
: m_values(std::move(other.m_values))
, m_count(other.m_count)
, m_current(other.m_current)
{
    // The source's array is now null; a zero count makes its Raw return 0 before touching it.
    other.m_count = 0u;
    other.m_current = 0u;
}

coreRand& coreRand::operator=(coreRand other) noexcept
{
    swap(*this, other);
    return *this;
}

void swap(coreRand& first, coreRand& second) noexcept
{
    using std::swap;
    swap(first.m_values, second.m_values);
    swap(first.m_count, second.m_count);
    swap(first.m_current, second.m_current);
}

int coreRand::Raw()
{
    if (!m_count) return 0;
    // Steps before reading: a new table of 3 gives elements 1, 2, then 0.
    if (++m_current >= m_count) m_current = 0u;
    return m_values[m_current];
}
