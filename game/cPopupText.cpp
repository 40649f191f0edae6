// The popup layer: texts wait in a queue and are shown at most one per frame, at least 0.01 s
// apart, in eight slots used round robin.
#include "game/cPopupText.h"

#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/graphics/CoreGraphics.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameRandom.h"

namespace
{
// Turns world positions into screen texts that rise and fade, and runs the trophy banner beside
// them. AddText and ShowTrophy project the position once, so a text does not follow the world
// afterwards. Move hands the oldest queued text to the next slot and animates whatever is running;
// Render draws by the same timers. A timer's running flag is thus the only sign that a slot or the
// banner is in use.
constexpr const char* POPUP_FONT = "fendrel_rocks.ttf";
constexpr std::int32_t POPUP_HEIGHT = 37;
constexpr float PI = 3.14159265f;

void StartTimer(coreTimer& timer)
{
    timer.SetValue(0.0f);
    timer.SetCurrentLoop(0u);
    timer.SetRunning(true);
}

void StopTimer(coreTimer& timer)
{
    timer.SetValue(0.0f);
    timer.SetCurrentLoop(0u);
    timer.SetRunning(false);
}

// Passes on only 30 percent of the beat's swing around 1: a pulse of 1.5 gives a scale of 1.15.
// Without a background the scale stays 1.
float BeatScale()
{
    const float pulse = g_pBackground ? g_pBackground->GetBeatPulse() : 1.0f;
    return 1.0f + 0.3f * (pulse - 1.0f);
}
}

cPopupText::cPopupText()
    : m_slotIndex(0u)
    , m_spacing(0.01f, 1.0f, 1u)
    , m_trophyTitle(POPUP_FONT, POPUP_HEIGHT, POPUP_LENGTH)
    , m_bannerTimer(1.5f, 1.0f, 1u)
{
    for (int i = 0; i < POPUP_SLOTS; ++i)
    {
        m_slots[i].Construct(POPUP_FONT, POPUP_HEIGHT, POPUP_LENGTH);
        m_slotTimers[i] = coreTimer(1.0f, 1.0f, 1u);
        m_slotAlphas[i] = 0.0f;
    }

    m_trophyIcon.SetTexture(0u, "icon_trophy.png");
    m_trophyIcon.SetProgram("default_label_program");
    m_trophyIcon.SetSize(coreVector2(0.12f, 0.12f));
    m_trophyIcon.SetColor3(coreVector3(1.0f, 0.824f, 0.392f));
}

cPopupText::~cPopupText()
{
    Clear();
    m_trophyIcon.ReleaseResources();
}

coreVector2 cPopupText::Project(const coreVector3& worldPosition)
{
    const coreMatrix4& camera = Core::Graphics->GetCamera();
    const coreMatrix4& perspective = Core::Graphics->GetPerspective();

    // The camera matrix is affine: row vector (position, 1) times it.
    const float* row0 = camera.m[0];
    const float* row1 = camera.m[1];
    const float* row2 = camera.m[2];
    const float* row3 = camera.m[3];
    const float x = worldPosition.x * row0[0] + worldPosition.y * row1[0] + worldPosition.z * row2[0] + row3[0];
    const float y = worldPosition.x * row0[1] + worldPosition.y * row1[1] + worldPosition.z * row2[1] + row3[1];
    const float z = worldPosition.x * row0[2] + worldPosition.y * row1[2] + worldPosition.z * row2[2] + row3[2];

    // Only x and y are worked out, scaled by fixed divisors. Distance from the camera therefore
    // does not pull a point towards the middle, as a division by depth would.
    return coreVector2((x * perspective.m[0][0] + y * perspective.m[1][0] + z * perspective.m[2][0]) / 180.0f,
                       (x * perspective.m[0][1] + y * perspective.m[1][1] + z * perspective.m[2][1]) / 135.0f);
}

void cPopupText::AddText(const char* text, const coreVector3& worldPosition, const coreVector4& color)
{
    if (color.w <= 0.0f) return;

    // The radius lies around zero, from -0.05 to 0.05. A negative one just flips the direction
    // chosen below.
    const float radius = 0.1f * RandomUnit() - 0.05f;
    // Both values are drawn in statements of their own because C++ leaves the order of evaluation
    // of constructor arguments open. Inside the call, the random sequence could differ between
    // compilers.
    const float r2 = RandomUnit();
    const float r3 = RandomUnit();
    const coreVector2 offset = coreVector2(2.0f * r3 - 1.0f, 2.0f * r2 - 1.0f).Normalized() * radius;

    // A null text becomes an empty one here, since a std::string must not be built from a null
    // pointer.
    m_queue.emplace_back(text ? text : "", Project(worldPosition) + offset, color);
}

void cPopupText::ShowTrophy(const char* title, const coreVector3& worldPosition)
{
    const coreVector2 center = Project(worldPosition);
    // Icon and title share one centre; Move places them apart through their positions relative to
    // it.
    m_trophyIcon.SetCenter(center);
    m_trophyTitle.SetCenter(center);
    m_trophyTitle.SetText(title ? title : "");
    StartTimer(m_bannerTimer);
}

void cPopupText::Clear()
{
    // Stopping the spacing timer as well lets a text added after this appear at the next Move
    // without waiting.
    StopTimer(m_spacing);
    for (coreTimer& timer : m_slotTimers) StopTimer(timer);
    m_queue.clear();
}

void cPopupText::Move()
{
    m_spacing.Update(1.0f);
    if (!m_spacing.IsRunning() && !m_queue.empty())
    {
        // The first text goes to slot 1, and slot 7 is followed by slot 0. A slot that is still
        // showing is simply taken over, so a ninth text within a second replaces the oldest.
        m_slotIndex = static_cast<std::uint8_t>((m_slotIndex + 1u) % POPUP_SLOTS);
        // This is a reference into the queue, so the entry may be popped only after its last use
        // below.
        const sPopupEntry& entry = m_queue.front();
        coreLabel& slot = m_slots[m_slotIndex];

        const float tilt = 0.6f * RandomUnit() - 0.3f;
        slot.SetText(entry.text.c_str());
        // The upright direction (0, 1) turned by up to 0.3 radians to either side.
        slot.SetDirection(coreVector2(-std::sin(tilt), std::cos(tilt)));
        slot.SetCenter(entry.position);
        slot.SetColor4(entry.color);
        // Kept apart from the label because the fade overwrites the label's alpha every frame.
        m_slotAlphas[m_slotIndex] = entry.color.w;
        StartTimer(m_slotTimers[m_slotIndex]);
        StartTimer(m_spacing);
        m_queue.pop_front();
    }

    const float scale = BeatScale();
    for (int i = 0; i < POPUP_SLOTS; ++i)
    {
        coreTimer& timer = m_slotTimers[i];
        if (!timer.IsRunning()) continue;

        coreLabel& slot = m_slots[i];
        if (timer.Update(1.0f))
        {
            slot.SetAlpha(0.0f);
            continue;
        }
        const float t = timer.GetValue();
        // While rising, the text drifts a fifth of the way towards the middle in x: a centre at
        // 0.4 ends 0.08 further left.
        slot.SetPosition(coreVector2(-0.2f * slot.GetCenter().x * t, 0.13333f * t));
        slot.SetScale(scale);
        slot.SetAlpha((1.0f - t) * m_slotAlphas[i]);
        slot.Move();
    }

    if (m_bannerTimer.IsRunning())
    {
        if (m_bannerTimer.Update(1.0f))
        {
            m_trophyIcon.SetAlpha(0.0f);
            return;
        }
        const float t = m_bannerTimer.GetValue();
        // Starts at 2.25 and falls to 1 only at t = 0.83, so the banner holds its full strength
        // for over half its time before it fades out at 1.5.
        const float alpha = (1.5f - t) * 1.5f;
        m_trophyIcon.SetPosition(coreVector2(0.0f, 0.35f * t + 0.08f));
        m_trophyIcon.SetDirection(coreVector2(-std::sin(2.0f * PI * t), std::cos(2.0f * PI * t)));
        m_trophyIcon.SetAlpha(alpha);
        m_trophyIcon.Move();
        m_trophyTitle.SetPosition(coreVector2(0.0f, 0.2f * t + 0.04f));
        m_trophyTitle.SetScale(scale);
        m_trophyTitle.SetAlpha(alpha);
        m_trophyTitle.Move();
    }
}

void cPopupText::Render()
{
    if (m_bannerTimer.IsRunning())
    {
        m_trophyIcon.Render();
        m_trophyTitle.Render();
    }
    for (int i = 0; i < POPUP_SLOTS; ++i)
        if (m_slotTimers[i].IsRunning()) m_slots[i].Render();
}
