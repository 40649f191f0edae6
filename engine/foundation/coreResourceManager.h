// The resource manager: every named resource, file and archive, the relations, and the
// resource thread that loads in the background.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_set>
#include <utility>

#include <SDL2/SDL_atomic.h>

#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreKeyTable.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreThread.h"

// Lock order: a thread that needs both locks takes the handle lock first (a resource load looks
// files up while the load pass holds the handle lock); no path takes the handle lock while it
// holds the file lock.
class coreResourceManager final : public coreThread
{
public:
    coreResourceManager();
    ~coreResourceManager() override;

    // The handle of a name; a new name creates the resource (with the extra constructor
    // arguments) and looks up the file of the path. Owned by the manager. The resource is
    // constructed under the handle lock, so its constructor must not call the manager.
    template <typename T, typename... A>
    coreResourceHandle* Load(const char* name, bool automatic, const char* path, A&&... arguments);
    // A private resource, owned by the returned pointer until it is given back with Free.
    template <typename T>
    coreResourcePtr<T> LoadNew();
    // Gives a private resource back: it is unloaded and deleted. A pointer to a named handle is
    // only released, since the handle belongs to the table and may be shared.
    void Free(coreResourcePtrBase* pointer);

    // A file on disk or in a loaded archive; never none (a missing file has no data).
    coreFile* RetrieveFile(const char* path);
    coreArchive* RetrieveArchive(const char* path);

    // One load pass: every referenced, automatic, pending handle is loaded, in registration order.
    void UpdateResources();
    // false: thread stopped, relations told, handles unloaded; true: relations told, thread started.
    void Reset(bool init);

    // True when load passes and attached tasks must run on the main thread.
    bool RunsOnMainThread() const { return !IsActive(); }

    void BindRelation(coreResourceRelation* relation);
    void UnbindRelation(coreResourceRelation* relation);

    std::size_t GetNumHandles() const { return m_handles.size(); }

protected:
    // Run on the resource thread.
    int InitThread() override;
    int RunThread() override;
    int ExitThread() override;

private:
    coreKeyTable<std::unique_ptr<coreResourceHandle>> m_handles;   // Guarded by m_handleLock.
    coreKeyTable<std::unique_ptr<coreArchive>> m_archives;         // Guarded by m_fileLock.
    coreKeyTable<std::unique_ptr<coreFile>> m_files;               // Guarded by m_fileLock.
    std::unordered_set<coreResourceRelation*> m_relations;
    // Private handles until they are given back with Free; whatever is left goes with the manager.
    std::unordered_set<std::unique_ptr<coreResourceHandle>> m_private;   // Guarded by m_handleLock.

    SDL_SpinLock m_handleLock;
    SDL_SpinLock m_fileLock;
    // Written by Reset on the main thread, read by every load pass (also the resource thread's).
    std::atomic<bool> m_active;
    // Set by the resource thread when its GL set-up is done; Reset waits for it.
    std::atomic<bool> m_threadSetUp = false;
};

template <typename T, typename... A>
coreResourceHandle* coreResourceManager::Load(const char* name, bool automatic, const char* path, A&&... arguments)
{
    SDL_AtomicLock(&m_handleLock);
    if (m_handles.count(name))
    {
        coreResourceHandle* existing = m_handles[name].get();
        SDL_AtomicUnlock(&m_handleLock);
        return existing;
    }

    coreFile* file = path ? RetrieveFile(path) : nullptr;
    auto handle = std::make_unique<coreResourceHandle>(std::make_unique<T>(std::forward<A>(arguments)...), file, name, automatic);
    coreResourceHandle* result = handle.get();
    m_handles[name] = std::move(handle);
    SDL_AtomicUnlock(&m_handleLock);
    return result;
}

template <typename T>
coreResourcePtr<T> coreResourceManager::LoadNew()
{
    auto handle = std::make_unique<coreResourceHandle>(std::make_unique<T>(), nullptr, "", false);
    coreResourcePtr<T> pointer(handle.get());
    SDL_AtomicLock(&m_handleLock);
    m_private.insert(std::move(handle));
    SDL_AtomicUnlock(&m_handleLock);
    return pointer;
}
