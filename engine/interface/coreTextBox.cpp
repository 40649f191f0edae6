// Text boxes: input started and ended by clicks, keys and code, typed characters, the caption.
#include "engine/interface/coreTextBox.h"

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"

namespace
{
constexpr char CHARACTER_BACKSPACE = 8;
constexpr char CHARACTER_RETURN = 13;
}

int coreTextBox::s_activeCount = 0;

coreTextBox::coreTextBox()
    : m_cursor('|')
    , m_replace(0)
    , m_active(false)
    , m_changed(false)
    , m_returned(false)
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
    const char character = Core::Input->GetKeyboardChar();
    if (!character) return false;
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

    if (m_changed) RefreshCaption();
}

void coreTextBox::RefreshCaption()
{
    m_changed = false;
    coreLabel* caption = GetCaption();
    if (!caption) return;

    // Built as a string rather than in the print ring, whose 256 bytes a long box outgrows.
    std::string shown = m_replace ? std::string(m_text.size(), m_replace) : m_text;
    if (m_active) shown.push_back(m_cursor);
    caption->SetText(shown.c_str(), static_cast<std::uint32_t>(shown.size()));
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
