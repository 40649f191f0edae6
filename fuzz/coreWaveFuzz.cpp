// Fuzzes the WAVE reader: the chunk walk over a buffer and the format it finds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/audio/coreSound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu) return 0;

    // An exact-size copy, so that a read past the end shows.
    const std::unique_ptr<std::uint8_t[]> bytes = std::make_unique<std::uint8_t[]>(size ? size : 1u);
    if (size) std::memcpy(bytes.get(), data, size);

    coreWaveData wave;
    if (coreSound::ReadWave(bytes.get(), static_cast<std::uint32_t>(size), &wave) != CORE_WAVE_OK) return 0;
    coreSound::BufferFormat(wave.format);

    // Touch every sample byte the reader hands out.
    volatile std::uint8_t sum = 0u;
    for (std::uint32_t i = 0u; i < wave.size; ++i) sum = sum + wave.samples[i];
    return 0;
}
