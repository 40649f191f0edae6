// An Ogg Vorbis stream decoded from bytes in memory or from any SDL reader (a file streamed from
// where it lies). It needs no OpenAL, so it can be tested and fuzzed on buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct OggVorbis_File;
struct SDL_RWops;

// How the bytes of an open stream end, as its last pages tell.
enum coreOggEnd : std::uint8_t
{
    CORE_OGG_END_WHOLE = 0,    // a whole last page with the end-of-stream mark, nothing after it
    CORE_OGG_END_CUT = 1,      // the bytes end inside a page (a file cut short)
    CORE_OGG_END_TRAILING = 2, // bytes that are no page follow the marked last page (or fill the tail)
    CORE_OGG_END_UNMARKED = 3  // the last whole page has no end mark (a file cut between pages)
};

class coreOggStream final
{
public:
    coreOggStream();
    ~coreOggStream();

    coreOggStream(const coreOggStream&) = delete;
    coreOggStream& operator=(const coreOggStream&) = delete;

    // Opens the stream over the bytes, which must stay in place while it is open; 0, or
    // libvorbisfile's (negative) error code, after which the stream is closed.
    int Open(const std::uint8_t* data, std::uint32_t size);
    // Opens the stream over the reader, which it takes over: the stream closes it, also when the
    // open fails (none is an empty stream). Reads happen on the thread that reads the stream.
    int Open(SDL_RWops* reader);
    // Closes the decoder and its memory reader.
    void Close();

    // Decodes up to size bytes of 16-bit signed little-endian samples, calling the decoder
    // until they are there; a call that gives nothing (end of stream or an error) ends early.
    // Returns the number of bytes written.
    std::uint32_t Read(std::uint8_t* output, std::uint32_t size);
    // Back to the start, lapped with the samples pending at the current place.
    void Rewind();
    // Laps this stream's next samples with the samples pending in the other stream, so that
    // a change between the two does not click. Both must be open.
    void CrossLap(coreOggStream* from);

    bool IsOpen() const { return m_open; }
    // Anything but whole means damage at the end: the stream plays up to its last whole page.
    coreOggEnd GetEnd() const { return m_end; }
    int GetChannels() const { return m_channels; }
    long GetRate() const { return m_rate; }
    double GetTotalTime() const { return m_totalTime; }
    // The first comment that starts with the name (case counts), without the name and the
    // character after it (the "="); empty when there is none.
    std::string GetComment(const char* name) const;

private:
    std::unique_ptr<OggVorbis_File> m_file;
    SDL_RWops* m_reader;
    bool m_open;
    coreOggEnd m_end;
    int m_channels;
    long m_rate;
    double m_totalTime;
};
