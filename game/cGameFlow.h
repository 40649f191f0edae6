// The application's per-frame rules that need no window: configuration defaults, the game
// speed with its time channels, the camera, the music pitch and the music-start task.
#pragma once

#include "engine/foundation/coreVector.h"

constexpr float SOUND_VOLUME_DEFAULT = 7.0f; // the game's sound scale runs from 0 to 10
constexpr float MUSIC_VOLUME_FACTOR = 0.07f;
constexpr int QUALITY_UNSET = 10;
constexpr int QUALITY_DEFAULT = 2;

// The game's configuration rules at every start: sound volume 7.0 for a missing, unreadable or
// 1.0 value, music volume from it, quality 2 for a missing one, stencil 0 and no alpha channel.
void NormaliseConfiguration();

// The current speed follows the target (at most 5 per second beyond a distance of 1) and feeds
// time channels 0 and 1; both stand still while paused.
void UpdateGameSpeed(float frameTime);
// The music pitch follows the game speed (1.05 at rest), also while paused.
void UpdateMusicPitch(float frameTime);

constexpr coreVector3 CAMERA_POSITION = coreVector3(0.0f, -70.0f, 51.0f);
// Up, or down while the game runs upside down.
coreVector3 CameraOrientation();
void UpdateCamera();

// Runs among the resource thread's tasks: 10 (again next frame) until the total running time
// has passed 0.5 s and while the current track plays, then starts it and returns 0.
int StartMusicTask();
