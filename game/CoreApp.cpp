// The application object: the engine's hooks into the game, and the set-up and tear-down order
// of the game's process-wide objects.
#include "engine/foundation/CoreApp.h"

#include <SDL2/SDL_video.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cBackground.h"
#include "game/cGameFlow.h"
#include "game/cOnline.h"
#include "game/cPopupText.h"

namespace
{
// The three tracks, in the order whose tempos the dance floor's beat knows.
constexpr const char* MUSIC_FILES[] = {"data/music/track_1.ogg", "data/music/track_2.ogg", "data/music/track_3.ogg"};

void SetTrackGain(coreMusic* music)
{
    const float volume = Core::Config->GetFloat("Audio", "MusicVolume", 1.0f);
    // TODO(16): half the volume also on the results page (a game whose rock has fallen).
    music->SetGain(volume * (g_bPause ? 0.5f : 1.0f));
}
}

void CoreApp::Setup()
{
    SDL_SetWindowTitle(Core::System->GetWindow(), "Vellunor");
    Core::System->SetWindowIcon("data/textures/game_icon.png");
    Core::Graphics->SetView(Core::System->GetResolution(), GAME_FIELD_OF_VIEW, GAME_NEAR_CLIP, GAME_FAR_CLIP);
#if defined(_WIN32)
    Core::Input->SetCursorImage("data/textures/default_cursor.png");
#else
    Core::Input->SetCursorImage("data/textures/default_cursor_low.png");
#endif
    InitResources();
}

void CoreApp::Init()
{
    Core::Audio->SetListener(coreVector3(0.0f, -20.0f, -20.0f), coreVector3(0.0f, 0.0f, 0.0f), coreVector3(0.0f, 70.0f, -51.0f).Normalized(), coreVector3(0.0f, 0.0f, 1.0f));
    NormaliseConfiguration();

    g_pBackground = std::make_unique<cBackground>();
    g_pPopupText = std::make_unique<cPopupText>();
    g_pOnline = std::make_unique<cOnline>();

    {
        auto player = std::make_unique<coreMusicPlayer>();
        for (const char* file : MUSIC_FILES) player->AddMusicFile(file);
        player->Shuffle();
        player->SetRepeat(CORE_MUSIC_REPEAT_LIST);
        std::lock_guard<std::mutex> lock(g_musicPlayerLock);
        g_pMusicPlayer = std::move(player);
    }
    Core::ResourceManager->AttachFunction(StartMusicTask);

    g_pParticleSystem = std::make_unique<coreParticleSystem>(GAME_PARTICLES);
    g_pParticleSystem->SetTexture(0u, "effect_particle.png");
    g_pParticleSystem->SetProgram("particle_program");
}

void CoreApp::Exit()
{
    g_pOnline.reset();
    g_pPopupText.reset();
    g_pBackground.reset();
    g_pParticleSystem.reset();

    std::lock_guard<std::mutex> lock(g_musicPlayerLock);
    g_pMusicPlayer.reset();
}

void CoreApp::Move()
{
    const float frameTime = Core::System->GetTime(-1);

    UpdateGameSpeed(frameTime);
    UpdateCamera();

    if (!g_bPause)
    {
        g_pBackground->Move();
        g_pParticleSystem->Move();
        g_pPopupText->Move();
    }
    g_pOnline->Update();

    UpdateMusicPitch(frameTime);
    g_pMusicPlayer->GetCurrentMusic()->SetPitch(g_fMusicPitch);
    if (g_pMusicPlayer->Update()) SetTrackGain(g_pMusicPlayer->GetCurrentMusic());
}

void CoreApp::Render()
{
    g_pBackground->Render();

    glDisable(GL_DEPTH_TEST);
    g_pPopupText->Render();
    glEnable(GL_DEPTH_TEST);
}
