// Fonts: one SDL_ttf handle per pixel height, all opened from the bytes kept in memory.
#include "engine/graphics/coreFont.h"

#include <SDL2/SDL_ttf.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"

namespace
{
// Keeps the bytes of a font file and opens them through SDL_ttf once for each pixel height asked
// for. Load takes the bytes over and tries one height; CreateText and CreateGlyph then go through
// FindHeight, which looks at the last used entry, then at the list, and opens the height when
// neither has it. These calls share m_cache, which is NO_CACHE while nothing is open and otherwise
// a valid index into m_heights. Unload closes the handles and makes Load possible again.
constexpr std::size_t NO_CACHE = static_cast<std::size_t>(-1);
}

coreFont::coreFont()
: m_cache(NO_CACHE)
{
    m_heights.reserve(8u);
}

coreFont::~coreFont()
{
    Unload();
}

coreStatus coreFont::Load(coreFile* file)
{
    if (m_file) return CORE_BAD_STATE;
    if (!file) return CORE_BAD_ARGUMENT;

    file->LoadData();
    if (!file->GetData())
    {
        // A missing or unreadable file has its warning from the file already; an empty one not.
        if (file->IsEmpty()) Core::Log->Warning("Font (%s) could not be loaded", file->GetPath().c_str());
        return CORE_FAILED_FILE;
    }

    // Taken beforehand because the arguments of the next call are evaluated in no fixed order, and
    // MoveData hands the bytes away.
    const std::uint32_t size = file->GetSize();
    m_file = std::make_unique<coreFile>(file->GetPath().c_str(), file->MoveData(), size);
    // Height 1 serves as a trial that SDL_ttf can read the bytes; the handle stays as the first
    // entry.
    if (!InitHeight(1)) return CORE_BAD_DATA;

    m_name = file->GetPath();
    m_size = size;
    Core::Log->Info("Font (%s) loaded", m_name.c_str());
    return CORE_OK;
}

coreStatus coreFont::Unload()
{
    if (!m_file) return CORE_BAD_STATE;

    // Open handles still read glyphs from m_file, so they close before it goes.
    for (Height& entry : m_heights) TTF_CloseFont(entry.font);
    m_heights.clear();
    m_cache = NO_CACHE;
    m_file.reset();

    if (!m_name.empty()) Core::Log->Info("Font (%s) unloaded", m_name.c_str());
    m_name.clear();
    m_size = 0u;
    return CORE_OK;
}

bool coreFont::InitHeight(int height)
{
    if (!m_file || !m_file->GetData()) return false;

    // The 1 makes SDL_ttf free the stream wrapper with the font; the bytes stay owned by m_file.
    TTF_Font* font = TTF_OpenFontRW(SDL_RWFromConstMem(m_file->GetData(), static_cast<int>(m_file->GetSize())), 1, height);
    if (!font)
    {
        Core::Log->Warning("Font (%s:%d) could not be loaded", m_file->GetPath().c_str(), height);
        return false;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);

    for (std::size_t i = 0u; i < m_heights.size(); ++i)
    {
        if (m_heights[i].height == height)
        {
            // Asking again for an open height swaps in the new handle, so pointers to the old one
            // become invalid.
            TTF_CloseFont(m_heights[i].font);
            m_heights[i].font = font;
            m_cache = i;
            return true;
        }
    }
    m_heights.push_back({height, font});
    m_cache = m_heights.size() - 1u;
    return true;
}

TTF_Font* coreFont::FindHeight(int height)
{
    if (m_cache != NO_CACHE && m_heights[m_cache].height == height) return m_heights[m_cache].font;
    for (std::size_t i = 0u; i < m_heights.size(); ++i)
    {
        if (m_heights[i].height == height)
        {
            m_cache = i;
            return m_heights[i].font;
        }
    }
    return InitHeight(height) ? m_heights[m_cache].font : nullptr;
}

SDL_Surface* coreFont::CreateText(const char* text, int height)
{
    TTF_Font* font = FindHeight(height);
    if (!font) return nullptr;
    return TTF_RenderUTF8_Shaded(font, (text && text[0]) ? text : " ", SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 0});
}

SDL_Surface* coreFont::CreateGlyph(std::uint16_t glyph, int height)
{
    TTF_Font* font = FindHeight(height);
    if (!font) return nullptr;
    return TTF_RenderGlyph_Shaded(font, glyph, SDL_Color{255, 255, 255, 255}, SDL_Color{0, 0, 0, 0});
}
