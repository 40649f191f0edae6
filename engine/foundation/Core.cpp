// The engine root: start-up, the main loop, shut-down and reset, in their fixed orders.
//
// Each singleton is stored in Core as soon as its constructor returns, so every constructor may
// use the ones made before it; shut-down destroys them in the reverse dependency order.
#include "engine/foundation/Core.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreMemoryManager.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "engine/objects/coreObjectManager.h"

namespace
{
template <typename T>
void Destroy(T*& singleton)
{
    delete singleton;
    singleton = nullptr;
}
}

void Core::Init()
{
    coreProgram::ResetLinkCounts();
    Log = new coreLog("logfile.html");
    Log->Header("Utilities");
    Config = new coreConfig("config.ini");
    if (!Log->IsWritable())
    {
        // Every warning goes to the log, so without it the player learns from nothing else that
        // this run leaves nothing behind.
        // The first line lost may have said so already: then only what it could not know.
        const char* addition = Config->CanSave() ? "" : ": settings and records are not saved";
        if (!Log->TellNotWritable(addition) && addition[0]) std::fprintf(stderr, "Settings and records are not saved\n");
    }

    const std::uint32_t seed = s_randomSeed ? *s_randomSeed : (CORE_BUILD_OPTION(_CORE_DEBUG_) ? 0u : static_cast<std::uint32_t>(std::time(nullptr)));
    Rand = new coreRand(2048u, seed);

    System = new CoreSystem();
    Graphics = new CoreGraphics();
    Audio = new CoreAudio();
    Input = new CoreInput();

    Log->Header("Managers");
    MemoryManager = new coreMemoryManager();
    ResourceManager = new coreResourceManager();
    ObjectManager = new coreObjectManager();

    const std::string language = Config->GetString("System", "Language", "data/languages/english.lng");
    Language = new coreLanguage(language.c_str());

    Log->Header("Application Init");
    CoreApp* application = new CoreApp();
    application->Setup();
    application->Init();
    Application = application;

    // Every program the start asked for has been linked or has failed by now (on either thread).
    // Without a single one nothing but a black window would be shown.
    ResourceManager->UpdateResources();
    if (coreProgram::GetFailedLinks() && !coreProgram::GetLinks()) Log->Error("No shader program could be linked, so nothing can be drawn");
    // Half a set of programs draws a game nobody can use: the shared code and the programs
    // the application requires must all be there.
    if (coreShader::IsGlobalCodeMissing()) Log->Error("Shader (data/shaders/global.glsl) could not be loaded, so the shaders cannot be built");
    const std::string required = coreProgram::GetFailedRequired();
    if (!required.empty()) Log->Error("Program (%s) could not be linked, and the game cannot be used without it", required.c_str());
    Log->Header("Application Run");
}

void Core::Exit()
{
    Log->Header("Shut Down");

    if (Application)
    {
        Application->Exit();
        Destroy(Application);
    }
    Destroy(ObjectManager);
    Destroy(ResourceManager);
    Destroy(MemoryManager);
    Destroy(Input);
    Destroy(Audio);
    Destroy(Graphics);
    Destroy(System);
    Destroy(Rand);
    Destroy(Language);
    Destroy(Config);
    Destroy(Log);
}

int Core::Run()
{
    Init();

    // The getter writes "false" back whenever the value is not true.
    if (!Config->GetBool("System", "DebugMode", false))
    {
        if (!CORE_BUILD_OPTION(_CORE_DEBUG_))
        {
            Log->SetLevel(CORE_LOG_WARNING | CORE_LOG_ERROR);
            Log->Warning("Logging level reduced");
        }
    }

    while (System->UpdateEvents())
    {
        Input->UpdateButtons();
        Application->Move();
        Application->Render();
        Graphics->UpdateScreen();
        System->HoldFrameRate();
        System->UpdateTime();
        Input->ClearButtons();

        // Without a running resource thread its work is done here, so nothing queued is lost.
        if (ResourceManager->RunsOnMainThread())
        {
            ResourceManager->UpdateFunctions();
            ResourceManager->UpdateResources();
        }
    }

    Log->SetLevel(CORE_LOG_ALL);
    Exit();
    return 0;
}

void Core::Reset()
{
    Log->Warning("Reset started");

    const float fieldOfView = Graphics->GetFOV();
    const float nearClip = Graphics->GetNearClip();
    const float farClip = Graphics->GetFarClip();
    const coreVector3 camPosition = Graphics->GetCamPosition();
    const coreVector3 camDirection = Graphics->GetCamDirection();
    const coreVector3 camOrientation = Graphics->GetCamOrientation();
    coreLight lights[CORE_GRAPHICS_LIGHTS];
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i) lights[i] = Graphics->GetLight(i);

    const double totalTime = System->GetTotalTime();
    const std::uint32_t currentFrame = System->GetCurrentFrame();
    float timeSpeeds[CORE_SYSTEM_TIMES];
    for (int i = 0; i < CORE_SYSTEM_TIMES; ++i) timeSpeeds[i] = System->GetTimeSpeed(i);

    ResourceManager->Reset(false);

    Destroy(Input);
    Destroy(Graphics);
    Destroy(System);
    System = new CoreSystem();
    Graphics = new CoreGraphics();
    Input = new CoreInput();

    Application->Setup();
    ResourceManager->Reset(true);

    System->SetTotalTime(totalTime);
    System->SetCurrentFrame(currentFrame);
    Graphics->SetView(System->GetResolution(), fieldOfView, nearClip, farClip);
    Graphics->SetCamera(camPosition, camDirection, camOrientation);
    for (int i = 0; i < CORE_SYSTEM_TIMES; ++i) System->SetTimeSpeed(i, timeSpeeds[i]);
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i) Graphics->SetLight(i, lights[i].position, lights[i].direction, lights[i].value);

    Log->Warning("Reset finished");
}
