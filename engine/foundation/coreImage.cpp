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

// A PNG starts with its signature and the header chunk: width and height at bytes 16 and 20.
bool PngSidesFit(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 24u) return true;   // too short to decode: the loader says so
    return BigEndian32(bytes + 16) <= CORE_IMAGE_MAX_SIDE && BigEndian32(bytes + 20) <= CORE_IMAGE_MAX_SIDE;
}

struct ImageType
{
    const char* name;
    int (*is)(SDL_RWops*);   // none for formats without a signature
    SDL_Surface* (*load)(SDL_RWops*);
    bool (*sidesFit)(const std::uint8_t*, std::size_t);   // none where the header is not read
};

// SDL_image's own type detection looks at the signature first and the type only after, which
// would hand a ".png" file to any of its loaders; each type here gets its own loader only.
constexpr ImageType IMAGE_TYPES[] = {
    {"png", IMG_isPNG, IMG_LoadPNG_RW, PngSidesFit},
    {"jpg", IMG_isJPG, IMG_LoadJPG_RW, nullptr},
    {"jpeg", IMG_isJPG, IMG_LoadJPG_RW, nullptr},
    {"bmp", IMG_isBMP, IMG_LoadBMP_RW, nullptr},
    {"gif", IMG_isGIF, IMG_LoadGIF_RW, nullptr},
    {"webp", IMG_isWEBP, IMG_LoadWEBP_RW, nullptr},
    {"tga", nullptr, IMG_LoadTGA_RW, nullptr},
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
    else if (found->sidesFit && !found->sidesFit(static_cast<const std::uint8_t*>(data), size)) SDL_SetError("Image larger than %u pixels a side", CORE_IMAGE_MAX_SIDE);
    else image = found->load(source);
    SDL_RWclose(source);
    return image;
}
