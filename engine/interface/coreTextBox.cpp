// Text boxes: input started and ended by clicks, keys and code, typed characters, the caption.
#include "engine/interface/coreTextBox.h"

#include <vector>

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"

namespace
{
constexpr char CHARACTER_BACKSPACE = 8;
constexpr char CHARACTER_RETURN = 13;
// A label renders its text at 0.95 of its height in pixels; its shown size undoes that.
constexpr float LABEL_HEIGHT_FACTOR = 0.95f;
// The caption keeps this part of the box's height free at each end.
constexpr float CAPTION_MARGIN = 0.25f;

// The width in pixels of the text as the font renders it; 0 when it renders nothing.
int TextWidth(coreFont* font, const char* text, int height)
{
    SDL_Surface* surface = font->CreateText(text, height);
    if (!surface) return 0;
    const int width = surface->w;
    SDL_FreeSurface(surface);
    return width;
}
}

int coreTextBox::s_activeCount = 0;

coreTextBox::coreTextBox()
    : m_cursor('|')
    , m_replace(0)
    , m_active(false)
    , m_changed(false)
    , m_returned(false)
    , m_fitPending(false)
{
}

coreTextBox::coreTextBox(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength)
    : coreTextBox()
{
    Construct(idle, busy, fontName, height, maxLength);
}

coreTextBox::~coreTextBox()
{
    SetInput(false);
}

void coreTextBox::Construct(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength)
{
    coreButton::Construct(idle, busy, fontName, height, maxLength);
    m_text.reserve(maxLength + 1u);
    m_backup.reserve(maxLength + 1u);

    // A smaller caption than before holds less text; the new caption shows it.
    if (m_text.size() > GetRoom()) m_text.resize(GetRoom());
    m_changed = true;
}

std::size_t coreTextBox::GetRoom() const
{
    const std::uint32_t maxLength = GetCaption() ? GetCaption()->GetMaxLength() : 0u;
    return maxLength ? maxLength - 1u : 0u;
}

void coreTextBox::SetInput(bool active)
{
    if (m_active == active) return;
    m_active = active;
    m_changed = true;

    if (m_active)
    {
        if (s_activeCount++ == 0) SDL_StartTextInput();
        m_backup = m_text;
    }
    else if (--s_activeCount == 0)
    {
        SDL_StopTextInput();
    }
}

bool coreTextBox::ProcessCharacter()
{
    // Every character of the frame in turn; they end with a return, if one was typed.
    for (const char character : Core::Input->GetKeyboardText())
    {
        if (character == CHARACTER_RETURN) return true;

        if (character == CHARACTER_BACKSPACE)
        {
            if (!m_text.empty()) m_text.pop_back();
        }
        else if (m_text.size() < GetRoom())
        {
            m_text.push_back(character);
        }
        m_changed = true;
    }
    return false;
}

void coreTextBox::Move()
{
    coreButton::Move();

    if (!m_active && IsClicked(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS)) SetInput(true);

    if (!m_active)
    {
        m_returned = false;
    }
    else if (Core::Input->GetKeyboardButton(SDL_SCANCODE_ESCAPE, CORE_BUTTON_PRESS))
    {
        m_text = m_backup;
        SetInput(false);
    }
    else if (Core::Input->GetMouseButton(SDL_BUTTON_LEFT, CORE_BUTTON_PRESS) && !IsFocused())
    {
        SetInput(false);
    }
    else if (ProcessCharacter())
    {
        m_returned = true;
        SetInput(false);
    }

    if (m_changed || (m_fitPending && IsFontReady())) RefreshCaption();
}

bool coreTextBox::IsFontReady() const
{
    const coreLabel* caption = GetCaption();
    return caption && caption->GetFont().IsUsable() && caption->GetFont().GetStatus() == CORE_OK;
}

void coreTextBox::RefreshCaption()
{
    m_changed = false;
    m_fitPending = false;
    coreLabel* caption = GetCaption();
    if (!caption) return;

    // Built as a string rather than in the print ring, whose 256 bytes a long box outgrows.
    std::string shown = m_replace ? std::string(m_text.size(), m_replace) : m_text;
    if (m_active) shown.push_back(m_cursor);

    // The caption shows the tail of the text that fits inside the box (the end, where typing
    // goes on). It is measured with the caption's font; until that has loaded the whole text
    // is set, and fitted once it can be measured.
    std::size_t start = 0u;
    if (IsFontReady())
        start = FitStart(shown);
    else
        m_fitPending = true;
    caption->SetText(shown.c_str() + start, static_cast<std::uint32_t>(shown.size() - start));
}

std::size_t coreTextBox::FitStart(const std::string& shown) const
{
    // A box without a size shows nothing to fit into.
    if (GetSize().x <= 0.0f) return 0u;
    const coreLabel* caption = GetCaption();
    coreFont* font = caption->GetFont().Get();
    const int height = caption->GetPixelHeight();
    // The label is (rendered width - 1) x scale / window height / 0.95 wide.
    const float room = (GetSize().x - 2.0f * CAPTION_MARGIN * GetSize().y) * Core::System->GetResolution().y * LABEL_HEIGHT_FACTOR / caption->GetScale() + 1.0f;
    if (static_cast<float>(TextWidth(font, shown.c_str(), height)) <= room) return 0u;

    // The places a shown text may start: never inside a UTF-8 character. The width only
    // shrinks towards the end, so the first start that fits is searched by halves.
    std::vector<std::size_t> starts;
    for (std::size_t i = 1u; i < shown.size(); ++i)
        if ((static_cast<unsigned char>(shown[i]) & 0xC0u) != 0x80u) starts.push_back(i);
    std::size_t low = 0u, high = starts.size();
    while (low < high)
    {
        const std::size_t middle = (low + high) / 2u;
        if (static_cast<float>(TextWidth(font, shown.c_str() + starts[middle], height)) <= room)
            high = middle;
        else
            low = middle + 1u;
    }
    // Even the last character alone may not fit: it is shown all the same.
    return (low < starts.size()) ? starts[low] : (starts.empty() ? 0u : starts.back());
}

void coreTextBox::SetText(const char* text)
{
    const std::string cut = std::string(text ? text : "").substr(0u, GetRoom());
    if (cut == m_text) return;
    m_text = cut;
    m_changed = true;
}

void coreTextBox::SetCursor(char cursor)
{
    if (m_cursor == cursor) return;
    m_cursor = cursor;
    m_changed = true;
}

void coreTextBox::SetReplace(char replace)
{
    if (m_replace == replace) return;
    m_replace = replace;
    m_changed = true;
}
