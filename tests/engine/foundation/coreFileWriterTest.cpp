// Tests of the temporary-file writer: the order of flushes and rename, and symbolic links.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL_error.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/foundation/coreFileWriter.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// What the disk flush saw: the path of the flushed file or folder, that file's contents and the
// contents of the watched file (the one the writer replaces) at that moment.
struct coreSyncRecord
{
    std::string path;
    std::string synced;
    std::string watched;
    bool operator==(const coreSyncRecord& other) const { return path == other.path && synced == other.synced && watched == other.watched; }
};
std::ostream& operator<<(std::ostream& stream, const coreSyncRecord& record)
{
    return stream << "{" << record.path << ", \"" << record.synced << "\", \"" << record.watched << "\"}";
}

std::atomic<bool> g_recordSyncs(false);
std::vector<coreSyncRecord> g_syncs;
std::string g_watched;

std::string DescriptorPath(int descriptor)
{
    char target[PATH_MAX] = {};
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof(target) - 1u);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

std::string Canonical(const std::string& path)
{
    return std::filesystem::canonical(path).string();
}
}

// Every fsync of this program comes here, so the writer's flushes can be watched in order; it
// passes them on to the system.
extern "C" int fsync(int descriptor)
{
    if (g_recordSyncs.load())
    {
        const std::string path = DescriptorPath(descriptor);
        std::error_code error;
        const bool isFolder = std::filesystem::is_directory(path, error);
        g_syncs.push_back({path, isFolder ? std::string() : coreReadText(path), coreReadText(g_watched)});
    }
    return static_cast<int>(syscall(SYS_fsync, descriptor));
}

TEST(coreFileWriter, DataIsOnTheDiskBeforeTheRenameAndTheFolderAfterIt)
{
    coreTestFolder folder;
    const std::string path = folder / "config.ini";
    coreWriteText(path, "old");

    coreFileWriter writer(path);
    ASSERT_TRUE(writer.IsOpen());
    writer.Write("new data", 8u);
    const std::string temporary = std::filesystem::path(writer.GetTemporary()).filename().string();

    g_watched = path;
    g_syncs.clear();
    g_recordSyncs.store(true);
    const bool committed = writer.Commit();
    g_recordSyncs.store(false);

    EXPECT_TRUE(committed);
    EXPECT_EQ(coreReadText(path), "new data");
    // The temporary file holds all its data when it is flushed, while the old file is still
    // there; the folder is flushed once the new file has its name.
    const std::vector<coreSyncRecord> expected = {
        {Canonical(folder.GetPath()) + "/" + temporary, "new data", "old"},
        {Canonical(folder.GetPath()), "", "new data"},
    };
    EXPECT_EQ(g_syncs, expected);
}

// A "config.ini" kept elsewhere and linked into the game's folder stays linked: the file it
// names gets the new contents, through any chain of links, also when it does not exist yet.
TEST(coreFileWriter, SymbolicLinkIsWrittenThroughToItsTarget)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it names
        std::string target;                                     // where the data must go
        bool targetExists;
    } cases[] = {
        {"relative link beside its target", {{"config.ini", "real.ini"}}, "real.ini", true},
        {"relative link into another folder", {{"config.ini", "other/real.ini"}}, "other/real.ini", true},
        {"absolute link", {{"config.ini", "<folder>/other/real.ini"}}, "other/real.ini", true},
        {"chain of two links", {{"config.ini", "other/middle.ini"}, {"other/middle.ini", "../real.ini"}}, "real.ini", true},
        {"link to a file not yet there", {{"config.ini", "other/new.ini"}}, "other/new.ini", false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestFolder folder;
        std::filesystem::create_directory(folder / "other");
        if (row.targetExists) coreWriteText(folder / row.target, "old");
        for (const auto& [link, named] : row.links)
        {
            std::string target = named;
            if (target.rfind("<folder>", 0u) == 0u) target = folder.GetPath() + target.substr(8u);
            std::filesystem::create_symlink(target, folder / link);
        }

        coreFileWriter writer(folder / "config.ini");
        ASSERT_TRUE(writer.IsOpen());
        writer.Write("new", 3u);
        EXPECT_TRUE(writer.Commit());

        for (const auto& link : row.links) EXPECT_TRUE(std::filesystem::is_symlink(folder / link.first)) << link.first;
        EXPECT_EQ(coreReadText(folder / row.target), "new");
        EXPECT_EQ(coreReadText(folder / "config.ini"), "new");
        EXPECT_EQ(Canonical(writer.GetTarget()), Canonical(folder / row.target));
        for (const char* name : {"config.ini", "real.ini", "middle.ini", "new.ini"})
        {
            EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), name), std::vector<std::string>()) << name;
            EXPECT_EQ(coreTemporaryFiles(folder / "other", name), std::vector<std::string>()) << name;
        }
    }
}

TEST(coreFileWriter, LinkLoopIsReplacedNotFollowedForever)
{
    coreTestFolder folder;
    std::filesystem::create_symlink("b.ini", folder / "a.ini");
    std::filesystem::create_symlink("a.ini", folder / "b.ini");

    // The chain ends at the limit on one of the two links; writing there ends the loop.
    coreFileWriter writer(folder / "a.ini");
    ASSERT_TRUE(writer.IsOpen());
    writer.Write("new", 3u);
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(coreReadText(folder / "a.ini"), "new");
}

// What a save of an earlier version (fixed name "<file>.tmp"), a kill or a planted link left
// where the temporary file used to go: the save makes a new file of its own and writes nothing
// through what is there.
TEST(coreFileWriter, TemporaryFileIsANewFileOfItsOwn)
{
    const struct
    {
        const char* name;
        void (*make)(const coreTestFolder& folder);
    } cases[] = {
        {"symbolic link to another file", [](const coreTestFolder& folder)
         { std::filesystem::create_symlink(folder / "victim", folder / "config.ini.tmp"); }},
        {"dangling symbolic link", [](const coreTestFolder& folder)
         { std::filesystem::create_symlink(folder / "nowhere", folder / "config.ini.tmp"); }},
        {"folder", [](const coreTestFolder& folder)
         { std::filesystem::create_directory(folder / "config.ini.tmp"); }},
        {"file left by a kill", [](const coreTestFolder& folder)
         { coreWriteText(folder / "config.ini.tmp", "half a sa"); }},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestFolder folder;
        coreWriteText(folder / "config.ini", "old");
        coreWriteText(folder / "victim", "untouched");
        row.make(folder);
        const auto plantedType = std::filesystem::symlink_status(folder / "config.ini.tmp").type();

        coreFileWriter writer(folder / "config.ini");
        ASSERT_TRUE(writer.IsOpen()) << SDL_GetError();
        const std::string temporary = writer.GetTemporary();
        EXPECT_NE(std::filesystem::path(temporary).filename(), "config.ini.tmp");
        EXPECT_EQ(std::filesystem::symlink_status(temporary).type(), std::filesystem::file_type::regular);
        writer.Write("new", 3u);
        EXPECT_TRUE(writer.Commit());

        EXPECT_EQ(std::filesystem::symlink_status(folder / "config.ini").type(), std::filesystem::file_type::regular);
        EXPECT_EQ(coreReadText(folder / "config.ini"), "new");
        EXPECT_EQ(coreReadText(folder / "victim"), "untouched");
        EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
        EXPECT_EQ(std::filesystem::symlink_status(folder / "config.ini.tmp").type(), plantedType);
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}

TEST(coreFileWriter, WritersAtTheSameTimeHaveTheirOwnFiles)
{
    coreTestFolder folder;
    coreFileWriter first(folder / "config.ini");
    coreFileWriter second(folder / "config.ini");
    ASSERT_TRUE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    EXPECT_NE(first.GetTemporary(), second.GetTemporary());
    EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), "config.ini").size(), 2u);

    first.Write("first", 5u);
    second.Write("second", 6u);
    EXPECT_TRUE(first.Commit());
    EXPECT_TRUE(second.Commit());
    EXPECT_EQ(coreReadText(folder / "config.ini"), "second");
    EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), "config.ini"), std::vector<std::string>());
}

// Renaming over a file needs only its folder, so the writer itself keeps a read-only file. Root
// may write any file; the writer goes by the file's permissions, which make it read-only for root
// too, so this holds in CI.
TEST(coreFileWriter, ReadOnlyFileIsKept)
{
    coreTestFolder folder;
    const std::string path = folder / "config.ini";
    coreWriteText(path, "read-only");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);

    coreFileWriter writer(path);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_NE(std::string(SDL_GetError()).find("read-only"), std::string::npos) << SDL_GetError();
    writer.Write("new", 3u);
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(coreReadText(path), "read-only");
    EXPECT_EQ(coreTemporaryFiles(folder.GetPath(), "config.ini"), std::vector<std::string>());

    // One write permission is enough to replace it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    coreFileWriter again(path);
    ASSERT_TRUE(again.IsOpen());
    again.Write("new", 3u);
    EXPECT_TRUE(again.Commit());
    EXPECT_EQ(coreReadText(path), "new");
}

TEST(coreFileWriter, LeftoversOfCutSavesAreRemovedAndNothingElse)
{
    coreTestFolder folder;
    std::filesystem::create_directory(folder / "other");
    coreWriteText(folder / "victim", "untouched");
    for (const char* name : {"config.ini.tmp", "config.ini.tmp-4711-0", "config.ini.tmp-12-345"}) coreWriteText(folder / name, "half");
    std::filesystem::create_symlink(folder / "victim", folder / "config.ini.tmp-1-1");
    // Not leftovers of a save: names of other files, or a folder.
    const std::vector<std::string> kept = {"config.ini.tmp-backup", "config.ini.tmp-", "config.ini.tmpx", "config.ini.tmp-7-7", "other.ini.tmp", "config.ini"};
    for (const std::string& name : kept)
    {
        if (name == "config.ini.tmp-7-7")
            std::filesystem::create_directory(folder / name);
        else
            coreWriteText(folder / name, name);
    }

    coreFileWriter::RemoveLeftovers(folder / "config.ini");

    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.GetPath())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = kept;
    expected.push_back("other");
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(coreReadText(folder / "victim"), "untouched");
}
