// Image decoding from memory with the loader of a named type.
#pragma once

#include <cstddef>
#include <cstdint>

struct SDL_Surface;

// Largest side accepted from a file's header. No GL texture is larger, and a header that claims
// more would only make the decoder ask for gigabytes before it finds the data short.
constexpr std::uint32_t CORE_IMAGE_MAX_SIDE = 16384u;

// Decodes the bytes with the SDL_image loader of the type (a file extension, any case: "png",
// "jpg", "jpeg", "bmp", "gif", "webp", "tga"). Data whose signature is not of that type is
// refused, so a file never reaches the loader of a format it only pretends to be. The surface
// holds a palette, 24-bit or 32-bit pixels of 8-bit channels; any other decoded format is
// converted to 8-bit RGBA (grey, alpha and a colour key kept). None for an unknown type, no data
// or data that cannot be decoded (the SDL error says why); the caller frees the surface.
SDL_Surface* coreDecodeImage(const void* data, std::size_t size, const char* type);
