// The WAVE writer: a "fmt " chunk of 16 bytes and a "data" chunk, little-endian.
#include "tools/audiogen/audiogenWaveWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/audiogen/audiogenSignal.h"

namespace
{
// Appends the lowest count bytes of value, low byte first, and drops the rest: 0x1234 with a count
// of 2 gives 34 12. The count must not exceed 4, since shifting a 32-bit value by 32 or more is
// undefined.
void PutLittle(std::vector<std::uint8_t>* bytes, std::uint32_t value, std::uint32_t count)
{
    for (std::uint32_t i = 0u; i < count; ++i) bytes->push_back(static_cast<std::uint8_t>(value >> (8u * i)));
}

// Takes exactly four characters and no terminator, so the text must have at least four.
void PutText(std::vector<std::uint8_t>* bytes, const char* text)
{
    bytes->insert(bytes->end(), text, text + 4);
}
}

bool audiogenWaveWriter::Write(const std::string& path, const audiogenSignal& signal, std::string* error) const
{
    const std::vector<float> samples = signal.Interleaved();
    const std::uint32_t sampleBytes = m_bits / 8u;
    const std::uint64_t dataSize = static_cast<std::uint64_t>(samples.size()) * sampleBytes;
    // Stopping a little short of the 32-bit limit leaves room for the 36 header bytes added to the
    // RIFF size below.
    if (dataSize > 0xFFFFFF00u)
    {
        *error = "the signal is too long for a WAVE file";
        return false;
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(44u + dataSize);
    PutText(&bytes, "RIFF");
    PutLittle(&bytes, static_cast<std::uint32_t>(36u + dataSize), 4u);
    PutText(&bytes, "WAVE");
    PutText(&bytes, "fmt ");
    PutLittle(&bytes, 16u, 4u);
    PutLittle(&bytes, m_formatTag, 2u);
    PutLittle(&bytes, signal.GetChannels(), 2u);
    PutLittle(&bytes, signal.GetRate(), 4u);
    // Bytes per second: 48000 Hz, 2 channels and 16 bits give 192000.
    PutLittle(&bytes, signal.GetRate() * signal.GetChannels() * sampleBytes, 4u);
    PutLittle(&bytes, signal.GetChannels() * sampleBytes, 2u);
    PutLittle(&bytes, m_bits, 2u);
    PutText(&bytes, "data");
    PutLittle(&bytes, static_cast<std::uint32_t>(dataSize), 4u);

    for (const float sample : samples)
    {
        const float clipped = std::clamp(sample, -1.0f, 1.0f);
        switch (m_bits)
        {
        case 8u:
            // Shifts the signed range to unsigned: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
            PutLittle(&bytes, static_cast<std::uint32_t>(std::lround(clipped * 127.0f) + 128), 1u);
            break;
        case 16u:
            // The cast wraps negative values, and their low two bytes are the two's complement
            // sample: -1.0 gives -32767, stored as 01 80.
            PutLittle(&bytes, static_cast<std::uint32_t>(std::lround(clipped * 32767.0f)), 2u);
            break;
        case 24u:
            PutLittle(&bytes, static_cast<std::uint32_t>(std::lround(clipped * 8388607.0f)), 3u);
            break;
        default:
        {
            std::uint32_t raw = 0u;
            std::memcpy(&raw, &clipped, sizeof(raw));
            PutLittle(&bytes, raw, 4u);
            break;
        }
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A null file skips the write and ends in the same error as a short write.
    bool written = file && std::fwrite(bytes.data(), 1u, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) written = false;
    if (!written) *error = "could not write " + path;
    return written;
}
