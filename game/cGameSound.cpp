// The game's sound plays and their test recorder.
#include "game/cGameSound.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"

namespace
{
// Diverts every play while set: PlayGameSound hands over the call's values and returns before it
// reaches the audio interface.
std::function<void(const sSoundPlay&)> s_recorder;
}

void PlayGameSound(const coreResourcePtr<coreSound>& sound, const void* reference, float volume, float pitch, float pitchSpread, bool relative, const coreVector3& position)
{
    if (s_recorder)
    {
        // This comes before the status check, so unloaded sounds are recorded too; a pointer
        // without a handle gives an empty name.
        s_recorder(sSoundPlay{sound.GetHandle() ? sound.GetHandle()->name : std::string(), volume, pitch, pitchSpread, relative, position});
        return;
    }
    // A play requested before the sound has loaded is dropped, not queued.
    if (!sound.IsUsable() || sound.GetStatus() != CORE_OK) return;
    if (relative) sound->PlayRelative(reference, volume, pitch, pitchSpread, false);
    else sound->PlayPosition(reference, volume, pitch, pitchSpread, false, position);
}

void SetSoundRecorder(std::function<void(const sSoundPlay&)> recorder)
{
    s_recorder = std::move(recorder);
}

coreResourcePtr<coreSound> GameSound(const char* name)
{
    return coreResourcePtr<coreSound>(Core::ResourceManager->Load<coreSound>(name, true, nullptr));
}
