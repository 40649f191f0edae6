// Fuzzes the Ogg Vorbis stream: opening from memory, decoding to the end, rewinding, comments.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/audio/coreMusic.h"
#include "engine/audio/coreOggStream.h"

namespace
{
// Enough for a long track; a crafted stream that decodes to more only costs time.
constexpr std::uint32_t DECODE_LIMIT = 64u * 1024u * 1024u;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFFu) return 0;

    const std::unique_ptr<std::uint8_t[]> bytes = std::make_unique<std::uint8_t[]>(size ? size : 1u);
    if (size) std::memcpy(bytes.get(), data, size);

    coreOggStream stream;
    if (stream.Open(size ? bytes.get() : nullptr, static_cast<std::uint32_t>(size)) != 0) return 0;

    static std::uint8_t piece[CORE_MUSIC_CHUNK_MAX];
    std::uint32_t decoded = 0u;
    while (decoded < DECODE_LIMIT)
    {
        const std::uint32_t got = stream.Read(piece, CORE_MUSIC_CHUNK);
        if (!got) break;
        decoded += got;
    }

    stream.Rewind();
    stream.Read(piece, CORE_MUSIC_CHUNK_MAX);
    stream.GetComment("TITLE");

    coreOggStream other;
    if (other.Open(bytes.get(), static_cast<std::uint32_t>(size)) == 0)
    {
        other.CrossLap(&stream);
        other.Read(piece, CORE_MUSIC_CHUNK);
    }
    return 0;
}
