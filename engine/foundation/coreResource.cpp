// Resource handles, resource pointers and relations.
//
// References are counted on the main thread; load passes may run on the resource thread. A
// handle being loaded has the status CORE_PENDING, which no release unloads; the load itself
// checks afterwards whether its last reference went meanwhile.
#include "engine/foundation/coreResource.h"

#include <utility>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"

coreResourceHandle::coreResourceHandle(std::unique_ptr<coreResource> resourceValue, coreFile* fileValue, const char* nameValue, bool automaticValue)
: resource(std::move(resourceValue))
, file(fileValue)
, name(nameValue ? nameValue : "")
, automatic(automaticValue)
, refCount(0)
, status(IdleStatus())
{
}

void coreResourceHandle::RunLoad()
{
    status.store(resource->Load(file));
    if (refCount.load() == 0) UnloadUnreferenced();
}

void coreResourceHandle::LoadManual()
{
    if (IsPending() && refCount.load() != 0 && !automatic) RunLoad();
}

void coreResourceHandle::Reload()
{
    if (IsPending() || refCount.load() == 0) return;
    resource->Unload();
    RunLoad();
}

void coreResourceHandle::UnloadUnreferenced()
{
    // While the manager deletes its resources, one of them may release a handle whose own
    // resource is already gone: there is nothing left to unload.
    if (!resource) return;

    for (;;)
    {
        int settled = status.load();
        if (settled == CORE_PENDING || !status.compare_exchange_strong(settled, CORE_PENDING)) return;

        // A new reference taken after the caller saw the count at 0 found the resource usable
        // and may use it now: the claim is given back. A reference taken after this check finds
        // the handle pending and waits for the next load.
        if (refCount.load() == 0)
        {
            resource->Unload();
            status.store(IdleStatus());
            return;
        }
        status.store(settled);

        // The new reference may have gone again while the claim was held, and its release saw
        // the handle pending: it is this caller's turn to unload once more.
        if (refCount.load() != 0) return;
    }
}

coreResourcePtrBase::coreResourcePtrBase(coreResourceHandle* handle, bool active)
: m_handle(handle)
, m_active(active)
{
    Acquire();
}

coreResourcePtrBase::coreResourcePtrBase(const coreResourcePtrBase& other)
: m_handle(other.m_handle)
, m_active(other.m_active)
{
    Acquire();
}

coreResourcePtrBase::coreResourcePtrBase(coreResourcePtrBase&& other) noexcept
: m_handle(std::exchange(other.m_handle, nullptr))
, m_active(other.m_active)
{
}

coreResourcePtrBase::~coreResourcePtrBase()
{
    Release();
}

coreResourcePtrBase& coreResourcePtrBase::operator=(const coreResourcePtrBase& other)
{
    coreResourcePtrBase copy(other);
    return *this = std::move(copy);
}

coreResourcePtrBase& coreResourcePtrBase::operator=(coreResourcePtrBase&& other) noexcept
{
    if (this == &other) return *this;
    Release();
    m_handle = std::exchange(other.m_handle, nullptr);
    m_active = other.m_active;
    return *this;
}

void coreResourcePtrBase::SetActive(bool active)
{
    if (m_active == active) return;
    if (active)
    {
        m_active = true;
        Acquire();
    }
    else
    {
        Release();
        m_active = false;
    }
}

void coreResourcePtrBase::Acquire()
{
    if (m_handle && m_active) m_handle->refCount.fetch_add(1);
}

void coreResourcePtrBase::Release()
{
    if (!m_handle || !m_active) return;
    if (m_handle->refCount.fetch_sub(1) == 1) m_handle->UnloadUnreferenced();
}

coreResourceRelation::coreResourceRelation()
{
    Core::ResourceManager->BindRelation(this);
}

coreResourceRelation::~coreResourceRelation()
{
    Core::ResourceManager->UnbindRelation(this);
}
