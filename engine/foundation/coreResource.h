// The resource model: resources, the handles that own them, the pointers users hold, and the
// relations that own GL objects outside handles.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/coreStatus.h"

class coreFile;

// Base of every loadable GPU or audio resource.
class coreResource
{
public:
    coreResource() = default;
    virtual ~coreResource() = default;

    coreResource(const coreResource&) = delete;
    coreResource& operator=(const coreResource&) = delete;

    // CORE_PENDING: call again later (a fence not yet signalled, dependencies not yet loaded).
    // A kind that reads a file releases the file's data before it returns, when it can reload.
    // A load pass calls Load (and an Unload after a release during it) under the manager's
    // handle lock, which is not recursive: both may look files up, but must not register,
    // create or free resources.
    virtual coreStatus Load(coreFile* file) = 0;
    // CORE_BAD_STATE when nothing is loaded.
    virtual coreStatus Unload() = 0;

    const std::string& GetName() const { return m_name; }
    std::uint32_t GetSize() const { return m_size; }

protected:
    std::string m_name;        // the loaded file's path; empty for private resources
    std::uint32_t m_size = 0u; // estimated memory size in bytes
};

// Owner of one resource, held by the resource manager.
struct coreResourceHandle final
{
    coreResourceHandle(std::unique_ptr<coreResource> resource, coreFile* file, const char* name, bool automatic);

    coreResourceHandle(const coreResourceHandle&) = delete;
    coreResourceHandle& operator=(const coreResourceHandle&) = delete;

    // Loads a referenced, pending, non-automatic handle on the calling thread.
    void LoadManual();
    // Unloads and loads a referenced, settled handle again at once.
    void Reload();

    // The status a handle returns to when unloaded: pending when the pass may load it again.
    coreStatus IdleStatus() const { return (file || automatic) ? CORE_PENDING : CORE_OK; }
    // Unloads a settled handle that nobody references; safe to call from two threads at once,
    // since only the caller that claims the settled status unloads, and only when the count is
    // still 0 after its claim (a reference taken meanwhile keeps the resource loaded).
    void UnloadUnreferenced();

    bool IsPending() const { return status.load() == CORE_PENDING; }

    // Loads and stores the result; a last reference released during the load unloads it again.
    void RunLoad();

    std::unique_ptr<coreResource> resource;
    coreFile* file;   // owned by the manager's file table or an archive
    std::string name;
    bool automatic;
    std::atomic<int> refCount;   // references are taken and released on the main thread
    std::atomic<int> status;     // a coreStatus; written by load passes on the resource thread
};

// A user's reference to a handle; holds one reference while it has a handle and is active.
class coreResourcePtrBase
{
public:
    explicit coreResourcePtrBase(coreResourceHandle* handle = nullptr, bool active = true);
    coreResourcePtrBase(const coreResourcePtrBase& other);
    coreResourcePtrBase(coreResourcePtrBase&& other) noexcept;
    ~coreResourcePtrBase();

    // Takes the new reference before releasing the old one, so assigning the same handle never
    // unloads it.
    coreResourcePtrBase& operator=(const coreResourcePtrBase& other);
    coreResourcePtrBase& operator=(coreResourcePtrBase&& other) noexcept;

    void SetActive(bool active);
    // A handle, active, and not pending; a failed load counts as usable.
    bool IsUsable() const { return m_handle && m_active && !m_handle->IsPending(); }

    coreResourceHandle* GetHandle() const { return m_handle; }
    bool IsActive() const { return m_active; }
    coreStatus GetStatus() const { return m_handle ? static_cast<coreStatus>(m_handle->status.load()) : CORE_BAD_STATE; }
    explicit operator bool() const { return m_handle != nullptr; }

protected:
    void Acquire();
    void Release();

    coreResourceHandle* m_handle;
    bool m_active;

    friend class coreResourceManager;
};

template <typename T>
class coreResourcePtr final : public coreResourcePtrBase
{
public:
    using coreResourcePtrBase::coreResourcePtrBase;

    T* Get() const { return m_handle ? static_cast<T*>(m_handle->resource.get()) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
};

// Objects that own GL objects outside handles; told before the GL context goes and after it is back.
class coreResourceRelation
{
public:
    // The resource manager must exist for the whole life of a relation.
    coreResourceRelation();
    virtual ~coreResourceRelation();

    coreResourceRelation(const coreResourceRelation&) = delete;
    coreResourceRelation& operator=(const coreResourceRelation&) = delete;

    virtual void Reset(bool init) = 0;
};
