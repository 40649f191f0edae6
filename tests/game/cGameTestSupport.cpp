// Shared set-up of the game's tests.
#include "tests/game/cGameTestSupport.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreRand.h"
#include "game/Globals.h"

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
    delete Core::Rand;
    Core::Rand = new coreRand(2048u, seed);
}

float cGameTest::SetChannelTime(int channel, float time)
{
    coreSettleFrameTime(1.0f / 60.0f);
    return coreSetChannelTime(channel, time, 1.0f / 60.0f);
}
