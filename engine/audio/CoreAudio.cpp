// The audio interface's place in start-up and shut-down.
#include "engine/audio/CoreAudio.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

CoreAudio::CoreAudio()
{
    Core::Log->Header("Audio Interface");
}

CoreAudio::~CoreAudio()
{
    Core::Log->Info("Audio Interface shut down");
}
