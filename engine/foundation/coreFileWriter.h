// Writes a file through a temporary file beside it, so a failed write never loses the old file.
#pragma once

#include <cstddef>
#include <string>

struct SDL_RWops;

class coreFileWriter final
{
public:
    // Opens "<path>.tmp" for writing; IsOpen tells whether that worked.
    explicit coreFileWriter(const std::string& path);
    // Without Commit the temporary file is removed and the old file stays as it was.
    ~coreFileWriter();

    coreFileWriter(const coreFileWriter&) = delete;
    coreFileWriter& operator=(const coreFileWriter&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // Appends bytes; a short write is remembered and fails the commit.
    void Write(const void* data, std::size_t size);
    // Closes and renames the temporary file over the path; false when any step failed.
    bool Commit();

private:
    void Discard();

    std::string m_path;
    std::string m_temporary;
    SDL_RWops* m_file;
    bool m_failed;
};
