// Tests of resource handles, pointers, relations and the resource manager's tables and passes.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// A resource kind whose loads are scripted: it may need a file, stay pending for a number of
// calls (like a fence), fail, or run a hook while it loads.
class coreTestResource final : public coreResource
{
public:
    coreTestResource() = default;
    explicit coreTestResource(int pendingCalls) : m_pendingCalls(pendingCalls) {}
    ~coreTestResource() override { Unload(); }

    coreStatus Load(coreFile* file) override
    {
        ++loads;
        if (duringLoad) duringLoad();
        if (m_pendingCalls > 0)
        {
            --m_pendingCalls;
            return CORE_PENDING;
        }
        if (needsFile && !file) return CORE_BAD_ARGUMENT;
        if (file)
        {
            file->LoadData();
            const bool hasData = file->GetData() != nullptr;
            file->ReleaseData();
            if (!hasData) return CORE_FAILED_FILE;
            m_name = file->GetPath();
        }
        m_loaded = true;
        return CORE_OK;
    }
    coreStatus Unload() override
    {
        if (!m_loaded) return CORE_BAD_STATE;
        ++unloads;
        m_loaded = false;
        m_name.clear();
        return CORE_OK;
    }

    bool IsLoaded() const { return m_loaded; }

    int loads = 0;
    int unloads = 0;
    bool needsFile = false;
    std::function<void()> duringLoad;

private:
    int m_pendingCalls = 0;
    bool m_loaded = false;
};

using coreTestPtr = coreResourcePtr<coreTestResource>;

coreTestEngine::Options ManagerOnly()
{
    coreTestEngine::Options options;
    options.resourceManager = true;
    return options;
}

class coreTestRelation final : public coreResourceRelation
{
public:
    void Reset(bool init) override { calls += init ? "T" : "F"; }
    std::string calls;
};
}

TEST(coreResourceHandle, StartsPendingWithFileOrAutomaticElseReady)
{
    coreTestEngine engine(ManagerOnly());
    coreFile file("");
    const coreResourceHandle withFile(std::make_unique<coreTestResource>(), &file, "a", false);
    const coreResourceHandle automatic(std::make_unique<coreTestResource>(), nullptr, "b", true);
    const coreResourceHandle ready(std::make_unique<coreTestResource>(), nullptr, "c", false);
    EXPECT_EQ(withFile.status.load(), CORE_PENDING);
    EXPECT_EQ(automatic.status.load(), CORE_PENDING);
    EXPECT_EQ(ready.status.load(), CORE_OK);
}

TEST(coreResourcePtr, ReferencesFollowCopiesAssignmentsAndTheActiveFlag)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("r", true, nullptr);
    {
        coreTestPtr first(handle);
        EXPECT_EQ(handle->refCount.load(), 1);
        {
            coreTestPtr second(first);
            coreTestPtr third = first;
            EXPECT_EQ(handle->refCount.load(), 3);
        }
        EXPECT_EQ(handle->refCount.load(), 1);

        Core::ResourceManager->UpdateResources();
        ASSERT_TRUE(first->IsLoaded());

        // Assigning the handle a pointer already holds keeps the resource loaded.
        first = first;
        coreTestPtr same(handle);
        first = same;
        EXPECT_TRUE(first->IsLoaded());
        EXPECT_EQ(handle->refCount.load(), 2);

        coreTestPtr moved(std::move(same));
        EXPECT_EQ(same.GetHandle(), nullptr);
        EXPECT_EQ(handle->refCount.load(), 2);
    }
    EXPECT_EQ(handle->refCount.load(), 0);
    EXPECT_EQ(handle->status.load(), CORE_PENDING);
    EXPECT_EQ(static_cast<coreTestResource*>(handle->resource.get())->unloads, 1);

    coreTestPtr inactive(handle, false);
    EXPECT_EQ(handle->refCount.load(), 0);
    inactive.SetActive(true);
    inactive.SetActive(true);
    EXPECT_EQ(handle->refCount.load(), 1);
    inactive.SetActive(false);
    EXPECT_EQ(handle->refCount.load(), 0);
}

TEST(coreResourcePtr, IsUsable)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("r", true, nullptr);
    EXPECT_FALSE(coreTestPtr().IsUsable());
    EXPECT_FALSE(coreTestPtr(handle, false).IsUsable());

    coreTestPtr pointer(handle);
    EXPECT_FALSE(pointer.IsUsable());   // pending
    handle->status.store(CORE_OK);
    EXPECT_TRUE(pointer.IsUsable());
    handle->status.store(CORE_BAD_DATA);
    EXPECT_TRUE(pointer.IsUsable());   // a failed load counts as usable
}

TEST(coreResourceManager, LoadByNameCreatesOneResource)
{
    coreTestEngine engine(ManagerOnly());
    const std::string path = engine / "first.txt";
    coreWriteText(path, "data");

    coreResourceHandle* first = Core::ResourceManager->Load<coreTestResource>("name", true, path.c_str());
    coreResourceHandle* second = Core::ResourceManager->Load<coreTestResource>("name", false, "other");
    EXPECT_EQ(first, second);
    EXPECT_TRUE(second->automatic);
    EXPECT_EQ(second->file->GetPath(), path);
    EXPECT_EQ(Core::ResourceManager->GetNumHandles(), 1u);
}

TEST(coreResourceManager, PassLoadsOnlyReferencedAutomaticPendingHandles)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* unreferenced = Core::ResourceManager->Load<coreTestResource>("unreferenced", true, nullptr);
    coreResourceHandle* manual = Core::ResourceManager->Load<coreTestResource>("manual", false, (engine / "m").c_str());
    auto* unreferencedResource = static_cast<coreTestResource*>(unreferenced->resource.get());
    auto* manualResource = static_cast<coreTestResource*>(manual->resource.get());

    coreTestPtr manualPointer(manual);
    for (int i = 0; i < 5; ++i) Core::ResourceManager->UpdateResources();
    EXPECT_EQ(unreferencedResource->loads, 0);
    EXPECT_EQ(manualResource->loads, 0);

    coreTestPtr pointer(unreferenced);
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(unreferencedResource->loads, 1);
    EXPECT_EQ(unreferenced->status.load(), CORE_OK);

    // The owner of a non-automatic handle loads it itself.
    manual->LoadManual();
    EXPECT_EQ(manualResource->loads, 1);
    EXPECT_EQ(manual->status.load(), CORE_FAILED_FILE);
}

TEST(coreResourceManager, MissingFileFailsOnceAndIsRetriedAfterItsLastRelease)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("missing", true, (engine / "missing.png").c_str());
    auto* resource = static_cast<coreTestResource*>(handle->resource.get());
    {
        coreTestPtr pointer(handle);
        Core::ResourceManager->UpdateResources();
        Core::ResourceManager->UpdateResources();
        EXPECT_EQ(handle->status.load(), CORE_FAILED_FILE);
        EXPECT_EQ(resource->loads, 1);
    }
    EXPECT_EQ(handle->status.load(), CORE_PENDING);

    coreWriteText(engine / "missing.png", "now here");
    // The file object was made while the file was missing; it learns nothing new by itself.
    coreTestPtr again(handle);
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(resource->loads, 2);
}

TEST(coreResourceManager, FencedLoadNeedsSeveralPasses)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("fenced", true, nullptr, 1);
    coreTestPtr pointer(handle);
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(handle->status.load(), CORE_PENDING);
    EXPECT_FALSE(pointer.IsUsable());
    Core::ResourceManager->UpdateResources();
    EXPECT_EQ(handle->status.load(), CORE_OK);
    EXPECT_TRUE(pointer.IsUsable());
}

TEST(coreResourceManager, LastReleaseDuringALoadUnloadsOnceTheLoadEnds)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("released", true, nullptr);
    auto* resource = static_cast<coreTestResource*>(handle->resource.get());

    auto pointer = std::make_unique<coreTestPtr>(handle);
    resource->duringLoad = [&] { pointer.reset(); };
    Core::ResourceManager->UpdateResources();

    EXPECT_EQ(resource->loads, 1);
    EXPECT_FALSE(resource->IsLoaded());
    EXPECT_EQ(resource->unloads, 1);
    EXPECT_EQ(handle->status.load(), CORE_PENDING);
}

namespace
{
// A count that threads report and wait for. A wait spins for a while, so that on an idle machine
// the threads meet within nanoseconds, and then sleeps: a thread that only spun or yielded
// would give its turn to every busy process of a loaded machine, round after round.
class coreTestCount final
{
public:
    int Get() const { return m_value.load(); }
    void Report(int value)
    {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_value.store(value);
        }
        m_changed.notify_all();
    }
    void Wait(int value)
    {
        for (int spins = 0; spins < 20000; ++spins)
        {
            if (m_value.load() >= value) return;
        }
        std::unique_lock<std::mutex> held(m_lock);
        m_changed.wait(held, [&]
                       { return m_value.load() >= value; });
    }

private:
    std::atomic<int> m_value = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
};
}

// The load ends on one thread after its last reference went during it, while another thread
// takes a new reference as soon as the load has settled. Whoever found the resource usable must
// find it loaded: the unload after the load may only take it while the count is still 0. The
// moment is narrow, so the two threads meet in many rounds.
TEST(coreResourceManager, NewReferenceAtTheEndOfALoadKeepsTheResourceLoaded)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("raced", true, nullptr);
    auto* resource = static_cast<coreTestResource*>(handle->resource.get());

    constexpr int ROUNDS = 100000;
    std::unique_ptr<coreTestPtr> first;
    resource->duringLoad = [&]
    { first.reset(); };

    // This thread starts each round while it runs already, and takes the new reference as soon
    // as the load has settled; the loader waits for the start. So the two meet as closely as the
    // machine allows.
    coreTestCount started, loaded;
    std::thread loader([&]
                       {
        for (int round = 1; round <= ROUNDS; ++round)
        {
            started.Wait(round);
            handle->RunLoad();
            loaded.Report(round);
        } });

    int failures = 0;
    for (int round = 1; round <= ROUNDS; ++round)
    {
        first = std::make_unique<coreTestPtr>(handle);
        started.Report(round);
        // A loader that is not running by then is slept for.
        for (int spins = 0; handle->IsPending() && loaded.Get() < round; ++spins)
        {
            if (spins == 100000) loaded.Wait(round);
        }
        std::optional<coreTestPtr> second(handle);
        const bool sawUsable = second->IsUsable();
        loaded.Wait(round);

        // Usable with the reference held means loaded, then and after the load has ended.
        const bool isLoaded = resource->IsLoaded();
        if ((sawUsable || second->IsUsable()) && !isLoaded) ++failures;
        second.reset(); // the last reference: the handle is pending and unloaded for the next round
        if (handle->refCount.load() != 0 || !handle->IsPending() || resource->IsLoaded()) ++failures;
    }
    loader.join();
    EXPECT_EQ(failures, 0) << "of " << ROUNDS << " rounds";
    EXPECT_EQ(resource->loads, ROUNDS);
}

TEST(coreResourceManager, FreeDeletesPrivateResourcesOnly)
{
    coreTestEngine engine(ManagerOnly());

    coreTestPtr empty;
    Core::ResourceManager->Free(&empty);
    EXPECT_EQ(empty.GetHandle(), nullptr);
    EXPECT_TRUE(empty.IsActive());

    coreTestPtr privateResource = Core::ResourceManager->LoadNew<coreTestResource>();
    EXPECT_EQ(privateResource.GetStatus(), CORE_OK);
    EXPECT_TRUE(privateResource.IsUsable());
    privateResource->Load(nullptr);
    Core::ResourceManager->Free(&privateResource);
    EXPECT_EQ(privateResource.GetHandle(), nullptr);
    EXPECT_EQ(Core::ResourceManager->GetNumHandles(), 0u);

    // A named handle others share survives: only the given pointer lets go.
    coreResourceHandle* named = Core::ResourceManager->Load<coreTestResource>("shared", true, nullptr);
    coreTestPtr keeper(named), freed(named);
    Core::ResourceManager->Free(&freed);
    EXPECT_EQ(freed.GetHandle(), nullptr);
    EXPECT_EQ(named->refCount.load(), 1);
    EXPECT_EQ(Core::ResourceManager->Load<coreTestResource>("shared", true, nullptr), named);
    Core::ResourceManager->UpdateResources();
    EXPECT_TRUE(keeper->IsLoaded());
}

TEST(coreResourceManager, ResetUnloadsAndTheNextPassesReload)
{
    coreTestEngine engine(ManagerOnly());
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("reset", true, nullptr);
    auto* resource = static_cast<coreTestResource*>(handle->resource.get());
    coreTestPtr pointer(handle);
    coreTestRelation relation;

    Core::ResourceManager->UpdateResources();
    ASSERT_TRUE(resource->IsLoaded());

    Core::ResourceManager->Reset(true);   // the current state: nothing happens
    EXPECT_EQ(relation.calls, "");

    Core::ResourceManager->Reset(false);
    EXPECT_EQ(relation.calls, "F");
    EXPECT_FALSE(resource->IsLoaded());
    EXPECT_EQ(handle->status.load(), CORE_PENDING);

    Core::ResourceManager->UpdateResources();   // inactive: no pass
    EXPECT_EQ(resource->loads, 1);

    Core::ResourceManager->Reset(true);
    EXPECT_EQ(relation.calls, "FT");
    Core::ResourceManager->UpdateResources();
    EXPECT_TRUE(resource->IsLoaded());
    EXPECT_EQ(resource->loads, 2);
}

TEST(coreResourceManager, RelationsLeaveTheSetWhenDestroyed)
{
    coreTestEngine engine(ManagerOnly());
    coreTestRelation kept;
    {
        coreTestRelation gone;
    }
    Core::ResourceManager->Reset(false);
    Core::ResourceManager->Reset(true);
    EXPECT_EQ(kept.calls, "FT");
}

TEST(coreResourceManager, DiskFileIsPreferredToAnArchiveMember)
{
    coreTestEngine engine(ManagerOnly());
    const std::string archivePath = engine / "pack.cfa";
    {
        coreArchive archive;
        auto data = std::make_unique<std::uint8_t[]>(6);
        std::memcpy(data.get(), "member", 6u);
        archive.AddFile(std::make_unique<coreFile>("data/x.txt", std::move(data), 6u));
        ASSERT_EQ(archive.Save(archivePath.c_str()), CORE_OK);
    }

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(engine.GetLog().GetFolder().GetPath());

    coreArchive* archive = Core::ResourceManager->RetrieveArchive(archivePath.c_str());
    EXPECT_EQ(Core::ResourceManager->RetrieveArchive(archivePath.c_str()), archive);
    coreFile* member = Core::ResourceManager->RetrieveFile("data/x.txt");
    EXPECT_EQ(member->GetArchive(), archive);

    std::filesystem::create_directory("data");
    coreWriteText("data/x.txt", "on disk");
    coreFile* disk = Core::ResourceManager->RetrieveFile("data/x.txt");
    EXPECT_EQ(disk->GetArchive(), nullptr);
    EXPECT_EQ(disk->GetSize(), 7u);
    EXPECT_EQ(Core::ResourceManager->RetrieveFile("data/x.txt"), disk);

    std::filesystem::current_path(previous);
}

TEST(coreResourceManager, LoadsMayLookUpFilesWhileThePassHoldsTheHandleLock)
{
    coreTestEngine engine(ManagerOnly());
    coreWriteText(engine / "shared.glsl", "shared");
    coreResourceHandle* handle = Core::ResourceManager->Load<coreTestResource>("nested", true, nullptr);
    auto* resource = static_cast<coreTestResource*>(handle->resource.get());
    coreFile* found = nullptr;
    resource->duringLoad = [&] { found = Core::ResourceManager->RetrieveFile((engine / "shared.glsl").c_str()); };

    coreTestPtr pointer(handle);
    Core::ResourceManager->UpdateResources();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetSize(), 6u);
}

namespace
{
// A resource that holds a pointer to another handle, as a program holds its shaders.
class coreTestHolder final : public coreResource
{
public:
    coreStatus Load(coreFile*) override { return CORE_OK; }
    coreStatus Unload() override { return CORE_OK; }
    void Hold(coreResourceHandle* handle) { m_held = coreTestPtr(handle); }

private:
    coreTestPtr m_held;
};
}

TEST(coreResourceManager, DestroyingTheManagerReleasesPointersBetweenResourcesSafely)
{
    // Whatever the order in which the manager deletes resources, one may still let go of a
    // handle whose own resource is gone already; a ready handle (no file, not automatic) is
    // the kind that such a release would unload.
    for (const bool heldFirst : {true, false})
    {
        SCOPED_TRACE(heldFirst ? "held handle registered first" : "holder registered first");
        coreTestEngine engine(ManagerOnly());
        coreResourceHandle* held = heldFirst ? Core::ResourceManager->Load<coreTestResource>("held", false, nullptr) : nullptr;
        coreResourceHandle* holder = Core::ResourceManager->Load<coreTestHolder>("holder", true, nullptr);
        if (!heldFirst) held = Core::ResourceManager->Load<coreTestResource>("held", false, nullptr);
        static_cast<coreTestHolder*>(holder->resource.get())->Hold(held);
        static_cast<coreTestResource*>(held->resource.get())->Load(nullptr);
        ASSERT_EQ(held->status.load(), CORE_OK);

        // Private resources go after the named ones.
        coreResourcePtr<coreTestHolder> privateHolder = Core::ResourceManager->LoadNew<coreTestHolder>();
        privateHolder->Hold(held);
    }
}
