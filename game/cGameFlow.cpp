// The application's per-frame rules.
#include "game/cGameFlow.h"

#include <algorithm>

#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/graphics/CoreGraphics.h"
#include "game/Globals.h"

// Fills in settings at start and then, frame by frame, eases the game speed toward its target and
// derives the time channels and music pitch from it. UpdateMusicPitch reads the speed that
// UpdateGameSpeed leaves behind, while the camera depends on the upside-down flag alone.
// StartMusicTask waits for its moment by being called again.
void NormaliseConfiguration()
{
    float soundVolume = Core::Config->GetFloat("Audio", "SoundVolume", 1.0f);
    // A missing key reads as 1.0, so a stored 1.0 also becomes 7.0; music then gets 7.0 * 0.07 =
    // 0.49.
    if (soundVolume >= 0.9999f && soundVolume <= 1.0001f)
    {
        soundVolume = SOUND_VOLUME_DEFAULT;
        Core::Config->SetFloat("Audio", "SoundVolume", soundVolume);
    }
    Core::Config->SetFloat("Audio", "MusicVolume", soundVolume * MUSIC_VOLUME_FACTOR);

    if (Core::Config->GetInt("Graphics", "Quality", QUALITY_UNSET) == QUALITY_UNSET) Core::Config->SetInt("Graphics", "Quality", QUALITY_DEFAULT);

    // Both are read when the window is made, so they take effect from the next start.
    Core::Config->SetInt("Graphics", "StencilSize", 0);
    Core::Config->SetBool("Graphics", "AlphaChannel", false);
}

void UpdateGameSpeed(float frameTime)
{
    if (g_bPause)
    {
        Core::System->SetTimeSpeed(0, 0.0f);
        Core::System->SetTimeSpeed(1, 0.0f);
        return;
    }
    g_fCurrentSpeed += std::clamp(g_fTargetSpeed - g_fCurrentSpeed, -1.0f, 1.0f) * frameTime * 5.0f;
    Core::System->SetTimeSpeed(0, g_fCurrentSpeed);
    // Channel 1 keeps normal speed up to 2.2 and then grows in proportion: 3.3 gives 1.5.
    Core::System->SetTimeSpeed(1, g_fCurrentSpeed > 2.2f ? g_fCurrentSpeed / 2.2f : 1.0f);
}

void UpdateMusicPitch(float frameTime)
{
    const float target = 1.05f + std::max(0.0f, (g_fCurrentSpeed - 1.5f) * 0.16667f);
    g_fMusicPitch += std::clamp(target - g_fMusicPitch, -1.0f, 1.0f) * frameTime * 0.8f;
}

coreVector3 CameraOrientation()
{
    return coreVector3(0.0f, 0.0f, g_bUpsideDown ? -1.0f : 1.0f);
}

void UpdateCamera()
{
    // The direction is the negated camera position, so the view aims at the origin.
    Core::Graphics->SetCamera(CAMERA_POSITION, coreVector3(0.0f, 70.0f, -51.0f).Normalized(), CameraOrientation());
}

int StartMusicTask()
{
    // The player is deleted at exit under this lock, so a task still queued then finds none.
    std::lock_guard<std::mutex> lock(g_musicPlayerLock);
    if (!g_pMusicPlayer) return 0;
    if (Core::System->GetTotalTime() <= GAME_MUSIC_DELAY) return 10;

    coreMusic* music = g_pMusicPlayer->GetCurrentMusic();
    if (music->IsPlaying()) return 10;
    music->Play();
    return 0;
}
