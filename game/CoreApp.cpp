// The application object: the engine's hooks into the game, and the set-up and tear-down order
// of the game's process-wide objects.
#include "engine/foundation/CoreApp.h"

#include <cmath>
#include <memory>
#include <vector>

#include <SDL2/SDL_scancode.h>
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
#include "engine/graphics/coreProgram.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cBackground.h"
#include "game/cBeverage.h"
#include "game/cGame.h"
#include "game/cGameFlow.h"
#include "game/cMenu.h"
#include "game/cOnline.h"
#include "game/cPlate.h"
#include "game/cPopupText.h"
#include "game/cRay.h"
#include "game/cRock.h"
#include "game/cTrap.h"

namespace
{
// The three tracks, in the order whose tempos the dance floor's beat knows.
constexpr const char* MUSIC_FILES[] = {"data/music/track_1.ogg", "data/music/track_2.ogg", "data/music/track_3.ogg"};

// The C key, or a touch within a tenth of the window of a corner.
bool SpecialModeHeld()
{
    if (Core::Input->GetKeyboardButton(SDL_SCANCODE_C, CORE_BUTTON_HOLD)) return true;
    for (int finger = 0; finger < 5; ++finger)
    {
        const coreVector2 position = Core::Input->GetTouchPosition(finger);
        if (Core::Input->GetTouchButton(finger, CORE_BUTTON_HOLD) && std::abs(position.x) > 0.4f && std::abs(position.y) > 0.4f) return true;
    }
    return false;
}

// Never moved or drawn: they keep every resource of the game objects loaded from start to exit,
// so starting a game or placing a drink never waits for a load.
std::vector<std::unique_ptr<coreObject3D>> s_preload;
// Every registered program, held from start to exit for the same reason. A program that only a
// game holds (the plates', traps' and rays' instanced ones) was unloaded with each game and
// linked again at the next start, and every link again left memory behind in Mesa's software
// renderer: a session grew by about 1.1 MiB a game.
std::vector<coreResourcePtr<coreProgram>> s_programs;

void SetTrackGain(coreMusic* music)
{
    const float volume = Core::Config->GetFloat("Audio", "MusicVolume", 1.0f);
    // Half the volume while paused and on the results page (a game whose rock has fallen out).
    const bool results = g_pGame && g_pGame->GetRock().GetPosition().z < ROCK_OUT;
    music->SetGain(volume * ((g_bPause || results) ? 0.5f : 1.0f));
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
    g_pMenu = std::make_unique<cMenu>();
    g_pPopupText = std::make_unique<cPopupText>();
    g_pOnline = std::make_unique<cOnline>();
    g_pMenu->LoadRecords();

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

    s_preload.push_back(std::make_unique<cSunrise>());
    s_preload.push_back(std::make_unique<cMojito>());
    s_preload.push_back(std::make_unique<cBlue>());
    s_preload.push_back(std::make_unique<cCoola>());
    s_preload.push_back(std::make_unique<cRock>());
    s_preload.push_back(std::make_unique<cPlate>(0.0f, coreVector2(1.0f, 1.0f)));
    s_preload.push_back(std::make_unique<cRay>(coreVector3(1.0f, 1.0f, 1.0f)));
    s_preload.push_back(std::make_unique<cTrap>());
    for (const cProgramEntry& entry : RESOURCE_PROGRAMS) s_programs.emplace_back(Core::ResourceManager->Load<coreProgram>(entry.name, true, nullptr));
}

void CoreApp::Exit()
{
    for (std::unique_ptr<coreObject3D>& instance : s_preload) instance.reset();
    s_preload.clear();
    s_programs.clear();
    g_pOnline.reset();
    g_pPopupText.reset();
    g_pGame.reset();
    g_pMenu.reset();
    g_pBackground.reset();
    g_pParticleSystem.reset();

    std::lock_guard<std::mutex> lock(g_musicPlayerLock);
    g_pMusicPlayer.reset();
}

void CoreApp::Move()
{
    const float frameTime = Core::System->GetTime(-1);

    g_pMenu->Move();
    switch (g_pMenu->GetStatus())
    {
    case 1:
        g_pGame.reset();
        g_pGame = std::make_unique<cGame>(SpecialModeHeld());
        break;
    case 2:
        g_pGame.reset();
        g_fTargetSpeed = 1.0f;
        g_fCurrentSpeed = 1.0f;
        g_bUpsideDown = false;
        g_pBackground->ChangePalette();
        g_pBackground->GenerateFloor();
        break;
    default: break;
    }
    // Menu pages with no game and the pause page play nothing: the engine may hold them at a
    // lower rate (it does where the processor draws every pixel).
    Core::System->SetFrameIdle(!g_pGame || g_bPause);

    UpdateGameSpeed(frameTime);
    UpdateCamera();

    if (!g_bPause)
    {
        g_pBackground->Move();
        if (g_pGame) g_pGame->Move();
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
    if (g_pGame) g_pGame->RenderSolid();
    g_pBackground->Render();
    if (g_pGame) g_pGame->Render();

    glDisable(GL_DEPTH_TEST);
    g_pPopupText->Render();
    g_pMenu->Render();
    glEnable(GL_DEPTH_TEST);
}
