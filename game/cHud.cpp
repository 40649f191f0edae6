// The HUD and the record sound task. The values that change every frame are labels with a
// length limit, so their text goes into a reserved texture instead of a new one; the tenths
// digit has a label of its own, so the seconds change only once a second.
#include "game/cHud.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreUtility.h"
#include "game/Globals.h"
#include "game/cBackground.h"
#include "game/cGameSound.h"

namespace
{
// Shows score, time, combo and the combo bar during play, and plays a delayed sound from another
// thread. The constructor lays out the labels and starts the fade-in. Each frame, Update writes
// the game's values into labels and bar, Move advances both fades and applies alpha and beat
// scale, and Render draws. FadeOut starts the closing fade, and once it has ended those three
// return at once. The record sound is separate: its owner sets a pointer and the task reads it,
// both under one mutex.
constexpr const char* HUD_FONT = "fendrel_rocks.ttf";
constexpr coreVector3 CAPTION_COLOR = coreVector3(0.75f, 0.75f, 0.75f);

void Place(coreLabel& label, std::int32_t height, std::uint32_t length, const coreVector2& center, const coreVector2& alignment, const coreVector2& position, const char* text)
{
    label.Construct(HUD_FONT, height, length);
    label.SetCenter(center);
    label.SetAlignment(alignment);
    label.SetPosition(position);
    label.SetText(text);
}

std::mutex s_recordLock;
const coreResourcePtr<coreSound>* s_recordSound = nullptr;   // Guarded by s_recordLock.
}

cHud::cHud()
    : m_fadeIn(1.0f, 1.0f, 1u)
    , m_fadeOut(1.0f, 1.0f, 1u)
{
    Place(m_scoreCaption, 53, 0u, coreVector2(-0.5f, 0.5f), coreVector2(1.0f, -1.0f), coreVector2(0.01333f, -0.09333f), "SCORE");
    Place(m_score, 67, 16u, coreVector2(-0.5f, 0.5f), coreVector2(1.0f, -1.0f), coreVector2(0.01333f, -0.01333f), "000000");
    Place(m_timeCaption, 53, 0u, coreVector2(0.5f, 0.5f), coreVector2(-1.0f, -1.0f), coreVector2(-0.01333f, -0.09333f), "TIME");
    // The right edge lies 0.05067 further in than that of the tenths, which leaves that digit its
    // own space: 12.3 shows as "012." followed by "3".
    Place(m_seconds, 67, 8u, coreVector2(0.5f, 0.5f), coreVector2(-1.0f, -1.0f), coreVector2(-0.064f, -0.01333f), "000.");
    Place(m_tenths, 67, 4u, coreVector2(0.5f, 0.5f), coreVector2(-1.0f, -1.0f), coreVector2(-0.01333f, -0.01333f), "0");
    Place(m_comboCaption, 53, 8u, coreVector2(0.0f, -0.5f), coreVector2(1.0f, 1.0f), coreVector2(-0.24f, 0.01333f), "");
    Place(m_comboValue, 67, 8u, coreVector2(0.0f, -0.5f), coreVector2(-1.0f, 1.0f), coreVector2(0.24f, 0.01333f), "");
    m_scoreCaption.SetColor3(CAPTION_COLOR);
    m_timeCaption.SetColor3(CAPTION_COLOR);
    m_comboCaption.SetColor3(CAPTION_COLOR);

    m_bar.SetProgram("2d_color_program");
    m_bar.SetCenter(coreVector2(0.0f, -0.5f));
    m_bar.SetAlignment(coreVector2(0.0f, 1.0f));
    m_bar.SetPosition(coreVector2(0.0f, 0.0f));
    m_bar.SetSize(coreVector2(0.0f, 0.0f));
    m_bar.SetColor3(coreVector3(0.102f, 0.702f, 1.0f));

    m_fadeIn.Play(true);
}

cHud::~cHud()
{
    m_bar.ReleaseResources();
}

bool cHud::IsFinished() const
{
    return m_fadeOut.GetValue() >= m_fadeOut.GetEnd();
}

void cHud::FadeOut()
{
    m_fadeOut.Play(true);
}

// Blends in two halves: h rises to 1 over the first and then stays, g turns positive only in the
// second. A fraction of 0.25 gives h = 0.5 and (1, 0.5495, 0.3335); 1 gives g = 1 and (0.118,
// 0.745, 0.353).
coreVector3 cHud::BarColor(float fraction)
{
    const float h = std::min(2.0f * fraction, 1.0f);
    const float g = 2.0f * fraction - 1.0f;
    if (g > 0.0f) return coreVector3(1.0f - 0.882f * g, 0.275f + h * (0.549f - 0.079f * g), 0.275f + h * (0.117f - 0.039f * g));
    return coreVector3(1.0f, 0.275f + h * 0.549f, 0.275f + h * 0.117f);
}

void cHud::Update(float score, float time, float multiplier, float barFraction)
{
    if (IsFinished()) return;

    // Floored first because the format would round: 1234.7 shows as 001234, not 001235.
    m_score.SetText(coreUtility::Print("%06.0f", std::floor(score)));
    m_seconds.SetText(coreUtility::Print("%03.0f.", std::floor(time)));
    m_tenths.SetText(coreUtility::Print("%01d", static_cast<int>(10.0f * time) % 10));
    if (multiplier > 1.0f)
    {
        m_comboCaption.SetText("COMBO");
        m_comboValue.SetText(coreUtility::Print("x%01.1f", multiplier));
    }
    else
    {
        m_comboCaption.SetText("");
        m_comboValue.SetText("");
    }

    // After a combo break the game's timer goes on below 0, and so does the fraction: the bar's
    // width turns negative, which mirrors its quad, and a mirrored quad is culled, so nothing shows.
    const coreVector3 color = BarColor(barFraction);
    m_comboValue.SetColor3(color);
    m_bar.SetColor3(color);
    m_bar.SetSize(coreVector2(0.5f * barFraction, 0.01f));
}

void cHud::Move()
{
    if (IsFinished()) return;

    m_fadeIn.Update(1.0f);
    m_fadeOut.Update(1.0f);
    // Both timers advance at the same rate, so a fade-out that starts at a fade-in of 0.4 holds
    // the alpha at 0.4 until the fade-in is complete, then lowers it to 0.
    const float alpha = m_fadeIn.GetValue() - m_fadeOut.GetValue();
    const float pulse = g_pBackground ? g_pBackground->GetBeatPulse() : 1.0f;
    // Only 30 percent of the pulse reaches the labels: 1.2 gives a scale of 1.06. The bar is not
    // scaled.
    const float scale = 1.0f + 0.3f * (pulse - 1.0f);

    for (coreLabel* label : {&m_scoreCaption, &m_score, &m_timeCaption, &m_tenths, &m_seconds, &m_comboCaption, &m_comboValue})
    {
        label->SetAlpha(alpha);
        label->SetScale(scale);
        label->Move();
    }
    m_bar.SetAlpha(alpha);
    m_bar.Move();
}

void cHud::Render()
{
    if (IsFinished() || g_bPause) return;
    for (coreLabel* label : {&m_scoreCaption, &m_score, &m_timeCaption, &m_tenths, &m_seconds, &m_comboCaption, &m_comboValue}) label->Render();
    m_bar.Render();
}

void SetRecordSound(const coreResourcePtr<coreSound>* sound)
{
    std::lock_guard<std::mutex> lock(s_recordLock);
    s_recordSound = sound;
}

cRecordSoundTask::cRecordSoundTask(double playTime)
    : m_playTime(playTime)
{
}

int cRecordSoundTask::operator()()
{
    if (Core::System->GetTotalTime() <= m_playTime) return 10;

    // Held through the play call, so SetRecordSound(nullptr) waits for it and the owner cannot
    // destroy the sound while it is being started.
    std::lock_guard<std::mutex> lock(s_recordLock);
    if (s_recordSound) PlayGameSound(*s_recordSound, nullptr, 0.15f, 1.0f, 0.0f, true);
    return 0;
}
