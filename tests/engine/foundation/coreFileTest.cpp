// Tests of files: disk, memory and their data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL2/SDL_rwops.h>

#include "engine/foundation/coreFile.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Copies the characters without the terminating zero, so the size a test passes next to it must
// equal the text's length, such as 3 for "abc". The caller owns the returned buffer.
std::unique_ptr<std::uint8_t[]> Bytes(const char* text)
{
    auto data = std::make_unique<std::uint8_t[]>(std::strlen(text));
    std::memcpy(data.get(), text, std::strlen(text));
    return data;
}
}

TEST(coreFile, DiskFileReadsItsSizeAndLoadsOnDemand)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "a.txt";
    coreWriteText(path, "hello");

    coreFile file(path.c_str());
    EXPECT_EQ(file.GetSize(), 5u);
    // Opening only measures the file: the size is already 5 while no buffer exists until LoadData.
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetPosition(), CORE_FILE_DISK);
    // The log is HTML, so the closing bracket after the size 5 appears as the entity &#41; and the
    // search has to use that form.
    EXPECT_NE(log.Lines().find(":5&#41;</span> opened"), std::string::npos);

    ASSERT_EQ(file.LoadData(), CORE_OK);
    EXPECT_EQ(std::memcmp(file.GetData(), "hello", 5u), 0);
    // A second load while the data is still held is refused; ReleaseData below makes loading
    // possible again.
    EXPECT_EQ(file.LoadData(), CORE_BAD_STATE);

    file.ReleaseData();
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.LoadData(), CORE_OK);
}

TEST(coreFile, MissingAndEmptyFiles)
{
    coreTestLog log;
    coreFile missing((log.GetFolder() / "none").c_str());
    EXPECT_EQ(missing.GetSize(), 0u);
    // With a size of 0 there is nothing to load, so the result is CORE_BAD_STATE, not the
    // CORE_FAILED_FILE of a read that went wrong. The empty file below gives the same result.
    EXPECT_EQ(missing.LoadData(), CORE_BAD_STATE);
    EXPECT_NE(log.Lines().find("could not be opened <span class=\"data\">&#40;SDL:"), std::string::npos);

    coreWriteText(log.GetFolder() / "empty", "");
    coreFile empty((log.GetFolder() / "empty").c_str());
    EXPECT_EQ(empty.LoadData(), CORE_BAD_STATE);

    coreFile nameless("");
    EXPECT_EQ(nameless.GetSize(), 0u);
}

// A reader over a disk file reads the file, over a memory file its buffer; an empty or a
// missing file has none.
TEST(coreFile, ReadersReadTheBytesWhereTheyLie)
{
    coreTestLog log;
    coreWriteText(log.GetFolder() / "disk.txt", "on disk");
    coreWriteText(log.GetFolder() / "empty", "");
    coreFile disk((log.GetFolder() / "disk.txt").c_str());
    coreFile memory("memory.txt", Bytes("in memory"), 9u);
    coreFile empty((log.GetFolder() / "empty").c_str());
    coreFile missing((log.GetFolder() / "none").c_str());
    const struct
    {
        const coreFile* file;
        const char* text; // none: no reader
    } cases[] = {{&disk, "on disk"}, {&memory, "in memory"}, {&empty, nullptr}, {&missing, nullptr}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.file->GetPath());
        SDL_RWops* reader = row.file->OpenReader();
        if (!row.text)
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        // Zeroed, and read with room for 31 bytes at most, so the text stays terminated whatever
        // the reader delivers.
        char text[32] = {};
        // With an item size of 1 the result counts bytes: 31 are asked for and "on disk" gives 7,
        // which shows that the reader stops at the end of the data.
        EXPECT_EQ(SDL_RWread(reader, text, 1u, sizeof(text) - 1u), std::strlen(row.text));
        EXPECT_EQ(std::string(text), row.text);
        // The caller closes the reader it was given.
        SDL_RWclose(reader);
    }
    EXPECT_EQ(disk.GetData(), nullptr) << "nothing loaded into the file";
}

TEST(coreFile, FileThatShrankIsAFailedReadNotUninitialisedBytes)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "shrinking";
    coreWriteText(path, "0123456789");
    coreFile file(path.c_str());
    // The file object took its size, 10, when it was constructed. Now only 4 bytes are left, so
    // the load comes up short and must fail without leaving a partly filled buffer.
    coreWriteText(path, "0123");
    EXPECT_EQ(file.LoadData(), CORE_FAILED_FILE);
    EXPECT_EQ(file.GetData(), nullptr);

    std::filesystem::remove(path);
    // The size from construction still stands, so a file that vanished later is a failed read,
    // unlike one missing from the start, which gives CORE_BAD_STATE.
    EXPECT_EQ(file.LoadData(), CORE_FAILED_FILE);
}

TEST(coreFile, MemoryFileKeepsItsDataAndHandsOutCopies)
{
    coreTestLog log;
    coreFile file("memory", Bytes("abc"), 3u);
    EXPECT_EQ(file.GetPosition(), CORE_FILE_MEMORY);
    EXPECT_EQ(file.LoadData(), CORE_BAD_STATE);

    file.ReleaseData(); // a memory file cannot read its data again, so it keeps it
    ASSERT_NE(file.GetData(), nullptr);

    // The file must keep its only data, so the caller gets a separate buffer with equal contents.
    auto copy = file.MoveData();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), file.GetData());
    EXPECT_EQ(std::memcmp(copy.get(), "abc", 3u), 0);
}

TEST(coreFile, MoveDataOfADiskFileHandsOverTheBuffer)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "b";
    coreWriteText(path, "xyz");
    coreFile file(path.c_str());
    // No LoadData came before: MoveData loads the data itself. The file is then left without a
    // buffer and can load again from disk.
    auto data = file.MoveData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data.get(), "xyz", 3u), 0);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.LoadData(), CORE_OK);
}

TEST(coreFile, SaveTurnsAMemoryFileIntoADiskFile)
{
    coreTestLog log;
    coreFile file("memory", Bytes("saved"), 5u);
    const std::string path = log.GetFolder() / "saved.txt";
    ASSERT_EQ(file.Save(path.c_str()), CORE_OK);
    EXPECT_EQ(coreReadText(path), "saved");
    // After a successful save the object stands for the file on disk, with the new path in place
    // of "memory".
    EXPECT_EQ(file.GetPosition(), CORE_FILE_DISK);
    EXPECT_EQ(file.GetPath(), path);
}

TEST(coreFile, FailedSaveKeepsAMemoryFileInMemory)
{
    coreTestLog log;
    coreFile file("memory", Bytes("precious"), 8u);
    // A folder where the file should go: the rename over it fails.
    const std::string path = log.GetFolder() / "blocked";
    std::filesystem::create_directory(path);
    EXPECT_EQ(file.Save(path.c_str()), CORE_FAILED_FILE);
    // The temporary file written for the rename goes with it.
    EXPECT_EQ(coreTemporaryFiles(log.GetFolder().GetPath(), "blocked"), std::vector<std::string>());
    // Position, data and path change only once the save has succeeded; otherwise the sole copy of
    // the data could be lost.
    EXPECT_EQ(file.GetPosition(), CORE_FILE_MEMORY);
    ASSERT_NE(file.GetData(), nullptr);
    EXPECT_EQ(std::memcmp(file.GetData(), "precious", 8u), 0);
    EXPECT_NE(log.Lines().find("could not be saved"), std::string::npos);
    EXPECT_EQ(file.GetPath(), "memory");

    // A disk file still names the file its data comes from, so it can load it again.
    const std::string original = log.GetFolder() / "original";
    coreWriteText(original, "on disk");
    coreFile disk(original.c_str());
    std::filesystem::create_directory(log.GetFolder() / "blocked-too");
    EXPECT_EQ(disk.Save((log.GetFolder() / "blocked-too").c_str()), CORE_FAILED_FILE);
    EXPECT_EQ(disk.GetPath(), original);
    // Dropping the buffer forces the next load to read from the path the object holds, which
    // proves that it still leads to the original file.
    disk.ReleaseData();
    ASSERT_EQ(disk.LoadData(), CORE_OK);
    EXPECT_EQ(std::memcmp(disk.GetData(), "on disk", 7u), 0);
    EXPECT_NE(log.Lines().find("Couldn't rename"), std::string::npos) << log.Lines();

    coreFile empty("nothing", nullptr, 0u);
    EXPECT_EQ(empty.Save((log.GetFolder() / "x").c_str()), CORE_BAD_STATE);
}
