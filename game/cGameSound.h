// The one way the game plays its sounds, so that tests can record what would be heard.
#pragma once

#include <functional>
#include <string>

#include "engine/audio/coreSound.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"

struct sSoundPlay
{
    std::string name;   // the sound's resource name
    float volume;
    float pitch;
    float pitchSpread;
    bool relative;          // to the listener, else at the position
    coreVector3 position;
};

// Plays at the position, or relative to the listener; a sound not loaded (yet) stays silent.
// May run on the resource thread (the record sound).
void PlayGameSound(const coreResourcePtr<coreSound>& sound, const void* reference, float volume, float pitch, float pitchSpread, bool relative, const coreVector3& position = coreVector3());

// Test seam: while set, plays go to the recorder instead of the audio interface (also for
// sounds not loaded). Set it before any thread plays and clear it after.
void SetSoundRecorder(std::function<void(const sSoundPlay&)> recorder);

// The sound registered under the name (a new handle without file when there is none).
coreResourcePtr<coreSound> GameSound(const char* name);
