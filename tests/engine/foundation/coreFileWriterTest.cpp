// Tests of the temporary-file writer: the order of flushes and rename, and symbolic links.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "engine/foundation/coreFileWriter.h"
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
        {Canonical(folder.GetPath()) + "/config.ini.tmp", "new data", "old"},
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
        for (const char* leftover : {"config.ini.tmp", "real.ini.tmp", "other/real.ini.tmp", "other/new.ini.tmp"})
            EXPECT_FALSE(std::filesystem::exists(folder / leftover)) << leftover;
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
