// The resource manager: tables of handles, files and archives, load passes and the resource thread.
//
// Load pass: under the handle lock every referenced, automatic, pending handle gets the result
// of its Load; the lock is released and taken again after every load, so the main thread waits
// for at most one load. GPU kinds return CORE_PENDING behind a fence, so a later pass finishes
// them. With a resource context the resource thread runs one pass per frame; otherwise (or when
// the thread could not start) the main loop does.
#include "engine/foundation/coreResourceManager.h"

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"

coreResourceManager::coreResourceManager()
: coreThread("resource_thread")
, m_handleLock(0)
, m_fileLock(0)
, m_active(false)
{
    m_handles.reserve(8u);
    m_archives.reserve(8u);
    m_files.reserve(8u);
    m_relations.reserve(10u);
    m_relations.max_load_factor(1.0f);

    Reset(true);
    Core::Log->Info("Resource Manager created");
}

coreResourceManager::~coreResourceManager()
{
    // The thread must be gone before this part of the object is, also when the manager was
    // inactive already (RunThread would otherwise run on a half-destroyed object).
    Reset(false);
    StopThread();

    // A resource may hold pointers to other handles (a program its shaders, a private resource
    // a named one), so every handle stays until every resource is gone.
    for (auto& entry : m_handles) entry.second->resource.reset();
    for (const auto& handle : m_private) handle->resource.reset();
    m_handles.clear();
    m_private.clear();
    m_archives.clear();
    m_files.clear();
    m_relations.clear();

    Core::Log->Info("Resource Manager destroyed");
}

void coreResourceManager::Free(coreResourcePtrBase* pointer)
{
    coreResourceHandle* handle = pointer->m_handle;
    if (!handle)
    {
        *pointer = coreResourcePtrBase();
        return;
    }

    // Only a private handle is deleted; a named one belongs to the table and others may hold it.
    std::unique_ptr<coreResourceHandle> owned;
    SDL_AtomicLock(&m_handleLock);
    for (auto it = m_private.begin(); it != m_private.end(); ++it)
    {
        if (it->get() == handle)
        {
            owned = std::move(m_private.extract(it).value());
            break;
        }
    }
    SDL_AtomicUnlock(&m_handleLock);

    *pointer = coreResourcePtrBase();
    owned.reset();
}

coreFile* coreResourceManager::RetrieveFile(const char* path)
{
    SDL_AtomicLock(&m_fileLock);

    if (!coreUtility::FileExists(path))
    {
        for (auto& entry : m_archives)
        {
            coreFile* member = entry.second->GetFile(path);
            if (member)
            {
                SDL_AtomicUnlock(&m_fileLock);
                return member;
            }
        }
    }

    std::unique_ptr<coreFile>& file = m_files[path];
    if (!file) file = std::make_unique<coreFile>(path);
    coreFile* result = file.get();

    SDL_AtomicUnlock(&m_fileLock);
    return result;
}

coreArchive* coreResourceManager::RetrieveArchive(const char* path)
{
    SDL_AtomicLock(&m_fileLock);
    std::unique_ptr<coreArchive>& archive = m_archives[path];
    if (!archive) archive = std::make_unique<coreArchive>(path);
    coreArchive* result = archive.get();
    SDL_AtomicUnlock(&m_fileLock);
    return result;
}

void coreResourceManager::UpdateResources()
{
    if (!m_active.load()) return;

    SDL_AtomicLock(&m_handleLock);
    for (std::size_t i = 0u; i < m_handles.size(); ++i)
    {
        coreResourceHandle* handle = m_handles.at(i).second.get();
        if (!handle->IsPending() || !handle->refCount.load() || !handle->automatic) continue;

        handle->RunLoad();

        // Let other threads change the table between two loads; the count is read anew.
        SDL_AtomicUnlock(&m_handleLock);
        SDL_AtomicLock(&m_handleLock);
    }
    SDL_AtomicUnlock(&m_handleLock);
}

void coreResourceManager::Reset(bool init)
{
    if (init == m_active.load()) return;
    m_active.store(init);

    const bool hasContext = Core::Graphics && Core::Graphics->GetResourceContext();
    if (init)
    {
        for (coreResourceRelation* relation : m_relations) relation->Reset(true);
        m_threadSetUp.store(false);
        // The thread's GL set-up rewrites GLEW's process-wide entry points, so this thread makes
        // its next GL call (the object manager's, a relation's) only after that set-up.
        if (hasContext && StartThread()) m_threadSetUp.wait(false);
    }
    else
    {
        StopThread();
        for (coreResourceRelation* relation : m_relations) relation->Reset(false);
        for (auto& entry : m_handles)
        {
            coreResourceHandle* handle = entry.second.get();
            if (handle->IsPending()) continue;
            handle->resource->Unload();
            handle->status.store(handle->IdleStatus());
        }
    }
}

void coreResourceManager::BindRelation(coreResourceRelation* relation)
{
    m_relations.insert(relation);
}

void coreResourceManager::UnbindRelation(coreResourceRelation* relation)
{
    m_relations.erase(relation);
}

int coreResourceManager::InitThread()
{
    // Reset waits for the end of the set-up, whichever way it ends.
    struct SetUpDone
    {
        std::atomic<bool>& flag;
        ~SetUpDone()
        {
            flag.store(true);
            flag.notify_all();
        }
    } done{m_threadSetUp};

    // Without a resource context (tests) the thread only runs passes and tasks.
    SDL_GLContext context = Core::Graphics ? Core::Graphics->GetResourceContext() : nullptr;
    if (!context) return 0;

    if (SDL_GL_MakeCurrent(Core::System->GetWindow(), context))
        Core::Log->Error("Resource context could not be assigned to resource thread (SDL: %s)", SDL_GetError());
    Core::Log->Info("Resource context assigned to resource thread");

    // This thread's own extension table and GL state for the shared context.
    InitOpenGL();
    Core::Log->DebugOpenGL();
    glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return 0;
}

int coreResourceManager::RunThread()
{
    UpdateResources();
    return 0;
}

int coreResourceManager::ExitThread()
{
    if (!Core::Graphics || !Core::Graphics->GetResourceContext()) return 0;
    return SDL_GL_MakeCurrent(Core::System->GetWindow(), nullptr);
}
