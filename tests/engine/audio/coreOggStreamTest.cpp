// Tests of Ogg Vorbis decoding from memory and from an archive entry's reader: stream
// information, samples in order, rewinding, comments, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/coreMusic.h"
#include "engine/audio/coreOggStream.h"
#include "engine/foundation/coreArchive.h"
#include "engine/foundation/coreFile.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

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
    EXPECT_TRUE(streamed.IsWhole());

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

// A file cut short opens and plays its whole pages; only its end tells it from a whole one.
TEST(coreOggStream, StreamsCutShortAreToldFromWholeOnes)
{
    // tone_660.ogg: headers up to byte 4031, audio pages from 4031 and 8238 on, the last one
    // marked as the end of the stream.
    const std::vector<std::uint8_t> good = Fixture("tone_660.ogg");
    ASSERT_EQ(good.size(), 8804u);
    const auto cut = [&good](std::ptrdiff_t size)
    { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
    std::vector<std::uint8_t> trailing = good;
    trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
    std::vector<std::uint8_t> unmarked = good;
    unmarked[8238u + 5u] &= static_cast<std::uint8_t>(~0x04u); // the end mark, checksum left as it was

    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool whole;
    } cases[] = {
        {"tone_660.ogg", good, true},
        {"tone_440.ogg", Fixture("tone_440.ogg"), true},
        {"sequence.ogg", Fixture("sequence.ogg"), true},
        {"short.ogg", Fixture("short.ogg"), true},
        {"mono_22050.ogg", Fixture("mono_22050.ogg"), true},
        {"three_channels.ogg", Fixture("three_channels.ogg"), true},
        {"headers only", cut(4031), false},
        {"cut between pages", cut(8238), false},
        {"cut in the last page", cut(8400), false},
        {"cut one byte short", cut(8803), false},
        {"bytes after the end", trailing, false},
        {"last page damaged", unmarked, false},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const coreOggBytes bytes(row.bytes);
        coreOggStream stream;
        ASSERT_EQ(stream.Open(bytes.Data(), bytes.Size()), 0);
        EXPECT_EQ(stream.IsWhole(), row.whole);
        // The check leaves the reader where the decoder expects it: the whole file decodes.
        if (row.whole)
        {
            EXPECT_GT(ReadAll(&stream).size(), 0u);
        }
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
