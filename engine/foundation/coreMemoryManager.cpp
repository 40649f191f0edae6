// The memory manager: created and destroyed with the engine.
#include "engine/foundation/coreMemoryManager.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"

coreMemoryManager::coreMemoryManager()
{
    m_memory.reserve(4u);
    Core::Log->Info("Memory Manager created");
}

coreMemoryManager::~coreMemoryManager()
{
    m_memory.clear();
    Core::Log->Info("Memory Manager destroyed");
}
