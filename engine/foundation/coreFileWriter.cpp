// The temporary-file writer behind every save of the engine.
#include "engine/foundation/coreFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <SDL2/SDL.h>

coreFileWriter::coreFileWriter(const std::string& path)
: m_path(path)
, m_temporary(path + ".tmp")
, m_file(SDL_RWFromFile(m_temporary.c_str(), "wb"))
, m_failed(false)
{
}

coreFileWriter::~coreFileWriter()
{
    Discard();
}

void coreFileWriter::Write(const void* data, std::size_t size)
{
    if (!m_file || m_failed || !size) return;
    if (SDL_RWwrite(m_file, data, 1u, size) != size) m_failed = true;
}

bool coreFileWriter::Commit()
{
    if (!m_file) return false;

    const bool closed = SDL_RWclose(m_file) == 0;
    m_file = nullptr;
    if (m_failed || !closed)
    {
        std::remove(m_temporary.c_str());
        return false;
    }
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
    {
        // Callers report SDL's error text, so the reason goes there.
        SDL_SetError("Couldn't rename %s to %s: %s", m_temporary.c_str(), m_path.c_str(), std::strerror(errno));
        std::remove(m_temporary.c_str());
        return false;
    }
    return true;
}

void coreFileWriter::Discard()
{
    if (!m_file) return;
    SDL_RWclose(m_file);
    m_file = nullptr;
    std::remove(m_temporary.c_str());
}
