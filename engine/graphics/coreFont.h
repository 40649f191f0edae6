// The TrueType font resource: the file kept in memory and opened once per pixel height.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/coreResource.h"

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

class coreFont final : public coreResource
{
public:
    coreFont();
    ~coreFont() override;

    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    // White text on black in an 8-bit surface, owned and freed by the caller; none when the
    // height cannot be opened. An empty text renders one space.
    SDL_Surface* CreateText(const char* text, int height);
    SDL_Surface* CreateGlyph(std::uint16_t glyph, int height);
    // Opens the font at one more height.
    bool InitHeight(int height);

private:
    TTF_Font* FindHeight(int height);

    struct Height
    {
        int height;
        TTF_Font* font;
    };
    std::vector<Height> m_heights;
    std::size_t m_cache;
    std::unique_ptr<coreFile> m_file;   // the font file's bytes, owned while loaded
};
