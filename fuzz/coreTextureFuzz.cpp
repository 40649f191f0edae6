// Fuzzes the texture path from file bytes to upload-ready pixels: decoding and the conversion to
// RGB or RGBA rows that the upload reads.
#include <cstddef>
#include <cstdint>

#include <SDL2/SDL.h>

#include "engine/graphics/coreTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SDL_Surface* surface = coreTexture::Decode(data, static_cast<std::uint32_t>(size), "png");
    if (!surface) return 0;

    // The upload reads height rows of width x bytes per pixel, a pitch apart, in one of the two
    // formats; anything else would reach GL with the wrong size.
    const bool rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32;
    if (!rgba && surface->format->format != SDL_PIXELFORMAT_RGB24) __builtin_trap();
    const int bytes = surface->w * (rgba ? 4 : 3);
    if (surface->w <= 0 || surface->h <= 0 || surface->pitch < bytes) __builtin_trap();

    // Touch every byte the upload reads, so a short buffer shows.
    volatile std::uint8_t sum = 0u;
    const std::uint8_t* pixels = static_cast<const std::uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < bytes; ++x) sum = sum + pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch) + static_cast<std::size_t>(x)];
    SDL_FreeSurface(surface);
    return 0;
}
