// A table of weak shared pointers to untyped memory by name.
#pragma once

#include <memory>

#include "engine/foundation/coreKeyTable.h"

class coreMemoryManager final
{
public:
    coreMemoryManager();
    ~coreMemoryManager();

    coreMemoryManager(const coreMemoryManager&) = delete;
    coreMemoryManager& operator=(const coreMemoryManager&) = delete;

private:
    coreKeyTable<std::weak_ptr<void>> m_memory;
};
