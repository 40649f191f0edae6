// Tests of Ogg Vorbis decoding from memory and from an archive entry's reader: stream
// information, samples in order, rewinding, comments, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/audio/coreMusic.h"
#include "engine/audio/coreOggStream.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

// Findings by name in failure messages (the enum's byte would print as a character).
static void PrintTo(coreOggEnd end, std::ostream* out)
{
    const char* names[] = {"whole", "cut", "trailing", "unmarked"};
    *out << (end < 4u ? names[end] : "?") << " (" << static_cast<int>(end) << ")";
}

namespace
{
// Whole-file bytes with an exact-size buffer, so that AddressSanitizer sees reads past the end.
class coreOggBytes final
{
public:
    explicit coreOggBytes(const std::vector<std::uint8_t>& bytes)
        : m_size(static_cast<std::uint32_t>(bytes.size()))
        , m_data(bytes.empty() ? nullptr : std::make_unique<std::uint8_t[]>(bytes.size()))
    {
        if (m_size) std::memcpy(m_data.get(), bytes.data(), bytes.size());
    }
    const std::uint8_t* Data() const { return m_data.get(); }
    std::uint32_t Size() const { return m_size; }

private:
    std::uint32_t m_size;
    std::unique_ptr<std::uint8_t[]> m_data;
};

std::vector<std::uint8_t> Fixture(const char* name)
{
    return coreReadBytes(coreTestData(std::string("music/") + name));
}

// The end check reads the file's last two largest pages (2 x 65307 bytes).
constexpr std::size_t TAIL = 2u * 65307u;

// The first bytes, followed by (the first count bytes of) the second.
std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second, std::size_t count = SIZE_MAX)
{
    first.insert(first.end(), second.begin(), second.begin() + static_cast<std::ptrdiff_t>(std::min(count, second.size())));
    return first;
}

// Another serial number on every page, so that the stream can follow another one in a chain.
std::vector<std::uint8_t> WithSerial(std::vector<std::uint8_t> bytes, std::uint32_t serial)
{
    for (const coreOggPage& page : coreOggPages(bytes))
    {
        for (std::size_t i = 0u; i < 4u; ++i) bytes[page.offset + 14u + i] = static_cast<std::uint8_t>(serial >> (8u * i));
        coreOggSetChecksum(&bytes, page);
    }
    return bytes;
}

// The last page made as large as a page can be: its last packet grows by zero bytes, which the
// decoder does not read, to 255 segments in all (65307 bytes with its header, when every segment
// holds 255 bytes).
std::vector<std::uint8_t> WithLargeLastPage(std::vector<std::uint8_t> bytes)
{
    const coreOggPage last = coreOggPages(bytes).back();
    const std::size_t segments = last.header - 27u;
    const std::size_t added = 255u - segments;
    bytes.insert(bytes.end(), 255u * added, std::uint8_t{0u});
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(last.offset + last.header - 1u), added, std::uint8_t{255u});
    bytes[last.offset + 26u] = 255u;
    coreOggSetChecksum(&bytes, {last.offset, bytes.size() - last.offset, 27u + 255u, last.flags});
    return bytes;
}

// Every 512 bytes in the body of each audio page near the end, the header of a page of the
// largest size (255 segments of 255 bytes, 65307 bytes in all), which runs past the end of the
// file; the pages' checksums are written again, so they stay whole pages (of garbled audio).
std::vector<std::uint8_t> WithFalsePageStarts(std::vector<std::uint8_t> bytes)
{
    std::vector<std::uint8_t> start(27u + 255u, 0xFFu);
    std::memcpy(start.data(), "OggS", 4u);
    std::fill(start.begin() + 4, start.begin() + 26, std::uint8_t{0u});
    for (const coreOggPage& page : coreOggPages(bytes))
    {
        // Header pages (granule position 0) stay as they are: the decoder needs them.
        bool audio = false;
        for (std::size_t i = 6u; i < 14u; ++i) audio = audio || bytes[page.offset + i];
        if (!audio || page.offset + page.size + 3u * 65307u < bytes.size()) continue;
        for (std::size_t at = page.offset + page.header; at + start.size() <= page.offset + page.size; at += 512u) std::copy(start.begin(), start.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        coreOggSetChecksum(&bytes, page);
    }
    return bytes;
}

// Decodes everything left and returns it as mono floats.
std::vector<float> ReadAll(coreOggStream* stream, std::uint32_t piece = CORE_MUSIC_CHUNK)
{
    std::vector<std::uint8_t> bytes(piece);
    std::vector<float> mono;
    const int channels = stream->GetChannels();
    while (const std::uint32_t got = stream->Read(bytes.data(), piece))
    {
        for (std::uint32_t i = 0u; i + 2u * static_cast<std::uint32_t>(channels) <= got; i += 2u * static_cast<std::uint32_t>(channels))
        {
            std::int16_t sample = 0;
            std::memcpy(&sample, bytes.data() + i, sizeof(sample));
            mono.push_back(static_cast<float>(sample) / 32768.0f);
        }
    }
    return mono;
}

// The strongest of the sequence fixture's four tones in a window.
float Dominant(const std::vector<float>& samples, std::size_t start, std::size_t count, float rate)
{
    float best = 0.0f, strongest = 0.0f;
    for (const float frequency : {300.0f, 500.0f, 700.0f, 900.0f})
    {
        const float amplitude = coreToneAmplitude(samples, start, count, frequency, rate);
        if (amplitude > strongest)
        {
            strongest = amplitude;
            best = frequency;
        }
    }
    return best;
}
}

TEST(coreOggStream, OpensWithItsInformation)
{
    const struct
    {
        const char* name;
        int channels;
        long rate;
        double seconds;
    } cases[] = {
        {"sequence.ogg", 2, 44100, 0.8},
        {"mono_22050.ogg", 1, 22050, 0.3},
        {"three_channels.ogg", 3, 44100, 0.1},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const coreOggBytes bytes(Fixture(row.name));
        coreOggStream stream;
        ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);
        EXPECT_TRUE(stream.IsOpen());
        EXPECT_EQ(stream.GetChannels(), row.channels);
        EXPECT_EQ(stream.GetRate(), row.rate);
        EXPECT_NEAR(stream.GetTotalTime(), row.seconds, 1e-6);
    }
}

TEST(coreOggStream, DecodesEverySampleInOrder)
{
    const coreOggBytes bytes(Fixture("sequence.ogg"));
    coreOggStream stream;
    ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);

    // Pieces of odd sizes must not lose or repeat samples.
    const std::vector<float> mono = ReadAll(&stream, 10001u);
    ASSERT_EQ(mono.size(), 35280u);
    EXPECT_EQ(Dominant(mono, 2205u, 4410u, 44100.0f), 300.0f);
    EXPECT_EQ(Dominant(mono, 11025u, 4410u, 44100.0f), 500.0f);
    EXPECT_EQ(Dominant(mono, 19845u, 4410u, 44100.0f), 700.0f);
    EXPECT_EQ(Dominant(mono, 28665u, 4410u, 44100.0f), 900.0f);

    // At the end every further read gives nothing at once.
    std::uint8_t piece[64];
    EXPECT_EQ(stream.Read(piece, sizeof(piece)), 0u);
    EXPECT_EQ(stream.Read(piece, sizeof(piece)), 0u);
}

// A stream read through the reader of an archive entry that has entries before and after it
// decodes exactly as from the file's bytes: its length comes from a seek to the entry's end, so
// a reader that saw the whole archive would get another length or fail.
TEST(coreOggStream, ArchiveEntryReaderDecodesLikeTheBytes)
{
    coreTestLog log;
    const std::string path = log.GetFolder() / "music.cfa";
    {
        coreArchive archive;
        archive.AddFile(std::make_unique<coreFile>("before", std::make_unique<std::uint8_t[]>(1000u), 1000u));
        const std::string music = coreTestData("music/sequence.ogg");
        ASSERT_EQ(archive.AddFile(music.c_str()), CORE_OK);
        archive.AddFile(std::make_unique<coreFile>("after", std::make_unique<std::uint8_t[]>(4000u), 4000u));
        ASSERT_EQ(archive.Save(path.c_str()), CORE_OK);
    }
    coreArchive archive(path.c_str());
    ASSERT_EQ(archive.GetNumFiles(), 3u);

    const coreOggBytes bytes(Fixture("sequence.ogg"));
    coreOggStream expected, streamed;
    ASSERT_EQ(expected.Open(bytes.Data(), bytes.Size()), 0);
    ASSERT_EQ(streamed.Open(archive.GetFile(std::size_t{1})->OpenReader()), 0);
    EXPECT_NEAR(streamed.GetTotalTime(), 0.8, 1e-6);
    EXPECT_EQ(streamed.GetComment("TITLE"), "Intro");
    const std::vector<float> samples = ReadAll(&streamed, 10001u);
    EXPECT_EQ(samples.size(), 35280u);
    EXPECT_EQ(samples, ReadAll(&expected));
    // The entry's end is its own, not the archive's (4000 bytes follow it there).
    EXPECT_EQ(streamed.GetEnd(), CORE_OGG_END_WHOLE);

    // The stream closes a reader it could not open, none included.
    EXPECT_NE(streamed.Open(archive.GetFile("before")->OpenReader()), 0);
    EXPECT_NE(streamed.Open(nullptr), 0);
}

TEST(coreOggStream, RewindStartsAgainFromTheStart)
{
    const coreOggBytes bytes(Fixture("sequence.ogg"));
    coreOggStream stream;
    ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);
    std::vector<std::uint8_t> piece(CORE_MUSIC_CHUNK);
    for (int i = 0; i < 5; ++i) stream.Read(piece.data(), CORE_MUSIC_CHUNK);

    stream.Rewind();
    const std::vector<float> mono = ReadAll(&stream);
    EXPECT_EQ(mono.size(), 35280u);
    EXPECT_EQ(Dominant(mono, 2205u, 4410u, 44100.0f), 300.0f);
}

TEST(coreOggStream, CommentsArePrefixMatches)
{
    const coreOggBytes bytes(Fixture("sequence.ogg"));
    coreOggStream stream;
    EXPECT_EQ(stream.GetComment("TITLE"), "");
    ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);

    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"TITLE", "Intro"},
        {"TIT", "E=Intro"},
        {"ARTIST", "Vellunor"},
        {"ENCODER", "vellunor_audiogen"},
        {"title", ""},
        {"ALBUM", ""},
        {"TITLE=Intro", ""},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stream.GetComment(row.name), row.text);
    }
}

TEST(coreOggStream, BadInputFailsOrEndsWithoutHanging)
{
    // tone_660.ogg: headers up to byte 4031, audio pages from 4031 and 8238 on.
    const std::vector<std::uint8_t> good = Fixture("tone_660.ogg");
    ASSERT_EQ(good.size(), 8804u);
    std::vector<std::uint8_t> damaged = good;
    for (std::size_t i = 5000u; i < 5200u; ++i) damaged[i] ^= 0x5Au;
    const auto cut = [&good](std::ptrdiff_t size)
    { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool opens;
        std::size_t frames; // decoded frames, at most
    } cases[] = {
        {"empty", {}, false, 0u},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false, 0u},
        {"wave", coreReadBytes(coreTestData("sounds/mono8_22050.wav")), false, 0u},
        {"first page cut", cut(40), false, 0u},
        {"setup header cut", cut(2000), false, 0u},
        {"headers only", cut(4031), true, 0u},
        {"last page cut", cut(8400), true, 60992u},
        {"damaged audio page", damaged, true, 66150u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const coreOggBytes bytes(row.bytes);
        coreOggStream stream;
        const int result = stream.Open(bytes.Data(), bytes.Size());
        EXPECT_EQ(stream.IsOpen(), row.opens);
        if (!row.opens)
        {
            EXPECT_LT(result, 0);
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_LE(ReadAll(&stream).size(), row.frames);
        stream.Rewind();
        EXPECT_LE(ReadAll(&stream).size(), row.frames);
    }

    // An empty stream is "not Vorbis" in the decoder's own words.
    coreOggStream stream;
    EXPECT_EQ(stream.Open(nullptr, 0u), -132);
}

namespace
{
// Opens the bytes and checks what is found at their end. The check leaves the reader where the
// decoder expects it: a whole stream decodes, to the given number of frames when not 0.
void ExpectEnd(const std::vector<std::uint8_t>& data, coreOggEnd end, std::size_t frames)
{
    const coreOggBytes bytes(data);
    coreOggStream stream;
    ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);
    EXPECT_EQ(stream.GetEnd(), end);
    if (end != CORE_OGG_END_WHOLE) return;
    const std::size_t decoded = ReadAll(&stream).size();
    EXPECT_GT(decoded, 0u);
    if (frames)
    {
        EXPECT_EQ(decoded, frames);
    }
}
}

// A file damaged at its end opens and plays its whole pages; only its end tells it from a whole
// one, and what is wrong there.
TEST(coreOggStream, StreamsCutShortAreToldFromWholeOnes)
{
    // tone_660.ogg: headers up to byte 4031, audio pages from 4031 and 8238 on, the last one
    // marked as the end of the stream.
    const std::vector<std::uint8_t> good = Fixture("tone_660.ogg");
    ASSERT_EQ(good.size(), 8804u);
    const std::vector<coreOggPage> pages = coreOggPages(good);
    ASSERT_EQ(pages.size(), 4u);
    const coreOggPage last = pages.back();
    ASSERT_EQ(last.offset, 8238u);
    ASSERT_EQ(last.flags, 0x04u);
    const auto cut = [&good](std::ptrdiff_t size)
    { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    std::vector<std::uint8_t> damaged = good;
    damaged[last.offset + 5u] &= static_cast<std::uint8_t>(~0x04u); // the end mark, checksum left as it was
    std::vector<std::uint8_t> unmarked = damaged;
    coreOggSetChecksum(&unmarked, last);

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        coreOggEnd end;
    } cases[] = {
        {"tone_660.ogg", good, CORE_OGG_END_WHOLE},
        {"tone_440.ogg", Fixture("tone_440.ogg"), CORE_OGG_END_WHOLE},
        {"sequence.ogg", Fixture("sequence.ogg"), CORE_OGG_END_WHOLE},
        {"short.ogg", Fixture("short.ogg"), CORE_OGG_END_WHOLE},
        {"mono_22050.ogg", Fixture("mono_22050.ogg"), CORE_OGG_END_WHOLE},
        {"three_channels.ogg", Fixture("three_channels.ogg"), CORE_OGG_END_WHOLE},
        {"headers only", cut(4031), CORE_OGG_END_UNMARKED},
        {"cut between pages", cut(8238), CORE_OGG_END_UNMARKED},
        // Two bytes of a page tell no page, so the last page is the one before.
        {"cut in the last page's capture pattern", cut(8240), CORE_OGG_END_UNMARKED},
        {"cut after the last page's capture pattern", cut(8242), CORE_OGG_END_CUT},
        {"cut in the last page's header", cut(8260), CORE_OGG_END_CUT},
        {"cut in the last page", cut(8400), CORE_OGG_END_CUT},
        {"cut one byte short", cut(8803), CORE_OGG_END_CUT},
        {"bytes after the end", Joined(good, {'j', 'u', 'n', 'k'}), CORE_OGG_END_TRAILING},
        {"bytes after the end that end in an O", Joined(Joined(good, std::vector<std::uint8_t>(40u, 'x')), {'O'}), CORE_OGG_END_TRAILING},
        {"a page's start after the end", Joined(good, Fixture("tone_440.ogg"), 100u), CORE_OGG_END_CUT},
        {"last page without end mark", unmarked, CORE_OGG_END_UNMARKED},
        // Its checksum fails, so the last page is the one before, which has no end mark.
        {"last page damaged", damaged, CORE_OGG_END_UNMARKED},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        ExpectEnd(row.bytes, row.end, 0u);
    }
}

// The game's tracks are much longer than the tail the check reads, which then starts inside a
// page: the bytes before the first whole page there are skipped, also where they look like the
// start of a page.
TEST(coreOggStream, LongStreamsAreToldByTheirEndToo)
{
    const std::vector<std::uint8_t> track = coreReadBytes(coreLongMusic());
    const std::vector<coreOggPage> pages = coreOggPages(track);
    ASSERT_FALSE(pages.empty());
    ASSERT_EQ(pages.back().offset + pages.back().size, track.size());
    ASSERT_EQ(pages.back().flags & 0x04u, 0x04u);
    // The hand-made checksum is the encoder's, so the pages changed below are whole pages.
    for (const coreOggPage& page : pages)
    {
        std::uint32_t stored = 0u;
        for (std::size_t i = 0u; i < 4u; ++i) stored |= static_cast<std::uint32_t>(track[page.offset + 22u + i]) << (8u * i);
        ASSERT_EQ(coreOggChecksum(track, page), stored) << page.offset;
    }
    // The tail starts inside a page, and several whole pages lie before it.
    ASSERT_GT(track.size(), TAIL);
    const std::size_t tailStart = track.size() - TAIL;
    std::size_t before = 0u;
    for (const coreOggPage& page : pages)
    {
        ASSERT_NE(page.offset, tailStart);
        if (page.offset + page.size <= tailStart) ++before;
    }
    ASSERT_GE(before, 5u);

    const coreOggPage& last = pages.back();
    const auto cut = [&track](std::size_t size)
    { return std::vector<std::uint8_t>(track.begin(), track.begin() + static_cast<std::ptrdiff_t>(size)); };
    const std::vector<std::uint8_t> large = WithLargeLastPage(track);
    const std::vector<coreOggPage> largePages = coreOggPages(large);
    ASSERT_EQ(largePages.size(), pages.size());
    ASSERT_EQ(largePages.back().offset + largePages.back().size, large.size());
    ASSERT_GT(largePages.back().size, 50000u);
    const std::vector<std::uint8_t> other = WithSerial(Fixture("tone_660.ogg"), 0x12345678u);
    const std::vector<std::uint8_t> chained = Joined(track, other);

    // 30 s of the groove at 44100 Hz, and 1.5 s of tone_660.ogg after it in the chain.
    const std::size_t frames = 30u * 44100u, chainedFrames = frames + 66150u;
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        coreOggEnd end;
        std::size_t frames; // all decoded, when not 0
    } cases[] = {
        {"whole", track, CORE_OGG_END_WHOLE, frames},
        {"cut between pages", cut(last.offset), CORE_OGG_END_UNMARKED, 0u},
        {"cut in the last page", cut(last.offset + last.size / 2u), CORE_OGG_END_CUT, 0u},
        {"bytes after the end", Joined(track, {'j', 'u', 'n', 'k'}), CORE_OGG_END_TRAILING, 0u},
        {"more bytes after the end than the tail", Joined(track, std::vector<std::uint8_t>(TAIL + 1000u, 'O')), CORE_OGG_END_TRAILING, 0u},
        {"last page of the largest size", large, CORE_OGG_END_WHOLE, frames},
        {"cut in a large last page", std::vector<std::uint8_t>(large.begin(), large.end() - 1000), CORE_OGG_END_CUT, 0u},
        {"false page starts in the pages of the tail", WithFalsePageStarts(track), CORE_OGG_END_WHOLE, 0u},
        {"chained with a short stream", chained, CORE_OGG_END_WHOLE, chainedFrames},
        {"chained, cut in the second stream's first page", Joined(track, other, 40u), CORE_OGG_END_CUT, 0u},
        {"chained, cut in the second stream's last page", std::vector<std::uint8_t>(chained.begin(), chained.end() - 100), CORE_OGG_END_CUT, 0u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        ExpectEnd(row.bytes, row.end, row.frames);
    }
}

TEST(coreOggStream, CrossLapNeedsTwoOpenStreams)
{
    const coreOggBytes first(Fixture("tone_440.ogg")), second(Fixture("tone_660.ogg"));
    coreOggStream from, into, closed;
    ASSERT_EQ(from.Open(first.Data(), first.Size()), 0);
    ASSERT_EQ(into.Open(second.Data(), second.Size()), 0);
    std::vector<std::uint8_t> piece(CORE_MUSIC_CHUNK);
    from.Read(piece.data(), CORE_MUSIC_CHUNK);

    into.CrossLap(&from);
    closed.CrossLap(&from);
    into.CrossLap(&closed);
    const std::vector<float> mono = ReadAll(&into);
    EXPECT_EQ(mono.size(), 66150u);
    EXPECT_GT(coreToneAmplitude(mono, 22050u, 4410u, 660.0f, 44100.0f), 0.3f);
}
