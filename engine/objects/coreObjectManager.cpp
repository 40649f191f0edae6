// The object manager's place among the engine's managers.
#include "engine/objects/coreObjectManager.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

coreObjectManager::coreObjectManager()
{
    Core::Log->Info("Object Manager created");
}

coreObjectManager::~coreObjectManager()
{
    Core::Log->Info("Object Manager destroyed");
}
