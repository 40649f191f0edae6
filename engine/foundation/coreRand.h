// A table of pseudo-random values 0..32767, made once from a seed and read in turn.
#pragma once

#include <cstdint>
#include <memory>

class coreRand final
{
public:
    coreRand(std::uint32_t count, std::uint32_t seed);
    ~coreRand() = default;

    coreRand(const coreRand& other);
    coreRand(coreRand&& other) noexcept;
    coreRand& operator=(coreRand other) noexcept;
    friend void swap(coreRand& first, coreRand& second) noexcept;

    // The next value; wraps to the first after the last. An empty table gives 0.
    int Raw();
    // from + (to - from) x Raw / 32767, so results lie in [from, to].
    float Float(float from, float to) { return from + (to - from) * static_cast<float>(Raw()) * (1.0f / 32767.0f); }
    // Raw modulo count; a count of 0 gives 0 instead of dividing by zero.
    int Int(int count)
    {
        const int value = Raw();
        return count ? value % count : 0;
    }

    std::uint32_t GetCount() const { return m_count; }

private:
    std::unique_ptr<int[]> m_values;
    std::uint32_t m_count;
    std::uint32_t m_current;

    // Shared by all tables: each constructor starts it at its seed.
    static std::uint32_t s_state;
};
