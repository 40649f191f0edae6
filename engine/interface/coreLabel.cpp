// Labels: text rendered into a private texture and sized from its pixels.
//
// A label works lazily. Setting a text, a scale or a language, or losing and regaining the GL
// context, only sets refresh flags; the next Render renders the text into the texture (once the
// font has loaded), resizes the quad from the texture's pixels and moves it at once, so a label
// changed before Render shows its new look in that very frame. A label with a maximum length
// first renders its reserve text (the widest text of that length) into a texture of exactly
// that size and afterwards only uploads into its top-left part, so changing texts never
// reallocate GPU memory.
#include "engine/interface/coreLabel.h"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/interface/coreDefaultProgram.h"

namespace
{
// Heights are given for an 800-pixel-high window; texts fill 95 % of the height asked for.
constexpr float REFERENCE_HEIGHT = 800.0f;
constexpr float HEIGHT_FACTOR = 0.95f;
// The float nearest to 1 / 0.95: the shown size undoes the height factor.
constexpr float INVERSE_HEIGHT_FACTOR = 1.0526316f;

// The pixels of the latest upload. Labels live on the main thread, and one buffer for all of
// them keeps a changed text from allocating without every label holding its last upload.
std::vector<std::uint8_t> s_pixels;
}

coreLabel::coreLabel()
    : m_pixelHeight(0)
    , m_maxLength(0u)
    , m_scale(1.0f)
    , m_refresh(0u)
{
}

coreLabel::coreLabel(const char* fontName, std::int32_t height, std::uint32_t maxLength)
    : coreLabel()
{
    Construct(fontName, height, maxLength);
}

coreLabel::~coreLabel()
{
    ChangeLanguage(nullptr);

    // Unit 0 lets go of the texture first, so Free gives back the last reference.
    SetTexture(0u, coreResourcePtr<coreTexture>());
    Core::ResourceManager->Free(&m_texture);
}

void coreLabel::Construct(const char* fontName, std::int32_t height, std::uint32_t maxLength)
{
    // Computed in single precision, exactly as written: 20 at a window height of 800 is 19,
    // which the float 0.95 promoted to double would truncate to 18.
    m_pixelHeight = static_cast<std::int32_t>(static_cast<float>(height) * (Core::System->GetResolution().y / REFERENCE_HEIGHT) * HEIGHT_FACTOR);
    m_maxLength = maxLength;
    m_font = coreResourcePtr<coreFont>(fontName ? Core::ResourceManager->Load<coreFont>(fontName, true, nullptr) : nullptr);

    if (!m_texture)
    {
        m_texture = Core::ResourceManager->LoadNew<coreTexture>();
        SetTexture(0u, m_texture);
    }

    coreDefineDefaultProgram("default_label_program", "default_label.vert", "default_label.frag");
    SetProgram("default_label_program");

    if (m_maxLength) m_text.reserve(m_maxLength + 1u);

    // A label constructed again keeps its text, but renders it (and a new reserve) anew.
    CutText();
    m_texturePixelSize = coreVector2();
    m_refresh = CORE_LABEL_REFRESH_ALL;
}

bool coreLabel::SetText(const char* text)
{
    if (!text) text = "";
    return SetText(text, static_cast<std::uint32_t>(std::strlen(text)));
}

bool coreLabel::SetText(const char* text, std::uint32_t length)
{
    if (!text) length = 0u;

    // Compared after the cut: a text longer than the maximum, set every frame, is one change
    // and not one regeneration per frame.
    const std::size_t stored = CutLength(text, length, m_maxLength);
    if (m_text.size() == stored && (!stored || std::memcmp(m_text.data(), text, stored) == 0)) return false;

    m_text.assign(text ? text : "", stored);
    m_refresh = CORE_LABEL_REFRESH_ALL;
    return true;
}

void coreLabel::SetScale(float scale)
{
    if (m_scale == scale) return;
    m_scale = scale;
    m_refresh |= CORE_LABEL_REFRESH_SIZE;
}

std::size_t coreLabel::CutLength(const char* text, std::size_t length, std::uint32_t maxLength)
{
    if (!maxLength || length <= maxLength) return length;

    // Texts from the network may hold several bytes per character: never keep half of one.
    std::size_t cut = maxLength;
    while (cut > 0u && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) --cut;
    return cut;
}

void coreLabel::CutText()
{
    m_text.resize(CutLength(m_text.data(), m_text.size(), m_maxLength));
}

void coreLabel::Move()
{
    if (m_text.empty() || (m_refresh & CORE_LABEL_REFRESH_SIZE)) return;
    coreObject2D::Move();
}

void coreLabel::Render()
{
    if (m_text.empty()) return;

    if (m_refresh)
    {
        // A font still loading, missing or failed: try again next frame, with the flags kept.
        if (!m_font.IsUsable() || m_font.GetStatus() != CORE_OK) return;

        if ((m_refresh & CORE_LABEL_REFRESH_TEXTURE) && !Generate(m_text.c_str(), m_maxLength != 0u))
        {
            // The font gave no surface (its warning is written): shown as no text, until the
            // next change tries again.
            m_texturePixelSize = coreVector2();
            m_refresh |= CORE_LABEL_REFRESH_SIZE;
        }
        if (m_refresh & CORE_LABEL_REFRESH_SIZE)
        {
            SetSize(m_texturePixelSize * GetTexSize() * m_scale / Core::System->GetResolution().y * INVERSE_HEIGHT_FACTOR);
            coreObject2D::Move();
        }
        m_refresh = 0u;
    }

    coreObject2D::Render(m_program);
}

bool coreLabel::Generate(const char* text, bool partial)
{
    SDL_Surface* glyphs = m_font->CreateText(text, m_pixelHeight);
    if (!glyphs) return false;

    // Wide capitals plus descenders give the largest box a text of this length can need.
    if (partial && m_texturePixelSize.x == 0.0f)
    {
        const std::string reserve = std::string(m_maxLength, 'W') + "gjy";
        if (!Generate(reserve.c_str(), false))
        {
            SDL_FreeSurface(glyphs);
            return false;
        }
    }

    // Rows of whole 4-byte words match the unpack alignment.
    int width = glyphs->w - (glyphs->w - 1) % 4 + 3;
    int height = glyphs->h;
    int usedWidth = glyphs->w;
    int usedHeight = glyphs->h;
    if (partial)
    {
        // A text wider than the reserve (characters wider than "W") is cut at the texture's
        // edge, so the upload stays inside it.
        const coreVector2& resolution = m_texture->GetResolution();
        width = std::min(width, static_cast<int>(resolution.x));
        height = std::min(height, static_cast<int>(resolution.y));
        usedWidth = std::min(usedWidth, static_cast<int>(m_texturePixelSize.x));
        usedHeight = std::min(usedHeight, static_cast<int>(m_texturePixelSize.y));
    }

    const std::vector<std::uint8_t>* pixels = (width > 0 && height > 0) ? ExpandToRgb(glyphs, width, height) : nullptr;
    if (!pixels)
    {
        SDL_FreeSurface(glyphs);
        return false;
    }

    const std::uint32_t uploadWidth = static_cast<std::uint32_t>(width);
    const std::uint32_t uploadHeight = static_cast<std::uint32_t>(height);
    const std::uint32_t bytes = static_cast<std::uint32_t>(pixels->size());
    if (partial)
    {
        m_texture->Modify(0u, 0u, uploadWidth, uploadHeight, bytes, pixels->data());
        // One column less than the text: the used part of the reserve.
        SetTexSize(coreVector2(static_cast<float>(usedWidth - 1) / m_texturePixelSize.x, static_cast<float>(usedHeight) / m_texturePixelSize.y));
    }
    else
    {
        m_texture->Create(uploadWidth, uploadHeight, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, GL_CLAMP_TO_EDGE, false);
        m_texture->Modify(0u, 0u, uploadWidth, uploadHeight, bytes, pixels->data());
        // The text's own width, not the rounded one: up to three padding columns are squeezed
        // into the shown width.
        m_texturePixelSize = coreVector2(static_cast<float>(glyphs->w), static_cast<float>(glyphs->h));
    }

    SDL_FreeSurface(glyphs);
    return true;
}

const std::vector<std::uint8_t>* coreLabel::ExpandToRgb(SDL_Surface* glyphs, int width, int height)
{
    // Rows of whole 4-byte words already: the width is a multiple of 4.
    const std::size_t pitch = static_cast<std::size_t>(width) * 3u;
    s_pixels.assign(pitch * static_cast<std::size_t>(height), 0u);
    const int columns = std::min(glyphs->w, width);
    const int rows = std::min(glyphs->h, height);

    const SDL_Palette* palette = glyphs->format->palette;
    if (glyphs->format->BytesPerPixel != 1u || !palette)
    {
        // Not the font's usual 8-bit surface: SDL converts it, as slowly as it does.
        SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(s_pixels.data(), width, height, 24, static_cast<int>(pitch), SDL_PIXELFORMAT_RGB24);
        if (!pixels) return nullptr;
        // Copied as they are: the grey levels are the text's coverage.
        SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
        const bool done = SDL_BlitSurface(glyphs, nullptr, pixels, nullptr) == 0;
        SDL_FreeSurface(pixels);
        return done ? &s_pixels : nullptr;
    }

    // The palette's colours, as SDL's blit writes them, by table: a new RGB surface and SDL's
    // generic 8-to-24-bit blit took 14-18 us for a six-digit score, the table takes 9-11 us
    // (the font renders it in 3-4 us).
    std::uint8_t table[256][3] = {};
    for (int i = 0; i < palette->ncolors && i < 256; ++i)
    {
        table[i][0] = palette->colors[i].r;
        table[i][1] = palette->colors[i].g;
        table[i][2] = palette->colors[i].b;
    }
    for (int y = 0; y < rows; ++y)
    {
        const std::uint8_t* source = static_cast<const std::uint8_t*>(glyphs->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(glyphs->pitch);
        std::uint8_t* target = s_pixels.data() + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < columns; ++x, target += 3)
        {
            const std::uint8_t* colour = table[source[x]];
            target[0] = colour[0];
            target[1] = colour[1];
            target[2] = colour[2];
        }
    }
    return &s_pixels;
}

void coreLabel::Reset(bool init)
{
    if (!m_font) return;
    if (!init)
    {
        // CORE_BAD_STATE when nothing was rendered yet: nothing to give up then.
        static_cast<void>(m_texture->Unload());
        return;
    }

    // The next Render rebuilds the texture, and with a maximum length the reserve first.
    m_texturePixelSize = coreVector2();
    m_refresh = CORE_LABEL_REFRESH_ALL;
}

void coreLabel::Update()
{
    // A bound text arrives in full from the language.
    CutText();
    m_refresh = CORE_LABEL_REFRESH_ALL;
}
