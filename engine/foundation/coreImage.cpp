// Image decoding from memory with the loader of a named type.
#include "engine/foundation/coreImage.h"

#include <climits>
#include <cstring>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

namespace
{
std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
}

// Checks a PNG's layout before its loader sees it; sets SDL's error where it is refused. The
// header chunk gives width and height at bytes 16 and 20. SDL_image's reader ignores short
// reads, so libpng reading past the end gets stale bytes instead of an error: a chunk that
// claims more bytes than the file holds (one damaged length) kept it inflating those for over
// a minute. Every chunk must lie within the file, up to the closing IEND chunk.
bool PngFits(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 24u) return true;   // too short to decode: the loader says so
    if (BigEndian32(bytes + 16) > CORE_IMAGE_MAX_SIDE || BigEndian32(bytes + 20) > CORE_IMAGE_MAX_SIDE)
    {
        SDL_SetError("Image larger than %u pixels a side", CORE_IMAGE_MAX_SIDE);
        return false;
    }
    for (std::size_t at = 8u; size - at >= 12u;)
    {
        const std::uint64_t length = BigEndian32(bytes + at);
        if (length > size - at - 12u) break;
        if (!std::memcmp(bytes + at + 4u, "IEND", 4u)) return true;
        at += 12u + static_cast<std::size_t>(length);
    }
    SDL_SetError("Damaged PNG: a chunk runs past the end of the file, or the closing chunk is missing");
    return false;
}

// SDL_image's PNG loader turns the transparency key of a grey image into an alpha channel but
// describes the grey and alpha pairs it then holds as a 16-bit RGB format; no other PNG gives
// two bytes per pixel (16-bit channels are cut to 8 bits). The pairs become RGBA here.
SDL_Surface* PngGreyAlphaPairs(SDL_Surface* image)
{
    if (image->format->BytesPerPixel != 2u || image->format->palette) return image;

    SDL_Surface* converted = SDL_CreateRGBSurfaceWithFormat(0u, image->w, image->h, 32, SDL_PIXELFORMAT_RGBA32);
    if (converted)
    {
        SDL_LockSurface(image);
        for (int y = 0; y < image->h; ++y)
        {
            const std::uint8_t* from = static_cast<const std::uint8_t*>(image->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->pitch);
            std::uint8_t* to = static_cast<std::uint8_t*>(converted->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(converted->pitch);
            for (int x = 0; x < image->w; ++x, from += 2, to += 4)
            {
                to[0] = to[1] = to[2] = from[0];
                to[3] = from[1];
            }
        }
        SDL_UnlockSurface(image);
    }
    SDL_FreeSurface(image);
    return converted;
}

// Formats whose bytes are what SDL's conversions read them as: palettes, 24-bit and 32-bit
// pixels of 8-bit channels.
bool IsExactFormat(const SDL_PixelFormat* format)
{
    if (format->palette) return true;
    switch (format->format)
    {
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24:
    case SDL_PIXELFORMAT_RGBA32:
    case SDL_PIXELFORMAT_BGRA32:
    case SDL_PIXELFORMAT_ARGB32:
    case SDL_PIXELFORMAT_ABGR32:
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_BGR888:
        return true;
    default:
        return false;
    }
}

struct ImageType
{
    const char* name;
    int (*is)(SDL_RWops*);   // none for formats without a signature
    SDL_Surface* (*load)(SDL_RWops*);
    bool (*fits)(const std::uint8_t*, std::size_t);   // none where the layout is not read; sets the error
    SDL_Surface* (*mend)(SDL_Surface*);                 // none where the loader's format holds
};

// SDL_image's own type detection looks at the signature first and the type only after, which
// would hand a ".png" file to any of its loaders; each type here gets its own loader only.
constexpr ImageType IMAGE_TYPES[] = {
    {"png", IMG_isPNG, IMG_LoadPNG_RW, PngFits, PngGreyAlphaPairs},
    {"jpg", IMG_isJPG, IMG_LoadJPG_RW, nullptr, nullptr},
    {"jpeg", IMG_isJPG, IMG_LoadJPG_RW, nullptr, nullptr},
    {"bmp", IMG_isBMP, IMG_LoadBMP_RW, nullptr, nullptr},
    {"gif", IMG_isGIF, IMG_LoadGIF_RW, nullptr, nullptr},
    {"webp", IMG_isWEBP, IMG_LoadWEBP_RW, nullptr, nullptr},
    {"tga", nullptr, IMG_LoadTGA_RW, nullptr, nullptr},
};
}

SDL_Surface* coreDecodeImage(const void* data, std::size_t size, const char* type)
{
    if (!data || !size || size > std::size_t(INT_MAX) || !type) return nullptr;

    const ImageType* found = nullptr;
    for (const ImageType& entry : IMAGE_TYPES)
    {
        if (SDL_strcasecmp(entry.name, type)) continue;
        found = &entry;
        break;
    }
    if (!found)
    {
        SDL_SetError("Unsupported image type \"%s\"", type);
        return nullptr;
    }

    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!source) return nullptr;
    SDL_Surface* image = nullptr;
    if (found->is && !found->is(source)) SDL_SetError("Not a %s image", found->name);
    else if (!found->fits || found->fits(static_cast<const std::uint8_t*>(data), size)) image = found->load(source);
    SDL_RWclose(source);
    if (!image) return nullptr;

    if (found->mend) image = found->mend(image);
    if (!image || IsExactFormat(image->format)) return image;

    // Anything else (16-bit pixels, odd masks) becomes 8-bit RGBA; a colour key turns into alpha.
    SDL_SetSurfaceBlendMode(image, SDL_BLENDMODE_NONE);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGBA32, 0u);
    SDL_FreeSurface(image);
    return converted;
}
