// The game's process-wide objects and values, owned by the application object; the parts of the
// game reach each other through them. Main thread only, unless a comment says otherwise.
#pragma once

#include <memory>
#include <mutex>

class cBackground;
class cGame;
class cMenu;
class cOnline;
class cPopupText;
class coreMusicPlayer;
class coreParticleSystem;

// The current game, or none.
extern std::unique_ptr<cGame> g_pGame;
extern std::unique_ptr<cMenu> g_pMenu;
extern std::unique_ptr<cBackground> g_pBackground;
extern std::unique_ptr<cPopupText> g_pPopupText;
extern std::unique_ptr<cOnline> g_pOnline;
extern std::unique_ptr<coreParticleSystem> g_pParticleSystem;
// The music-start task reads it on the resource thread: it is replaced and deleted only under
// g_musicPlayerLock, which the task holds while it uses the player.
extern std::unique_ptr<coreMusicPlayer> g_pMusicPlayer;
extern std::mutex g_musicPlayerLock;

// The game speed (1.0 outside a game) and the music pitch that follows it.
extern float g_fTargetSpeed;
extern float g_fCurrentSpeed;
extern float g_fMusicPitch;
extern bool g_bPause;
extern bool g_bUpsideDown;
// Falls within the first 10 s of a game during this run.
extern int g_iEarlyFalls;

// The listener, camera and view the application sets.
constexpr float GAME_FIELD_OF_VIEW = 0.9599311f; // 55 degrees
constexpr float GAME_NEAR_CLIP = 0.1f;
constexpr float GAME_FAR_CLIP = 700.0f;
constexpr int GAME_PARTICLES = 128;
// The music starts once the total running time has passed this.
constexpr double GAME_MUSIC_DELAY = 0.5;
