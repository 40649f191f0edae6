// The game's process-wide objects and values; the application object creates and deletes them.
#include "game/Globals.h"

#include "engine/audio/coreMusicPlayer.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/cBackground.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cPopupText.h"

// Holds the objects and values the game's parts share. Each pointer starts empty, and speeds and
// pitch start at 1.0, so nothing is scaled before a game. The unique_ptr destructors used here
// need the complete classes, hence the class headers.
std::unique_ptr<cGame> g_pGame;
std::unique_ptr<cMenu> g_pMenu;
std::unique_ptr<cBackground> g_pBackground;
std::unique_ptr<cPopupText> g_pPopupText;
std::unique_ptr<cOnline> g_pOnline;
std::unique_ptr<coreParticleSystem> g_pParticleSystem;
std::unique_ptr<coreMusicPlayer> g_pMusicPlayer;
std::mutex g_musicPlayerLock;

float g_fTargetSpeed = 1.0f;
float g_fCurrentSpeed = 1.0f;
float g_fMusicPitch = 1.0f;
bool g_bPause = false;
bool g_bUpsideDown = false;
int g_iEarlyFalls = 0;
