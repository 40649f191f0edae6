// Ogg Vorbis decoding: libvorbisfile with callbacks on an SDL reader (over memory or a file).
#include "engine/audio/coreOggStream.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <SDL2/SDL_rwops.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

namespace
{
// An empty file has no memory reader (SDL makes none over zero bytes); the callbacks then act
// as on an empty stream, so that the decoder gives its own verdict on it.
std::size_t ReadCallback(void* output, std::size_t size, std::size_t count, void* source)
{
    if (!source || !size || !count) return 0u;
    return SDL_RWread(static_cast<SDL_RWops*>(source), output, size, count);
}

int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    if (!source) return -1;
    const int whence = (origin == SEEK_CUR) ? RW_SEEK_CUR : ((origin == SEEK_END) ? RW_SEEK_END : RW_SEEK_SET);
    const Sint64 position = SDL_RWseek(static_cast<SDL_RWops*>(source), offset, whence);
    return position < 0 ? -1 : static_cast<int>(std::min<Sint64>(position, INT_MAX));
}

int CloseCallback(void* source)
{
    return source ? SDL_RWclose(static_cast<SDL_RWops*>(source)) : 0;
}

long TellCallback(void* source)
{
    if (!source) return -1;
    return static_cast<long>(SDL_RWseek(static_cast<SDL_RWops*>(source), 0, RW_SEEK_CUR));
}

// A page holds at most 65307 bytes. The tail twice that size holds the whole last page, and the
// part of a page it starts in is shorter than one page: a false page start found there claims at
// most one page, which ends inside the tail, so its checksum is checked and it is skipped rather
// than taken for a page that the end of the file cuts.
constexpr Sint64 CORE_OGG_TAIL = 2 * 65307;

// How the stream ends: a written stream ends with a whole page that carries the end-of-stream
// mark and nothing after it. The decoder plays a damaged end up to its last whole page without a
// word, so only this tells it. The reader is left at the start; one that cannot tell its size or
// seek counts as whole.
coreOggEnd ReadEnd(SDL_RWops* reader)
{
    const Sint64 size = SDL_RWsize(reader);
    if (size <= 0) return CORE_OGG_END_WHOLE;
    const Sint64 start = std::max<Sint64>(0, size - CORE_OGG_TAIL);
    if (SDL_RWseek(reader, start, RW_SEEK_SET) != start) return CORE_OGG_END_WHOLE;

    ogg_sync_state sync;
    ogg_sync_init(&sync);
    const std::size_t length = static_cast<std::size_t>(size - start);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(length));
    const std::size_t got = buffer ? SDL_RWread(reader, buffer, 1u, length) : 0u;
    ogg_sync_wrote(&sync, static_cast<long>(got));

    // The checksum of every page is checked, so bytes of audio that look like a page start
    // are skipped and not taken for one. The sync stops where a page starts that needs more
    // bytes than are left, or where too few are left to tell.
    std::size_t position = 0u, pageEnd = 0u;
    bool found = false, marked = false;
    ogg_page page;
    for (long step = 0; (step = ogg_sync_pageseek(&sync, &page)) != 0;)
    {
        position += static_cast<std::size_t>(step < 0 ? -step : step);
        if (step < 0) continue;
        found = true;
        pageEnd = position;
        marked = ogg_page_eos(&page) != 0;
    }
    // The bytes end inside a page when a page's capture pattern starts where the sync stopped,
    // or when the reader gives fewer bytes than its size. Fewer than its four bytes tell no page:
    // bytes after the end that end in an "O" are no page cut short.
    const std::size_t rest = got - position;
    const bool cut = got < length || (rest >= 4u && !std::memcmp(buffer + position, "OggS", 4u));
    ogg_sync_clear(&sync);

    SDL_RWseek(reader, 0, RW_SEEK_SET);
    if (cut) return CORE_OGG_END_CUT;
    // A stream whose last page has no end mark has not ended, whatever bytes follow that page.
    if (found && !marked) return CORE_OGG_END_UNMARKED;
    return (found && pageEnd == got) ? CORE_OGG_END_WHOLE : CORE_OGG_END_TRAILING;
}
}

coreOggStream::coreOggStream()
    : m_reader(nullptr)
    , m_open(false)
    , m_end(CORE_OGG_END_WHOLE)
    , m_channels(0)
    , m_rate(0)
    , m_totalTime(0.0)
{
}

coreOggStream::~coreOggStream()
{
    Close();
}

int coreOggStream::Open(const std::uint8_t* data, std::uint32_t size)
{
    return Open((data && size && size <= static_cast<std::uint32_t>(INT_MAX)) ? SDL_RWFromConstMem(data, static_cast<int>(size)) : nullptr);
}

int coreOggStream::Open(SDL_RWops* reader)
{
    Close();

    m_file = std::make_unique<OggVorbis_File>();
    std::memset(m_file.get(), 0, sizeof(OggVorbis_File));
    m_reader = reader;

    const coreOggEnd end = m_reader ? ReadEnd(m_reader) : CORE_OGG_END_WHOLE;
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    int result = ov_test_callbacks(m_reader, m_file.get(), nullptr, 0, callbacks);
    if (!result) result = ov_test_open(m_file.get());
    if (result)
    {
        // A failed open step clears the decoder itself but leaves the reader open; the reader
        // is closed here unless the decoder still holds it (then its clear closes it).
        const bool decoderHoldsReader = m_file->datasource != nullptr;
        ov_clear(m_file.get());
        if (!decoderHoldsReader && m_reader) SDL_RWclose(m_reader);
        m_reader = nullptr;
        m_file.reset();
        return result;
    }

    const vorbis_info* info = ov_info(m_file.get(), -1);
    m_channels = info ? info->channels : 0;
    m_rate = info ? info->rate : 0;
    m_totalTime = ov_time_total(m_file.get(), -1);
    m_end = end;
    m_open = true;
    return 0;
}

void coreOggStream::Close()
{
    // Clearing the decoder closes its reader through the close callback.
    if (m_open) ov_clear(m_file.get());
    m_file.reset();
    m_reader = nullptr;
    m_open = false;
    m_end = CORE_OGG_END_WHOLE;
    m_channels = 0;
    m_rate = 0;
    m_totalTime = 0.0;
}

std::uint32_t coreOggStream::Read(std::uint8_t* output, std::uint32_t size)
{
    if (!m_open) return 0u;

    std::uint32_t done = 0u;
    while (done < size)
    {
        int section = 0;
        const int request = static_cast<int>(std::min<std::uint32_t>(size - done, INT_MAX));
        const long got = ov_read(m_file.get(), reinterpret_cast<char*>(output + done), request, 0, 2, 1, &section);
        if (got <= 0) break;
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

void coreOggStream::Rewind()
{
    if (m_open) ov_time_seek_page_lap(m_file.get(), 0.0);
}

void coreOggStream::CrossLap(coreOggStream* from)
{
    if (m_open && from->m_open) ov_crosslap(from->m_file.get(), m_file.get());
}

std::string coreOggStream::GetComment(const char* name) const
{
    const vorbis_comment* comments = m_open ? ov_comment(m_file.get(), -1) : nullptr;
    if (!comments || !name) return std::string();

    const std::size_t nameLength = std::strlen(name);
    for (int i = 0; i < comments->comments; ++i)
    {
        const char* text = comments->user_comments[i];
        const std::size_t length = static_cast<std::size_t>(comments->comment_lengths[i]);
        if (!text || length < nameLength || std::memcmp(text, name, nameLength)) continue;

        const std::size_t start = std::min(nameLength + 1u, length);
        return std::string(text + start, length - start);
    }
    return std::string();
}
