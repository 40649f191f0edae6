// Writes a signal as a RIFF WAVE file.
#pragma once

#include <cstdint>
#include <string>

class audiogenSignal;

class audiogenWaveWriter final
{
public:
    // bits: 8 (unsigned), 16 or 24 (signed integer) or 32 (float). The format tag is written as
    // given, so that files with a tag the engine refuses can be made for its tests.
    audiogenWaveWriter(std::uint32_t bits, std::uint16_t formatTag)
        : m_bits(bits)
        , m_formatTag(formatTag)
    {
    }

    // False with a message when the file cannot be written.
    bool Write(const std::string& path, const audiogenSignal& signal, std::string* error) const;

private:
    std::uint32_t m_bits;
    std::uint16_t m_formatTag;
};
