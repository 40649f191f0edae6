// Writes a file through a temporary file beside it, so a failed write never loses the old file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class coreFileWriter final
{
public:
    // Creates a new temporary file beside the path ("<path>.tmp-" and a part of its own), never
    // opening or following anything that is there already; IsOpen tells whether that worked. A
    // path that is a symbolic link is written through to the file it names, so the link stays.
    // A file that exists and is read-only is kept: nothing is opened. On failure SDL's error
    // text says why.
    explicit coreFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the old file stays as it was.
    ~coreFileWriter();

    coreFileWriter(const coreFileWriter&) = delete;
    coreFileWriter& operator=(const coreFileWriter&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // Appends bytes; a short write is remembered and fails the commit.
    void Write(const void* data, std::size_t size);
    // Flushes the temporary file to the disk, closes it and renames it over the path, then
    // flushes the folder so the rename lasts too; false when the data could not be kept.
    bool Commit();

    // The file that is replaced: the path, or the end of its chain of symbolic links.
    const std::string& GetTarget() const { return m_path; }
    // The temporary file while it is open; empty otherwise.
    const std::string& GetTemporary() const { return m_temporary; }

    // Removes the temporary files that saves of the path left when they were cut short (a kill,
    // a power loss), those of earlier versions of the game included. Folders are left alone.
    static void RemoveLeftovers(const std::string& path);

private:
    void Discard();

    std::string m_path;
    std::string m_temporary;
    std::FILE* m_file;
    bool m_failed;
};
