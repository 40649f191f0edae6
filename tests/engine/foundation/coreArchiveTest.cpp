// Tests of ".cfa" archives: the byte layout, reading back, editing and rejecting bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL_rwops.h>

#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "tests/engine/foundation/coreSaveTestSupport.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// Checks coreArchive in both directions: archives it saves are compared byte by byte, and archives
// it reads are put together by hand, so a fault shared by its writer and reader cannot hide.
// ArchiveBytes builds those layouts without using the class under test, and TwoFileArchive is the
// sample that most tests start from. Files enter an archive as memory data, through a disk path or
// by opening a saved archive; DataOf loads the last kind on demand. The test log supplies the
// folder for the files and the text in which warnings are searched.
std::unique_ptr<coreFile> MemoryFile(const char* name, const std::string& text)
{
    // The file takes over this heap buffer, so the text may go away afterwards. The length comes
    // from the string and not from a terminator, and an empty text gives a file of size 0.
    auto data = std::make_unique<std::uint8_t[]>(text.size());
    std::memcpy(data.get(), text.data(), text.size());
    return std::make_unique<coreFile>(name, std::move(data), static_cast<std::uint32_t>(text.size()));
}

// Writes the low byte first whatever the byte order of the machine: 0x012F5B66 becomes 66 5B 2F
// 01.
void Put(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends the bare characters without length or terminator, so a name needs its length written
// before it.
void Put(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Loads only when the file holds no data yet. A failed load gives a marker text instead of a null
// pointer, so the comparison in the test fails readably. Zero bytes inside the data are kept,
// because the size is passed along.
std::string DataOf(coreFile* file)
{
    if (!file->GetData() && file->LoadData() != CORE_OK) return "<no data>";
    return std::string(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
}

// An archive's bytes from its entries, with sizes and positions as written by hand, and the data.
struct Entry
{
    std::string name;
    // Both are written as given and never checked against the data, which lets a test describe a
    // wrong layout. The position counts from the start of the archive, not from the start of the
    // data.
    std::uint32_t size, position;
};
// Writes the 12-byte header, then for each entry the name length, name, size and position, then
// all data in one piece. An entry takes 12 bytes plus its name, so the data of "a" and "bc" starts
// at 12 + 13 + 14 = 39. Callers work out the positions themselves.
std::vector<std::uint8_t> ArchiveBytes(const std::vector<Entry>& entries, const std::string& data)
{
    std::vector<std::uint8_t> bytes;
    Put(bytes, 0x012F5B66u);
    Put(bytes, 1u);
    Put(bytes, static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries)
    {
        Put(bytes, static_cast<std::uint32_t>(entry.name.size()));
        Put(bytes, entry.name);
        Put(bytes, entry.size);
        Put(bytes, entry.position);
    }
    Put(bytes, data);
    return bytes;
}

// The archive of the two files "a" (3 bytes) and "bc" (5 bytes).
std::vector<std::uint8_t> TwoFileArchive()
{
    // The table ends at 39, so "a" lies there, "bc" follows at 39 + 3 = 42 and the file ends at
    // 47.
    return ArchiveBytes({{"a", 3u, 39u}, {"bc", 5u, 42u}}, "AAABBBBB");
}
}

TEST(coreArchive, SavedLayoutIsByteExact)
{
    coreTestLog log;
    coreArchive archive;
    ASSERT_EQ(archive.AddFile(MemoryFile("a", "AAA")), CORE_OK);
    ASSERT_EQ(archive.AddFile(MemoryFile("bc", "BBBBB")), CORE_OK);

    const std::string path = log.GetFolder() / "two.cfa";
    ASSERT_EQ(archive.Save(path.c_str()), CORE_OK);
    const std::vector<std::uint8_t> saved = coreReadBytes(path);
    // 39 bytes of header and table plus 3 + 5 bytes of data. Checked apart from the content, so
    // that a wrong length shows as a plain number.
    EXPECT_EQ(saved.size(), 47u);
    EXPECT_EQ(saved, TwoFileArchive());

    // The files now read from the saved archive at their positions.
    EXPECT_EQ(archive.GetFile("a")->GetPosition(), 39u);
    EXPECT_EQ(archive.GetFile("bc")->GetPosition(), 42u);
    // The save has let go of the memory data. The next check therefore has to fetch "bc" from the
    // disk, which proves that the new position is right.
    EXPECT_EQ(archive.GetFile("a")->GetData(), nullptr);
    EXPECT_EQ(DataOf(archive.GetFile("bc")), "BBBBB");
}

TEST(coreArchive, ReadingBackGivesTheFilesInOrder)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "two.cfa";
    // The bytes must be on disk before the archive is made, because its constructor reads them.
    coreWriteBytes(path, TwoFileArchive());

    coreArchive archive(path.c_str());
    ASSERT_EQ(archive.GetNumFiles(), 2u);
    // The explicit type picks the overload by index: a plain 0 would also convert to a null
    // pointer and make the call ambiguous.
    EXPECT_EQ(archive.GetFile(std::size_t{0})->GetPath(), "a");
    EXPECT_EQ(archive.GetFile(std::size_t{1})->GetPath(), "bc");
    // An index equal to the number of files is already outside and gives null.
    EXPECT_EQ(archive.GetFile(std::size_t{2}), nullptr);
    EXPECT_EQ(DataOf(archive.GetFile("a")), "AAA");
    EXPECT_EQ(DataOf(archive.GetFile("bc")), "BBBBB");
    EXPECT_EQ(archive.GetFile("bc")->GetArchive(), &archive);
    // The log is HTML, so the closing bracket after the 2 appears as a character reference.
    EXPECT_NE(log.Lines().find(":2&#41;</span> opened"), std::string::npos);
}

// A reader of an entry sees the entry alone: its size, reads that end at its end (also where the
// next entry's bytes follow), seeks from its own start and end, none outside it, no writes.
TEST(coreArchive, EntryReadersSeeOnlyTheirEntry)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "two.cfa";
    coreWriteBytes(path, TwoFileArchive());
    coreArchive archive(path.c_str());

    // The bytes of "a" are 39 to 41 of the archive, and "bc" follows without a gap.
    SDL_RWops* reader = archive.GetFile("a")->OpenReader();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(SDL_RWsize(reader), 3);
    char text[16] = {};
    // Asks for 16 bytes and gets 3. A reader running on to the end of the archive would return 8,
    // with the data of "bc" behind that of "a".
    EXPECT_EQ(SDL_RWread(reader, text, 1u, sizeof(text)), 3u);
    EXPECT_EQ(std::string(text), "AAA");
    EXPECT_EQ(SDL_RWread(reader, text, 1u, sizeof(text)), 0u);
    // Counted from the entry's end: 3 - 2 = 1. The next seek goes on from there to 2, and the
    // failed ones below must leave it at 2.
    EXPECT_EQ(SDL_RWseek(reader, -2, RW_SEEK_END), 1);
    EXPECT_EQ(SDL_RWseek(reader, 1, RW_SEEK_CUR), 2);
    EXPECT_EQ(SDL_RWtell(reader), 2);
    EXPECT_EQ(SDL_RWseek(reader, 4, RW_SEEK_SET), -1);
    EXPECT_EQ(SDL_RWseek(reader, -1, RW_SEEK_SET), -1);
    EXPECT_EQ(SDL_RWtell(reader), 2) << "a failed seek keeps the place";
    EXPECT_EQ(SDL_RWwrite(reader, "x", 1u, 1u), 0u);
    EXPECT_EQ(SDL_RWclose(reader), 0);

    reader = archive.GetFile("bc")->OpenReader();
    ASSERT_NE(reader, nullptr);
    // Leaves 2 of the 5 bytes, fewer than the 4 asked for below.
    EXPECT_EQ(SDL_RWseek(reader, 3, RW_SEEK_SET), 3);
    // The buffer still holds "AAA" from the first reader; without clearing it, the two bytes read
    // would show as "BBA".
    std::memset(text, 0, sizeof(text));
    // Only whole items are read: of two 2-byte items, the one that fits into the 2 bytes left.
    EXPECT_EQ(SDL_RWread(reader, text, 2u, 2u), 1u);
    EXPECT_EQ(std::string(text), "BB");
    EXPECT_EQ(SDL_RWclose(reader), 0);
}

// The comparison is case-sensitive, so "music.CFA" gets a second extension. The bare name "cfa" is
// left alone although it has no dot.
TEST(coreArchive, SaveAddsTheExtensionOnlyWhenItIsNotCfa)
{
    coreTestLog log;
    const struct { const char* name; const char* saved; } cases[] = {
        {"music", "music.cfa"}, {"music.cfa", "music.cfa"}, {"music.CFA", "music.CFA.cfa"}, {"cfa", "cfa"},
    };
    // The working directory belongs to the whole process and has to be put back for later tests.
    // The checks in the loop are EXPECT for that reason: a failing ASSERT would return before the
    // last line.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(log.GetFolder().GetPath());
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreArchive archive;
        archive.AddFile(MemoryFile("x", "1"));
        EXPECT_EQ(archive.Save(row.name), CORE_OK);
        EXPECT_EQ(archive.GetPath(), row.saved);
        EXPECT_TRUE(std::filesystem::exists(row.saved));
    }
    std::filesystem::current_path(previous);
}

// "a" and "bc" are not loaded here, so the save has to read them from the very file it replaces.
// The entry of "new" takes 15 bytes and moves the data from 39 to 54, so the old bytes cannot
// simply stay in place.
TEST(coreArchive, SavingOverItsOwnFileKeepsEveryFilesData)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "self.cfa";
    coreWriteBytes(path, TwoFileArchive());

    coreArchive archive(path.c_str());
    ASSERT_EQ(archive.AddFile(MemoryFile("new", "NEW!")), CORE_OK);
    ASSERT_EQ(archive.Save(path.c_str()), CORE_OK);

    // A second archive reads the file afresh, so the result does not depend on anything the first
    // one holds in memory.
    coreArchive again(path.c_str());
    ASSERT_EQ(again.GetNumFiles(), 3u);
    EXPECT_EQ(DataOf(again.GetFile("a")), "AAA");
    EXPECT_EQ(DataOf(again.GetFile("bc")), "BBBBB");
    EXPECT_EQ(DataOf(again.GetFile("new")), "NEW!");
}

TEST(coreArchive, FailedSaveKeepsMemoryDataAndTheOldArchive)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "kept.cfa";
    coreWriteBytes(path, TwoFileArchive());

    coreArchive archive(path.c_str());
    ASSERT_EQ(archive.AddFile(MemoryFile("memory", "only here")), CORE_OK);
    // A member larger than the file size limit makes the write fail, as a full disk does.
    ASSERT_EQ(archive.AddFile(MemoryFile("large", std::string(1u << 16u, 'x'))), CORE_OK);
    {
        // The limit is 32768 bytes and the member has 65536. The inner block ends the life of the
        // limit before the checks.
        const coreFileSizeLimit limit(1u << 15u);
        EXPECT_EQ(archive.Save(path.c_str()), CORE_FAILED_FILE);
    }
    // A failed save must also clear away what it had begun to write.
    EXPECT_EQ(coreTemporaryFiles(log.GetFolder().GetPath(), "kept.cfa"), std::vector<std::string>());

    EXPECT_EQ(coreReadBytes(path), TwoFileArchive());
    coreFile* memory = archive.GetFile("memory");
    // Still marked as memory data. Had the failed save given it a position, its only copy would be
    // sought in a file that does not contain it.
    EXPECT_EQ(memory->GetPosition(), CORE_FILE_MEMORY);
    EXPECT_EQ(DataOf(memory), "only here");
    EXPECT_EQ(DataOf(archive.GetFile("bc")), "BBBBB");
}

TEST(coreArchive, FailedSaveElsewhereKeepsThePathTheFilesReadFrom)
{
    // Blocked either way: the write fails (a file size limit, as a full disk), or a folder stands
    // where the archive goes.
    for (const bool full : {true, false})
    {
        SCOPED_TRACE(full ? "full disk" : "folder in the way");
        coreTestLog log;
        const std::string path = log.GetFolder() / "kept.cfa";
        coreWriteBytes(path, TwoFileArchive());
        // Save is asked for "other" and adds the extension, so the folder must carry the full name
        // to be in the way.
        if (!full) std::filesystem::create_directory(log.GetFolder() / "other.cfa");

        coreArchive archive(path.c_str());
        if (full)
        {
            ASSERT_EQ(archive.AddFile(MemoryFile("large", std::string(1u << 16u, 'x'))), CORE_OK);
        }
        {
            // The optional sets the limit in one of the two cases only, and still ends it with the
            // block.
            std::optional<coreFileSizeLimit> limit;
            if (full) limit.emplace(1u << 15u);
            EXPECT_EQ(archive.Save((log.GetFolder() / "other").c_str()), CORE_FAILED_FILE);
        }
        // The unloaded files are read through this path. If it had changed to the new name, "a"
        // and "bc" could no longer be found.
        EXPECT_EQ(archive.GetPath(), path);
        EXPECT_EQ(archive.GetFile("a")->GetData(), nullptr);   // loaded for the save, released again
        EXPECT_EQ(DataOf(archive.GetFile("a")), "AAA");
        EXPECT_EQ(DataOf(archive.GetFile("bc")), "BBBBB");
        EXPECT_NE(log.Lines().find("other.cfa&#41;</span> could not be saved"), std::string::npos) << log.Lines();
    }
}

TEST(coreArchive, MemberWhoseDataIsGoneIsSavedAsZerosAndEmptyMembersAsNothing)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "two.cfa";
    coreWriteBytes(path, TwoFileArchive());
    coreArchive archive(path.c_str());
    ASSERT_EQ(archive.AddFile(MemoryFile("e", "")), CORE_OK);

    // The data of "bc" is cut away under the archive's feet.
    std::vector<std::uint8_t> cut = TwoFileArchive();
    // Cuts exactly where "bc" begins: the table and "AAA" stay. The archive has read the table
    // already and still expects 5 bytes at 42.
    cut.resize(42u);
    coreWriteBytes(path, cut);

    const std::string saved = log.GetFolder() / "saved.cfa";
    // One unreadable member does not fail the save; it is reported in the log instead.
    ASSERT_EQ(archive.Save(saved.c_str()), CORE_OK);

    // The entry of "e" adds 13 bytes to the table, so the data starts at 39 + 13 = 52. "bc" keeps
    // its size of 5, filled with zeros, and "e" stands at 60, the end of the file.
    const std::vector<std::uint8_t> expected = ArchiveBytes({{"a", 3u, 52u}, {"bc", 5u, 55u}, {"e", 0u, 60u}}, std::string("AAA") + std::string(5u, '\0'));
    EXPECT_EQ(coreReadBytes(saved), expected);

    const std::string lines = log.Lines();
    const std::string warning = "could not be loaded into Archive";
    const std::string gone = "File <span class=\"data\">&#40;bc&#41;</span> " + warning;
    const std::size_t first = lines.find(gone);
    EXPECT_NE(first, std::string::npos) << lines;
    // Searching on behind the first hit would find a second warning, for any member.
    EXPECT_EQ(lines.find(warning, first + gone.size()), std::string::npos);   // none for the empty file

    coreArchive again(saved.c_str());
    ASSERT_EQ(again.GetNumFiles(), 3u);
    // An entry of size 0 whose position equals the file size is valid when read.
    EXPECT_EQ(again.GetFile("e")->GetSize(), 0u);
    EXPECT_EQ(DataOf(again.GetFile("bc")), std::string(5u, '\0'));
}

TEST(coreArchive, AddAndRemove)
{
    coreTestLog log;
    coreArchive archive;
    // An archive without files refuses to be saved.
    EXPECT_EQ(archive.Save((log.GetFolder() / "empty").c_str()), CORE_BAD_STATE);

    ASSERT_EQ(archive.AddFile(MemoryFile("one", "1")), CORE_OK);
    ASSERT_EQ(archive.AddFile(MemoryFile("two", "22")), CORE_OK);
    ASSERT_EQ(archive.AddFile(MemoryFile("three", "333")), CORE_OK);

    // A second file of the same path: refused with a warning, and the caller keeps it.
    auto duplicate = MemoryFile("two", "xx");
    // The move is only a cast: the pointer stays filled unless AddFile really takes the file out
    // of it, which it must not do when it refuses.
    EXPECT_EQ(archive.AddFile(std::move(duplicate)), CORE_BAD_ARGUMENT);
    EXPECT_NE(duplicate, nullptr);
    EXPECT_NE(log.Lines().find("already exists in Archive"), std::string::npos);

    // A file of another archive is not this one's to remove: refused without a warning. (Adding
    // such a file cannot even be written, since an archive never hands its files' ownership out.)
    coreArchive other;
    auto owned = MemoryFile("free", "f");
    // Fetched before the move, which leaves the owning pointer empty. The file then lives as long
    // as the other archive holds it.
    coreFile* borrowed = owned.get();
    ASSERT_EQ(other.AddFile(std::move(owned)), CORE_OK);
    const std::size_t before = log.Lines().size();
    EXPECT_EQ(archive.RemoveFile(borrowed), CORE_BAD_ARGUMENT);
    EXPECT_EQ(log.Lines().size(), before);

    // One past the last valid index.
    EXPECT_EQ(archive.RemoveFile(archive.GetNumFiles()), CORE_BAD_ARGUMENT);
    EXPECT_EQ(archive.RemoveFile("none"), CORE_BAD_ARGUMENT);
    // Takes out "two" by index, which moves "three" up to index 1. The next call therefore removes
    // it by pointer, and "one" remains.
    EXPECT_EQ(archive.RemoveFile(std::size_t{1}), CORE_OK);
    EXPECT_EQ(archive.RemoveFile(archive.GetFile("three")), CORE_OK);
    ASSERT_EQ(archive.GetNumFiles(), 1u);
    EXPECT_EQ(archive.GetFile(std::size_t{0})->GetPath(), "one");

    archive.ClearFiles();
    EXPECT_EQ(archive.GetNumFiles(), 0u);
}

TEST(coreArchive, AddFileByPathReadsTheDiskFile)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "disk.txt";
    coreWriteText(path, "disk data");

    coreArchive archive;
    ASSERT_EQ(archive.AddFile(path.c_str()), CORE_OK);
    // The path serves as the file's name in the archive, so adding the same disk file again counts
    // as a duplicate.
    EXPECT_EQ(archive.AddFile(path.c_str()), CORE_BAD_ARGUMENT);
    coreFile* file = archive.GetFile(path.c_str());
    EXPECT_EQ(file->GetPosition(), CORE_FILE_MEMORY);
    EXPECT_EQ(file->GetArchive(), &archive);
    EXPECT_EQ(DataOf(file), "disk data");

    // Positions can be worked out without saving. With a single file they are the 12-byte header,
    // the 12 fixed bytes of the entry and the length of its name, here the whole path.
    archive.CalculatePositions();
    EXPECT_EQ(file->GetPosition(), 12u + 12u + path.size());
}

TEST(coreArchive, LongNamesAreCutTo255Bytes)
{
    coreTestLog log;
    const std::string name(300u, 'n');
    coreArchive archive;
    archive.AddFile(MemoryFile(name.c_str(), "x"));
    const std::string path = log.GetFolder() / "long.cfa";
    ASSERT_EQ(archive.Save(path.c_str()), CORE_OK);

    coreArchive again(path.c_str());
    ASSERT_EQ(again.GetNumFiles(), 1u);
    EXPECT_EQ(again.GetFile(std::size_t{0})->GetPath(), std::string(255u, 'n'));
    // The data is found only if the position was worked out with the cut name: 12 + 12 + 255 =
    // 279, not 324.
    EXPECT_EQ(DataOf(again.GetFile(std::size_t{0})), "x");
}

// Each row breaks one rule of the layout and keeps the rest valid, so each check is the one that
// refuses it. The good archive has its header (12 bytes), the entry of "a" (bytes 12 to 24), the
// entry of "bc" (25 to 38) and the data "AAA" at 39 and "BBBBB" at 42, 47 bytes in all; its
// shortest entry table (two entries with empty names) would end at 36.
TEST(coreArchive, MalformedFilesGiveAnEmptyArchiveAndOneWarning)
{
    const std::vector<std::uint8_t> good = TwoFileArchive();
    // Overwrites four bytes of a copy of the good archive, low byte first. Offset 0 is the magic
    // number, 8 the file count and 12 the name length of "a".
    const auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = good;
        for (std::size_t i = 0u; i < 4u; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8u * i));
        return bytes;
    };
    const std::string data = "AAABBBBB";

    // The limits are hit closely: 42 + 6 = 48 is one more than the 47 bytes there are. Positions
    // 36 and 38 pass a check against the shortest table but lie before the real end at 39. In the
    // overflow rows a 32-bit sum would wrap to a small number, such as 42 + 0xFFFFFFFF = 41, and
    // seem to fit. Two names of one letter make the table end at 38, so only the repeated name is
    // wrong in the last row.
    const struct { const char* name; std::vector<std::uint8_t> bytes; } cases[] = {
        {"empty", {}},
        {"wrong magic", patched(0u, 0x12345678u)},
        {"header only half there", std::vector<std::uint8_t>(good.begin(), good.begin() + 6)},
        {"count beyond the file", patched(8u, 1000000u)},
        {"huge count", patched(8u, 0xFFFFFFFFu)},
        {"name length over 255", patched(12u, 256u)},
        {"name length beyond the file", patched(12u, 200u)},
        {"size one beyond the file", ArchiveBytes({{"a", 3u, 39u}, {"bc", 6u, 42u}}, data)},
        {"position one beyond the file", ArchiveBytes({{"a", 3u, 39u}, {"bc", 5u, 43u}}, data)},
        {"position in the header", ArchiveBytes({{"a", 3u, 0u}, {"bc", 5u, 42u}}, data)},
        {"position in the shortest entry table", ArchiveBytes({{"a", 3u, 24u}, {"bc", 5u, 42u}}, data)},
        {"position in the last name of the table", ArchiveBytes({{"a", 3u, 36u}, {"bc", 5u, 42u}}, data)},
        {"position one before the table's end", ArchiveBytes({{"a", 3u, 38u}, {"bc", 5u, 42u}}, data)},
        {"position over 32 bits", ArchiveBytes({{"a", 3u, 0xFFFFFFFEu}, {"bc", 5u, 42u}}, data)},
        {"position and size overflowing 32 bits", ArchiveBytes({{"a", 3u, 39u}, {"bc", 0xFFFFFFFFu, 42u}}, data)},
        {"truncated data", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
        {"duplicate names", ArchiveBytes({{"a", 3u, 38u}, {"a", 5u, 41u}}, data)},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new log for each row, so the single warning counted below belongs to this row.
        coreTestLog log;
        const std::string path = log.GetFolder() / "bad.cfa";
        coreWriteBytes(path, row.bytes);
        coreArchive archive(path.c_str());
        EXPECT_EQ(archive.GetNumFiles(), 0u);

        const std::string lines = log.Lines();
        const std::string warning = "is not a valid CFA-file";
        const std::size_t first = lines.find(warning);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(lines.find(warning, first + 1u), std::string::npos);
    }
}

// The rows above keep everything but their fault valid: the same layouts at the edge open.
TEST(coreArchive, LayoutsAtTheEdgesOfTheRulesOpen)
{
    // In the first row 42 + 5 equals the file size of 47, which is still allowed. The second
    // differs from the row of duplicate names above only in one letter, which shows that the name
    // and not the layout was refused there.
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t files;
    } cases[] = {
        {"data right behind the table, the last file ending at the file's end", TwoFileArchive(), 2u},
        {"names differing in one letter", ArchiveBytes({{"a", 3u, 38u}, {"b", 5u, 41u}}, "AAABBBBB"), 2u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        coreTestLog log;
        const std::string path = log.GetFolder() / "good.cfa";
        coreWriteBytes(path, row.bytes);
        coreArchive archive(path.c_str());
        // A refused archive would have no files, so the count alone tells whether it was accepted.
        EXPECT_EQ(archive.GetNumFiles(), row.files);
        EXPECT_EQ(log.Lines().find("is not a valid CFA-file"), std::string::npos);
    }
}

TEST(coreArchive, MissingArchiveWarns)
{
    coreTestLog log;
    // The constructor does not report failure to its caller: the archive is merely empty, and the
    // reason stands in the log.
    coreArchive archive((log.GetFolder() / "none.cfa").c_str());
    EXPECT_EQ(archive.GetNumFiles(), 0u);
    EXPECT_NE(log.Lines().find("could not be opened <span class=\"data\">&#40;SDL:"), std::string::npos);
}
