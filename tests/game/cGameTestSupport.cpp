// Shared set-up of the game's tests.
#include "tests/game/cGameTestSupport.h"

#include <cmath>
#include <filesystem>

#include <AL/al.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreMusicPlayer.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/Globals.h"
#include "game/InitResources.h"
#include "game/cBackground.h"
#include "game/cBeverage.h"
#include "game/cGame.h"
#include "game/cMenu.h"
#include "game/cPopupText.h"
#include "game/cTextList.h"
#include "tests/game/cTestEvents.h"

// Sets up and tears down the state the game's tests run in, in layers. The base fixture starts an
// engine and gives the random table and the speed, pause and direction globals known values. The
// world fixture then enters the game's folder, registers its resources, routes sounds and launches
// into its own vectors and builds the global objects, which Frame moves around the step under
// test. Destructors undo this in reverse, so hooks and globals do not outlive their fixture. The
// music fixture does the same for audio and its player, for one scope.
cGameTest::cGameTest(const std::string& config)
{
    coreTestEngine::Options options = coreRenderOptions();
    options.config += config;
    m_engine = std::make_unique<coreTestEngine>(options);
    SeedRandom(1u);
    g_fTargetSpeed = 1.0f;
    g_fCurrentSpeed = 1.0f;
    g_fMusicPitch = 1.0f;
    g_bPause = false;
    g_bUpsideDown = false;
}

cGameTest::~cGameTest()
{
    delete Core::Rand;
    Core::Rand = nullptr;
    m_engine.reset();
}

void cGameTest::SeedRandom(std::uint32_t seed)
{
    // Deleting null does nothing, so this serves the first seeding as well as a later one.
    delete Core::Rand;
    Core::Rand = new coreRand(2048u, seed);
}

float cGameTest::SetChannelTime(int channel, float time)
{
    coreSettleFrameTime(1.0f / 60.0f);
    return coreSetChannelTime(channel, time, 1.0f / 60.0f);
}

// The folder is saved in the initializer list, after the base has started its engine and before
// the body changes it.
cGameWorldTest::cGameWorldTest()
    : m_previousFolder(std::filesystem::current_path())
{
    // The game's own data, registered as the game does it.
    std::filesystem::current_path(VELLUNOR_GAME_DIR);
    InitResources();

    // Both hooks capture this fixture, so the destructor has to clear them before the vectors they
    // fill are gone.
    SetSoundRecorder([this](const sSoundPlay& play)
                     { m_sounds.push_back(play); });
    coreUtility::SetExternalOpener([this](const char* target)
                                   {
        m_opened.emplace_back(target);
        return CORE_OK; });
    InitGameTexts();
    g_iEarlyFalls = 0;
    g_pParticleSystem = std::make_unique<coreParticleSystem>(128u);
    g_pBackground = std::make_unique<cBackground>();
    g_pMenu = std::make_unique<cMenu>();
    g_pPopupText = std::make_unique<cPopupText>();

    // As the application does: one of each drink keeps their models loaded, so a drink placed
    // by a test has its collision radius at once.
    m_preload.push_back(std::make_unique<cSunrise>());
    m_preload.push_back(std::make_unique<cMojito>());
    m_preload.push_back(std::make_unique<cBlue>());
    m_preload.push_back(std::make_unique<cCoola>());
    LoadResources();
    coreSettleFrameTime(1.0f / 60.0f);
}

void cGameWorldTest::LoadResources()
{
    // The number of passes is fixed, so objects must exist before the call for their models to be
    // picked up.
    for (int pass = 0; pass < 100; ++pass) Core::ResourceManager->UpdateResources();
}

cGameWorldTest::~cGameWorldTest()
{
    // Tests create the game themselves; resetting an empty pointer does nothing. It goes before
    // the global objects, which follow in reverse order of creation.
    g_pGame.reset();
    m_preload.clear();
    g_pPopupText.reset();
    g_pMenu.reset();
    g_pBackground.reset();
    g_pParticleSystem.reset();
    coreUtility::SetExternalOpener(nullptr);
    SetSoundRecorder(nullptr);
    std::filesystem::current_path(m_previousFolder);
}

void cGameWorldTest::Frame(const std::function<void()>& move, float frameTime, std::initializer_list<SDL_Event> events)
{
    // Events go in before the buttons update, so the step under test sees a press in this same
    // frame.
    for (const SDL_Event& event : events) Core::Input->ProcessEvent(event);
    Core::Input->UpdateButtons();
    g_pBackground->Move();
    if (move) move();
    g_pParticleSystem->Move();
    g_pPopupText->Move();
    // Cleared only after every move, so one frame's presses do not reach the next.
    Core::Input->ClearButtons();
    coreRunFrame(frameTime);
}

std::vector<sSoundPlay> cGameWorldTest::Plays(const std::string& name) const
{
    std::vector<sSoundPlay> plays;
    for (const sSoundPlay& play : m_sounds)
        if (play.name == name) plays.push_back(play);
    return plays;
}

SDL_Event cGameWorldTest::Key(SDL_Scancode scancode, bool down)
{
    return KeyEvent(scancode, down);
}

SDL_Event cGameWorldTest::MouseAt(const coreObject2D& object)
{
    return MouseMotionAt(object);
}

SDL_Event cGameWorldTest::MouseButton(bool down)
{
    return MouseButtonEvent(down);
}

cMusicFixture::cMusicFixture()
{
    Core::Audio = new CoreAudio();
    g_pMusicPlayer = std::make_unique<coreMusicPlayer>();
    for (const char* name : {"tone_440.ogg", "tone_660.ogg", "sequence.ogg"})
        EXPECT_EQ(g_pMusicPlayer->AddMusicFile((std::string(VELLUNOR_TEST_DATA_DIR) + "/music/" + name).c_str()), CORE_OK);
    g_pMusicPlayer->Order();
}

cMusicFixture::~cMusicFixture()
{
    g_pMusicPlayer.reset();
    delete Core::Audio;
    Core::Audio = nullptr;
}

float cMusicFixture::CurrentGain()
{
    // Stays at -1 when there is no source; a real gain is never negative, so silence (0) remains
    // distinguishable.
    float gain = -1.0f;
    const unsigned source = g_pMusicPlayer->GetCurrentMusic()->GetSource();
    if (source) alGetSourcef(source, AL_GAIN, &gain);
    return gain;
}
