// Buttons: backgrounds chosen by focus or override, and a caption that follows the button.
#include "engine/interface/coreButton.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/interface/coreDefaultProgram.h"

// Draws a button with an idle or a busy background and an optional caption on top. Construct loads
// the textures and sets the program, Move picks the background and places the caption, and Render
// draws the button before the caption. m_status remembers which background is set, so the texture
// is swapped only on a change.
coreButton::coreButton()
    : m_status(0u)
    , m_override(0)
{
}

coreButton::coreButton(const char* idle, const char* busy)
    : coreButton()
{
    Construct(idle, busy);
}

coreButton::coreButton(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength)
    : coreButton()
{
    Construct(idle, busy, fontName, height, maxLength);
}

coreButton::~coreButton() = default;

void coreButton::Construct(const char* idle, const char* busy)
{
    if (idle) m_idle = coreResourcePtr<coreTexture>(Core::ResourceManager->Load<coreTexture>(idle, true, nullptr));
    if (busy) m_busy = coreResourcePtr<coreTexture>(Core::ResourceManager->Load<coreTexture>(busy, true, nullptr));
    // Matches the initial m_status of 0, so Move has nothing to swap until the button turns busy.
    SetTexture(0u, m_idle);

    coreDefineDefaultProgram("default_2d_program", "default_2d.vert", "default_2d.frag");
    SetProgram("default_2d_program");
}

void coreButton::Construct(const char* idle, const char* busy, const char* fontName, std::int32_t height, std::uint32_t maxLength)
{
    m_caption = std::make_unique<coreLabel>(fontName, height, maxLength);
    Construct(idle, busy);
}

void coreButton::Move()
{
    // A positive override forces the busy look and a negative one the idle look; at zero the focus
    // decides.
    const std::uint8_t status = (m_override > 0) ? 1u : ((m_override < 0) ? 0u : (IsFocused() ? 1u : 0u));
    if (status != m_status)
    {
        m_status = status;
        SetTexture(0u, m_status ? m_busy : m_idle);
    }

    // Only a button whose placement changed moves its caption; the caption resizes itself.
    if (m_caption && GetUpdate())
    {
        // Moves the caption to the middle of the aligned button: a width of 0.4 with a horizontal
        // alignment of 1 shifts it by 0.2.
        m_caption->SetPosition(GetPosition() + GetSize() * GetAlignment() * 0.5f);
        if (m_caption->GetDirection() != GetDirection())
        {
            m_caption->SetDirection(GetDirection());
            m_caption->SetUpdate(CORE_OBJECT_UPDATE_ALL);
        }
        m_caption->SetCenter(GetCenter());
        m_caption->Move();
    }

    coreObject2D::Move();
}

void coreButton::Render()
{
    coreObject2D::Render(m_program);
    if (!m_caption) return;

    // Passed on at every draw, so a fade reaches the caption even when Move skipped it.
    m_caption->SetAlpha(GetAlpha());
    m_caption->Render();
}
