// The object manager. For now it only marks its place among the engine's managers; the shared
// unit quad and the frame-buffer fallback object come with the object layer.
#pragma once

class coreObjectManager final
{
public:
    coreObjectManager();
    ~coreObjectManager();

    coreObjectManager(const coreObjectManager&) = delete;
    coreObjectManager& operator=(const coreObjectManager&) = delete;
};
