// One run of the whole application for the scripted tests.
#include "tests/game/cAppTestSupport.h"

#include <cstdlib>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreShuffle.h"
#include "engine/foundation/coreUtility.h"
#include "game/Globals.h"
#include "game/cOnline.h"
#include "game/cTextList.h"
#include "tests/online/gjOnlineTestSupport.h"

cAppRun::cAppRun(std::uint32_t seed, const std::vector<std::string>& music)
    : m_previous(std::filesystem::current_path())
    , m_service(GJ_TEST_KEY)
    , m_seed(seed)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(m_folder.GetPath()) / "data";
    fs::create_directory(data);
    // Only folders are linked, so plain files lying directly in the game's "data" are absent from
    // the run. The "music" link is left out when the test brings tracks: with it in place, the
    // track links made below would land inside the game's own folder.
    for (const auto& entry : fs::directory_iterator(fs::path(VELLUNOR_GAME_DIR) / "data"))
        if (entry.is_directory() && !(entry.path().filename() == "music" && !music.empty())) fs::create_directory_symlink(entry.path(), data / entry.path().filename());
    if (!music.empty())
    {
        fs::create_directory(data / "music");
        // Tracks are numbered from 1, so music[0] becomes "track_1.ogg" whatever its own file name
        // is.
        for (std::size_t i = 0u; i < music.size(); ++i)
            fs::create_symlink(fs::path(VELLUNOR_TEST_DATA_DIR) / "music" / music[i], data / "music" / ("track_" + std::to_string(i + 1u) + ".ogg"));
    }
    coreWriteText(m_folder / "config.ini", "[Graphics]\nAntiAliasing = 0\n");
    fs::current_path(m_folder.GetPath());

    m_service.SetReply("/users/auth/", gjReplyBody({{"success", "true"}}));
    for (const char* path : {"/sessions/open/", "/sessions/ping/", "/sessions/close/", "/data-store/get-keys/", "/scores/tables/", "/scores/"}) m_service.SetReply(path, gjReplyBody({{"success", "true"}}));
    m_service.SetReply("/users/", gjReplyBody({{"success", "true"}, {"id", "7"}, {"type", "User"}, {"username", "Rock Star"}}));
    m_service.SetReply("/trophies/", gjTrophiesBody(std::vector<int>(std::begin(SERVICE_TROPHY_IDS), std::end(SERVICE_TROPHY_IDS))));
    m_service.SetReply("/trophies/add-achieved/", gjReplyBody({{"success", "true"}}));
    // The application's own client goes to the stand-in from its first request on.
    setenv(TEST_SERVICE_ROOT_VARIABLE, m_service.Root().c_str(), 1);
    setenv(TEST_SERVICE_KEY_VARIABLE, GJ_TEST_KEY, 1);
}

// The body runs before the members are destroyed, so the process has left the run's folder by the
// time m_folder goes.
cAppRun::~cAppRun()
{
    unsetenv(TEST_SERVICE_ROOT_VARIABLE);
    unsetenv(TEST_SERVICE_KEY_VARIABLE);
    std::filesystem::current_path(m_previous);
}

// Everything that steers the run is set before Core::Run, which returns only when the application
// quits. The globals outlive a run within one test process, so they are put back here and not left
// as an earlier run had them.
int cAppRun::Run(const std::function<float()>& script, const std::function<void(const sSoundPlay&)>& recorder)
{
    // A fresh process's globals.
    g_fTargetSpeed = 1.0f;
    g_fCurrentSpeed = 1.0f;
    g_fMusicPitch = 1.0f;
    g_bPause = false;
    g_bUpsideDown = false;
    g_iEarlyFalls = 0;
    InitGameTexts();
    Core::SetRandomSeed(m_seed);
    coreShuffle::SetClockSeed(m_seed);
    SetSoundRecorder(recorder);
    // Nothing is launched: the target is noted and success reported. The list is not cleared here,
    // so a second Run on the same object adds to it.
    coreUtility::SetExternalOpener([this](const char* target)
                                   {
        m_opened.emplace_back(target);
        return CORE_OK; });
    CoreSystem::SetFrameTimeSource(script);

    const int exitCode = Core::Run();

    // The hooks are static and hold callables that may refer to the test's locals or to this
    // object, so they must not stay installed after the run. The fixed seeds are withdrawn for the
    // same reason: later tests would inherit them.
    CoreSystem::SetFrameTimeSource(nullptr);
    coreUtility::SetExternalOpener(nullptr);
    SetSoundRecorder(nullptr);
    Core::SetRandomSeed(std::nullopt);
    coreShuffle::SetClockSeed(std::nullopt);
    return exitCode;
}
