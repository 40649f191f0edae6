// The in-game display: score top left, time top right, and the combo multiplier with the bar of
// the combo window at the bottom; fades in at the start and out after the fall.
#pragma once

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreTimer.h"
#include "engine/foundation/coreVector.h"
#include "engine/interface/coreLabel.h"
#include "engine/objects/coreObject2D.h"

class cHud final
{
public:
    cHud();
    ~cHud();

    cHud(const cHud&) = delete;
    cHud& operator=(const cHud&) = delete;

    // Nothing once the fade-out has ended.
    void Update(float score, float time, float multiplier, float barFraction);
    void Move();
    void Render();

    // Starts the fade-out (once the rock has fallen out).
    void FadeOut();

    // The combo colour of a bar fraction: red at 0, yellow at 0.5, green at 1.
    static coreVector3 BarColor(float fraction);

    const coreLabel& GetScore() const { return m_score; }
    const coreLabel& GetSeconds() const { return m_seconds; }
    const coreLabel& GetTenths() const { return m_tenths; }
    const coreLabel& GetComboCaption() const { return m_comboCaption; }
    const coreLabel& GetComboValue() const { return m_comboValue; }
    const coreObject2D& GetBar() const { return m_bar; }
    const coreTimer& GetFadeIn() const { return m_fadeIn; }
    const coreTimer& GetFadeOut() const { return m_fadeOut; }
    bool IsFinished() const;

private:
    coreLabel m_scoreCaption;
    coreLabel m_score;
    coreLabel m_timeCaption;
    coreLabel m_seconds;
    coreLabel m_tenths;
    coreLabel m_comboCaption;
    coreLabel m_comboValue;
    coreObject2D m_bar;
    coreTimer m_fadeIn;
    coreTimer m_fadeOut;
};

// The sound the record task plays, registered by its owner (the menu) for its lifetime: a task
// still queued when the owner goes finds none and plays nothing.
void SetRecordSound(const coreResourcePtr<coreSound>* sound);

// The menu queues it on the resource thread after a new record: 10 until the total running
// time has passed the point in time, then it plays the record sound once and returns 0.
// Runs on the resource thread.
class cRecordSoundTask final
{
public:
    explicit cRecordSoundTask(double playTime);
    int operator()();

private:
    double m_playTime;
};
