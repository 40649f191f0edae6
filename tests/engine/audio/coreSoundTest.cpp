// Tests of sounds: the WAVE reader on buffers, loading into OpenAL, plays on pooled sources, and
// what a play really sounds like through the wave writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <AL/al.h>
#include <SDL2/SDL.h>

#include "engine/audio/CoreAudio.h"
#include "engine/audio/coreSound.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreRand.h"
#include "engine/foundation/coreResourceManager.h"
#include "tests/engine/audio/coreAudioTestSupport.h"

namespace
{
// Builds WAVE bytes chunk by chunk, so that each case says only what differs.
class coreWaveBuilder final
{
public:
    // Appends the characters as they stand, without a terminator. A zero byte has to come in as
    // std::string(1u, '\0'), because a literal converted to std::string ends at its first zero.
    coreWaveBuilder& Raw(const std::string& bytes)
    {
        // The append methods hand back the same builder, so a table row can be written as one
        // chain and is then copied into its struct.
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Writes the 12 bytes that open a WAVE file. The RIFF length stays 0 whatever follows, so the
    // cases that expect CORE_WAVE_OK also show that the reader does not go by that field.
    coreWaveBuilder& Header() { return Raw("RIFF").Number(0u, 4u).Raw("WAVE"); }
    // Appends the low count bytes of value, lowest byte first, as RIFF stores numbers: 44100 is
    // 0xAC44 and goes out as 44 AC 00 00 with a count of 4. The count must not exceed 4, since
    // shifting a 32-bit value by 32 is undefined.
    coreWaveBuilder& Number(std::uint32_t value, std::uint32_t count)
    {
        for (std::uint32_t i = 0u; i < count; ++i) m_bytes.push_back(static_cast<std::uint8_t>(value >> (8u * i)));
        return *this;
    }
    // The declared length and the number of bytes written are separate, so a chunk can lie about
    // its size: length 100 with 4 bytes runs past the end, and length 3 with 4 bytes leaves a pad
    // byte. The id must have four characters, or the length field lands in the wrong place.
    coreWaveBuilder& Chunk(const char* id, std::uint32_t length, std::uint32_t contentBytes)
    {
        Raw(id).Number(length, 4u);
        // The content counts up from 0, so the last of four bytes is 3. That value matters where
        // the walk reads a pad byte as part of a header.
        for (std::uint32_t i = 0u; i < contentBytes; ++i) m_bytes.push_back(static_cast<std::uint8_t>(i));
        return *this;
    }
    // Writes a fmt chunk at 44100 Hz. A length above 16 adds zero bytes after the record; one
    // below 16 would still write 16 bytes, which is why the case with a short fmt chunk uses Chunk
    // instead.
    coreWaveBuilder& Format(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint32_t length = 16u)
    {
        Raw("fmt ").Number(length, 4u).Number(tag, 2u).Number(channels, 2u).Number(44100u, 4u);
        // The two derived fields are bytes per second and bytes per frame: stereo with 16 bits
        // gives 44100 x 2 x 16 / 8 = 176400 and 2 x 16 / 8 = 4.
        Number(44100u * channels * bits / 8u, 4u).Number(channels * bits / 8u, 2u).Number(bits, 2u);
        for (std::uint32_t i = 16u; i < length; ++i) m_bytes.push_back(0u);
        return *this;
    }
    // The reference lasts as long as the builder. A caller that builds in a temporary has to copy
    // the vector within the same statement.
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A loaded fixture that stays loaded for the test.
struct coreLoadedSound
{
    // Needs a running audio system, so tests create their coreTestAudio first; it is then
    // destroyed after the sound. The load result is kept in status instead of being checked here,
    // because some tests load a fixture that must fail.
    explicit coreLoadedSound(const char* name)
        : file(coreTestData(std::string("sounds/") + name).c_str())
    {
        status = sound.Load(&file);
    }
    // Declared before the sound, so the file is built first and destroyed last.
    coreFile file;
    coreSound sound;
    coreStatus status = CORE_PENDING;
};
}

// Runs the reader on plain memory; ReadWave needs neither a coreSound object nor OpenAL.
TEST(coreWaveReader, ChunkWalkCases)
{
    // Fills the samples column of rows that expect a failure; the loop leaves such a row before it
    // compares the size.
    const std::uint32_t s = 0u;
    // Chunks are walked by their declared length, without rounding odd lengths up. In the pad byte
    // row the walk leaves LIST after 3 bytes and reads a header from the fourth, 03: the id
    // becomes 03 'f' 'm' 't' and the length 20 10 00 00, which is 4128 and far past the end. A
    // header with no chunks gives CORE_WAVE_NOT_PCM, so a format that was not found is reported
    // ahead of samples that were not found.
    const struct
    {
        const char* name;
        coreWaveBuilder wave;
        coreWaveResult result;
        std::uint32_t samples; // size of the samples found
    } cases[] = {
        {"plain", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 4u, 4u), CORE_WAVE_OK, 4u},
        {"other chunks are passed over", coreWaveBuilder().Header().Chunk("LIST", 6u, 6u).Format(1, 2, 16).Chunk("data", 8u, 8u), CORE_WAVE_OK, 8u},
        {"a longer fmt chunk", coreWaveBuilder().Header().Format(1, 1, 16, 18u).Chunk("data", 2u, 2u), CORE_WAVE_OK, 2u},
        {"the later data chunk counts", coreWaveBuilder().Header().Format(1, 1, 8).Chunk("data", 2u, 2u).Chunk("data", 6u, 6u), CORE_WAVE_OK, 6u},
        {"odd chunk without pad byte", coreWaveBuilder().Header().Chunk("LIST", 3u, 3u).Format(1, 1, 8).Chunk("data", 2u, 2u), CORE_WAVE_OK, 2u},
        {"pad byte at the very end", coreWaveBuilder().Header().Format(1, 1, 8).Chunk("data", 3u, 3u).Raw(std::string(1u, '\0')), CORE_WAVE_OK, 3u},
        {"empty data chunk", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 0u, 0u), CORE_WAVE_OK, 0u},
        {"24 bits are read (OpenAL refuses them)", coreWaveBuilder().Header().Format(1, 1, 24).Chunk("data", 3u, 3u), CORE_WAVE_OK, 3u},
        {"empty", coreWaveBuilder(), CORE_WAVE_INVALID, s},
        {"shorter than 12 bytes", coreWaveBuilder().Raw("RIFF").Number(0u, 4u).Raw("WAV"), CORE_WAVE_INVALID, s},
        {"no RIFF", coreWaveBuilder().Raw("RIFX").Number(0u, 4u).Raw("WAVE").Format(1, 1, 16).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"no WAVE", coreWaveBuilder().Raw("RIFF").Number(0u, 4u).Raw("AVI ").Format(1, 1, 16).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"header only", coreWaveBuilder().Header(), CORE_WAVE_NOT_PCM, s},
        {"fmt chunk shorter than 16 bytes", coreWaveBuilder().Header().Chunk("fmt ", 14u, 14u).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"data past the end", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 100u, 4u), CORE_WAVE_INVALID, s},
        {"chunk length near 4 GiB", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 0xFFFFFFFFu, 4u), CORE_WAVE_INVALID, s},
        {"truncated chunk header", coreWaveBuilder().Header().Format(1, 1, 16).Raw("da"), CORE_WAVE_INVALID, s},
        {"no data chunk", coreWaveBuilder().Header().Format(1, 1, 16), CORE_WAVE_INVALID, s},
        {"no channels", coreWaveBuilder().Header().Format(1, 0, 16).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"chunk past the end before the data chunk", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("LIST", 50u, 2u).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"chunk past the end before the fmt chunk", coreWaveBuilder().Header().Chunk("data", 2u, 2u).Chunk("LIST", 50u, 2u).Format(1, 1, 16), CORE_WAVE_INVALID, s},
        {"pad byte read as the next chunk", coreWaveBuilder().Header().Chunk("LIST", 3u, 4u).Format(1, 1, 8).Chunk("data", 2u, 2u), CORE_WAVE_INVALID, s},
        {"no fmt chunk", coreWaveBuilder().Header().Chunk("data", 2u, 2u), CORE_WAVE_NOT_PCM, s},
        {"floating point", coreWaveBuilder().Header().Format(3, 1, 32).Chunk("data", 4u, 4u), CORE_WAVE_NOT_PCM, s},
        {"extensible", coreWaveBuilder().Header().Format(0xFFFE, 2, 16, 40u).Chunk("data", 4u, 4u), CORE_WAVE_NOT_PCM, s},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t>& bytes = row.wave.Bytes();
        // An exact-size copy, so that AddressSanitizer sees any read past the end.
        const std::unique_ptr<std::uint8_t[]> data = bytes.empty() ? nullptr : std::make_unique<std::uint8_t[]>(bytes.size());
        // An empty row passes a null pointer with size 0 to the reader; memcpy must not be given a
        // null pointer, even for zero bytes.
        if (!bytes.empty()) std::memcpy(data.get(), bytes.data(), bytes.size());

        coreWaveData wave;
        EXPECT_EQ(coreSound::ReadWave(data.get(), static_cast<std::uint32_t>(bytes.size()), &wave), row.result);
        // The record is examined on success alone; the failure rows promise nothing about its
        // contents.
        if (row.result != CORE_WAVE_OK) continue;
        EXPECT_EQ(wave.size, row.samples);
        // Holds for the empty data chunk too: its samples start at offset 44, which is also the
        // end of the buffer, so the pointer is set while the size is 0.
        ASSERT_NE(wave.samples, nullptr);
        // The samples point into the caller's buffer, so that buffer must outlive the record.
        // Ending exactly at the end of the buffer is allowed.
        EXPECT_LE(wave.samples + wave.size, data.get() + bytes.size());
        // A single spare byte at the very end does not count as a cut chunk, as the row with the
        // final pad byte shows.
        EXPECT_FALSE(wave.cut);
    }
}

// Once "fmt " and "data" are found, a chunk running past the end stops the walk and the two
// are kept: a pad byte after odd-sized samples makes the walk misread the next chunk's header.
TEST(coreWaveReader, AChunkPastTheEndAfterFormatAndSamplesEndsTheWalk)
{
    // In the first row the samples take offsets 44 to 46 and the pad byte sits at 47. The walk
    // reads its next header there: id 00 'L' 'I' 'S', length 'T' 04 00 00, which is 0x454 or 1108,
    // in a buffer of 60 bytes. The second row goes wrong in the same way one chunk later, after
    // the odd junk chunk.
    const struct
    {
        const char* name;
        coreWaveBuilder wave;
        std::uint32_t samples;
    } cases[] = {
        {"pad byte after odd samples, then a chunk", coreWaveBuilder().Header().Format(1, 1, 8).Chunk("data", 3u, 3u).Raw(std::string(1u, '\0')).Chunk("LIST", 4u, 4u), 3u},
        {"pad byte after an odd chunk after the samples", coreWaveBuilder().Header().Format(1, 1, 8).Chunk("data", 2u, 2u).Chunk("junk", 5u, 6u).Chunk("LIST", 4u, 4u), 2u},
        {"other chunk past the end", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 2u, 2u).Chunk("LIST", 50u, 2u), 2u},
        {"chunk length near 4 GiB after the samples", coreWaveBuilder().Header().Format(1, 1, 16).Chunk("data", 4u, 4u).Chunk("LIST", 0xFFFFFFFFu, 8u), 4u},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t>& bytes = row.wave.Bytes();
        const std::unique_ptr<std::uint8_t[]> data = std::make_unique<std::uint8_t[]>(bytes.size());
        std::memcpy(data.get(), bytes.data(), bytes.size());

        coreWaveData wave;
        // The checks below read the record, so a failure has to end the test here.
        ASSERT_EQ(coreSound::ReadWave(data.get(), static_cast<std::uint32_t>(bytes.size()), &wave), CORE_WAVE_OK);
        // This flag is what tells a shortened walk from a complete one, as the result is
        // CORE_WAVE_OK for both.
        EXPECT_TRUE(wave.cut);
        EXPECT_EQ(wave.size, row.samples);
        // 44 is 12 bytes of file header, 8 of fmt header, 16 of format record and 8 of data
        // header.
        EXPECT_EQ(wave.samples, data.get() + 44u);
        EXPECT_EQ(wave.format.channels, 1u);
    }
}

TEST(coreWaveReader, FormatRecordOfAFixture)
{
    // Kept in a named vector because wave.samples points into it until the end of the test.
    const std::vector<std::uint8_t> bytes = coreReadBytes(coreTestData("sounds/stereo16_44100.wav"));
    coreWaveData wave;
    ASSERT_EQ(coreSound::ReadWave(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &wave), CORE_WAVE_OK);
    EXPECT_EQ(wave.format.formatTag, 1u);
    EXPECT_EQ(wave.format.channels, 2u);
    EXPECT_EQ(wave.format.sampleRate, 44100u);
    EXPECT_EQ(wave.format.byteRate, 176400u);
    EXPECT_EQ(wave.format.blockAlign, 4u);
    EXPECT_EQ(wave.format.bitsPerSample, 16u);
    // 2205 frames of 4 bytes make 8820 bytes, or 0.05 s at 44100 Hz.
    EXPECT_EQ(wave.size, 2205u * 4u);
    EXPECT_EQ(wave.samples, bytes.data() + 44);
}

// Checks the choice of OpenAL format from channels and bits. Combinations other than mono or
// stereo with 8 or 16 bits give 0, which is no buffer format; the reader itself accepts 24 bits,
// so such a file fails later, in Load.
TEST(coreWaveReader, BufferFormats)
{
    const struct
    {
        std::uint16_t channels, bits;
        int format;
    } cases[] = {
        {1u, 8u, AL_FORMAT_MONO8},
        {1u, 16u, AL_FORMAT_MONO16},
        {2u, 8u, AL_FORMAT_STEREO8},
        {2u, 16u, AL_FORMAT_STEREO16},
        {1u, 24u, 0},
        {2u, 32u, 0},
        {3u, 16u, 0},
        {0u, 16u, 0},
        {1u, 0u, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.channels << " channels, " << row.bits << " bits");
        coreWaveFormat format;
        format.channels = row.channels;
        format.bitsPerSample = row.bits;
        EXPECT_EQ(coreSound::BufferFormat(format), row.format);
    }
}

TEST(coreSound, FixturesLoadWithTheirFormat)
{
    // Created before the sounds, so it outlives them; unloading works on OpenAL objects and writes
    // to the log that the checks read.
    coreTestAudio audio(coreAudioConfig(""));
    const struct
    {
        const char* name;
        coreStatus status;
        // Read back from the OpenAL buffer, so they are compared only for rows that load; the
        // zeros in the failing rows are fillers.
        ALint channels, bits, frequency;
        // Bytes of samples, not of the file. The 24-bit fixture keeps its 2646 bytes although the
        // load fails, because the reader had accepted it before OpenAL refused the data; the
        // floating point one is turned down by the reader and stays at 0.
        std::uint32_t size;
        // Text expected after the path in the log, with parentheses escaped as the log writes
        // them. 0xA002 is AL_INVALID_ENUM, OpenAL's answer to a format it does not know.
        const char* warning;
    } cases[] = {
        {"stereo16_44100.wav", CORE_OK, 2, 16, 44100, 2205u * 4u, nullptr},
        {"mono8_22050.wav", CORE_OK, 1, 8, 22050, 1102u, nullptr},
        {"tone_440_mono16.wav", CORE_OK, 1, 16, 44100, 13230u * 2u, nullptr},
        {"pcm24.wav", CORE_BAD_DATA, 0, 0, 0, 882u * 3u, "could not be loaded <span class=\"data\">&#40;AL Error Code: 0xA002&#41;</span>"},
        {"float32.wav", CORE_BAD_DATA, 0, 0, 0, 0u, "is not PCM encoded, compression is not supported"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::string path = coreTestData(std::string("sounds/") + row.name);
        coreFile file(path.c_str());
        coreSound sound;
        EXPECT_EQ(sound.Load(&file), row.status);
        // The file can be read again, so its data is let go after the load.
        EXPECT_EQ(file.GetData(), nullptr);
        EXPECT_EQ(sound.GetSize(), row.size);
        if (row.warning)
        {
            EXPECT_NE(audio.Lines().find("<span class=\"warning\">Sound " + coreLogData(path) + " " + row.warning), std::string::npos) << audio.Lines();
        }
        if (row.status != CORE_OK) continue;

        EXPECT_EQ(sound.GetName(), path);
        // Asking OpenAL, not the sound, shows that the format and the samples really arrived in
        // the buffer.
        EXPECT_EQ(coreBufferInt(sound.GetBuffer(), AL_CHANNELS), row.channels);
        EXPECT_EQ(coreBufferInt(sound.GetBuffer(), AL_BITS), row.bits);
        EXPECT_EQ(coreBufferInt(sound.GetBuffer(), AL_FREQUENCY), row.frequency);
        EXPECT_EQ(coreBufferInt(sound.GetBuffer(), AL_SIZE), static_cast<ALint>(row.size));
        EXPECT_NE(audio.Lines().find("Sound " + coreLogData(path + ":" + std::to_string(sound.GetBuffer())) + " loaded"), std::string::npos);
        // A loaded sound must be unloaded before it can load again, and a second Unload finds
        // nothing to release. Both are reported as CORE_BAD_STATE.
        EXPECT_EQ(sound.Load(&file), CORE_BAD_STATE);
        EXPECT_EQ(sound.Unload(), CORE_OK);
        EXPECT_EQ(sound.Unload(), CORE_BAD_STATE);
        EXPECT_NE(audio.Lines().find("Sound " + coreLogData(path) + " unloaded"), std::string::npos);
    }
}

// The buffer is created before its data is handed over, so a refusal by OpenAL leaves a buffer
// behind. The sound then counts as occupied: Load answers CORE_BAD_STATE until Unload has released
// the buffer.
TEST(coreSound, BufferRefusedByOpenALStaysUntilUnload)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreLoadedSound loaded("pcm24.wav");
    EXPECT_EQ(loaded.status, CORE_BAD_DATA);
    EXPECT_NE(loaded.sound.GetBuffer(), 0u);
    EXPECT_EQ(loaded.sound.Load(&loaded.file), CORE_BAD_STATE);
    EXPECT_EQ(loaded.sound.Unload(), CORE_OK);
    EXPECT_EQ(loaded.sound.GetBuffer(), 0u);
}

// These files fail before a buffer exists, in contrast to the 24-bit fixture, so there is nothing
// to unload afterwards. The truncated file keeps 100 bytes of a sound with 26460 bytes of samples,
// and the last row keeps just the 12-byte header, which is reported as not PCM for want of a
// format.
TEST(coreSound, BadFilesWarnOnceAndStayUnusable)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::vector<std::uint8_t> good = coreReadBytes(coreTestData("sounds/tone_440_mono16.wav"));
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        coreStatus status;
        const char* warning;
    } cases[] = {
        {"empty.wav", {}, CORE_FAILED_FILE, "is not a valid WAVE-file"},
        {"text.wav", {'h', 'e', 'l', 'l', 'o'}, CORE_BAD_DATA, "is not a valid WAVE-file"},
        {"truncated.wav", std::vector<std::uint8_t>(good.begin(), good.begin() + 100), CORE_BAD_DATA, "is not a valid WAVE-file"},
        {"header_only.wav", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), CORE_BAD_DATA, "is not PCM encoded"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The path lies under the test's own directory and differs per row, so the log count below
        // cannot pick up another row's warning.
        const std::string path = audio / row.name;
        coreWriteBytes(path, row.bytes);
        coreFile file(path.c_str());
        coreSound sound;
        EXPECT_EQ(sound.Load(&file), row.status);
        EXPECT_EQ(sound.GetBuffer(), 0u);
        EXPECT_EQ(sound.Unload(), CORE_BAD_STATE);

        // Counts instead of searching, so a warning written twice fails as well.
        EXPECT_EQ(coreCount(audio.Lines(), "Sound " + coreLogData(path) + " " + row.warning), 1u) << audio.Lines();
    }

    // A missing file was reported by the file itself; the sound adds nothing.
    const std::string missing = audio / "missing.wav";
    // The status is the same as for the empty file, but here no line may start with the sound and
    // its path.
    coreFile file(missing.c_str());
    coreSound sound;
    EXPECT_EQ(sound.Load(&file), CORE_FAILED_FILE);
    EXPECT_EQ(audio.Lines().find("Sound " + coreLogData(missing)), std::string::npos);
    EXPECT_EQ(sound.Load(nullptr), CORE_BAD_ARGUMENT);
}

// A file whose samples are followed by a pad byte and another chunk loads, with one warning.
TEST(coreSound, SamplesBeforeAChunkPastTheEndLoadWithOneWarning)
{
    coreTestAudio audio(coreAudioConfig(""));
    // The 5 samples end at offset 49, where the pad byte sits. The walk takes it for the start of
    // a header and gets a length of 1108 in a file of 62 bytes. The vector is copied because the
    // builder is gone after this statement.
    const std::vector<std::uint8_t> bytes = coreWaveBuilder().Header().Format(1, 1, 8).Chunk("data", 5u, 5u).Raw(std::string(1u, '\0')).Chunk("LIST", 4u, 4u).Bytes();
    const std::string path = audio / "padded.wav";
    coreWriteBytes(path, bytes);
    coreFile file(path.c_str());
    coreSound sound;
    ASSERT_EQ(sound.Load(&file), CORE_OK);
    EXPECT_NE(sound.GetBuffer(), 0u);
    // Neither the pad byte nor the LIST chunk may reach OpenAL as samples.
    EXPECT_EQ(coreBufferInt(sound.GetBuffer(), AL_SIZE), 5);
    const std::string lines = audio.Lines();
    // The first count allows one sound warning of whatever kind, and the second requires that one
    // to be about the cut chunk.
    EXPECT_EQ(coreCount(lines, "<span class=\"warning\">Sound "), 1u) << lines;
    EXPECT_EQ(coreCount(lines, "<span class=\"warning\">Sound " + coreLogData(path) + " has a chunk running past the end of the file"), 1u) << lines;
}

TEST(coreSound, LoadsThroughTheResourceManager)
{
    coreTestAudio audio(coreAudioConfig(""));
    const std::string path = coreTestData("sounds/tone_440_mono16.wav");
    // Load hands out the sound before its data is there. It becomes usable in UpdateResources, so
    // code holding the pointer has to check IsUsable first.
    coreResourcePtr<coreSound> sound(Core::ResourceManager->Load<coreSound>("tone.wav", true, path.c_str()));
    EXPECT_FALSE(sound.IsUsable());
    Core::ResourceManager->UpdateResources();
    ASSERT_TRUE(sound.IsUsable());
    EXPECT_EQ(sound.GetStatus(), CORE_OK);
    EXPECT_NE(sound->GetBuffer(), 0u);

    // The last reference unloads it at once.
    sound = coreResourcePtr<coreSound>();
    // No UpdateResources call comes in between, so the unload has to happen while the pointer is
    // being replaced.
    EXPECT_NE(audio.Lines().find("Sound " + coreLogData(path) + " unloaded"), std::string::npos);
}

// Gain is the play's volume times SoundVolume: 0.5 x 7.0 = 3.5, so values above 1 are passed on,
// while 0.5 x -2 = -1 becomes 0. Pitch is scaled by a random factor between 1 - spread and 1 +
// spread: 2.0 with a spread of 0.1 gives 1.8 at the lowest random value and 2.2 at the highest.
// NaN ends up as 0 for both.
TEST(coreSound, GainAndPitchOfAPlay)
{
    const struct
    {
        const char* config;
        float volume, pitch, spread;
        std::uint32_t randomSeed; // the first value of a one-value table: 20057 gives 0, 30091 gives 32767
        float gain, sentPitch;
    } cases[] = {
        {"[Audio]\nSoundVolume = 7.0\n", 0.5f, 1.0f, 0.0f, 0u, 3.5f, 1.0f},
        {"", 0.3f, 1.25f, 0.0f, 0u, 0.3f, 1.25f},
        {"", 1.0f, 2.0f, 0.1f, 20057u, 1.0f, 2.0f * 0.9f},
        {"", 1.0f, 2.0f, 0.1f, 30091u, 1.0f, 2.0f * 1.1f},
        // Values OpenAL would refuse are clamped before they are set.
        {"[Audio]\nSoundVolume = -2\n", 0.5f, 1.0f, 0.0f, 0u, 0.0f, 1.0f},
        {"", 1.0f, -1.0f, 0.0f, 0u, 1.0f, 0.0f},
        {"", NAN, NAN, 0.0f, 0u, 0.0f, 0.0f},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(testing::Message() << row.volume << " " << row.pitch << " " << row.spread);
        coreTestAudio audio(coreAudioConfig(row.config));
        // The seed fixes the random value, which makes the two ends of the spread testable.
        coreRand random(1u, row.randomSeed);
        Core::Rand = &random;

        coreLoadedSound loaded("tone_440_mono16.wav");
        loaded.sound.PlayRelative(nullptr, row.volume, row.pitch, row.spread, false);
        const unsigned source = loaded.sound.GetCurrentSource();
        ASSERT_NE(source, 0u);
        EXPECT_FLOAT_EQ(coreSourceFloat(source, AL_GAIN), row.gain);
        EXPECT_NEAR(coreSourceFloat(source, AL_PITCH), row.sentPitch, 1e-5f);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        // The generator is a local of this loop pass, so the global pointer is cleared before it
        // goes away.
        Core::Rand = nullptr;
    }
}

TEST(coreSound, PositionalAndRelativePlays)
{
    // With a single source in the pool, the relative play further down must land on the source
    // used here, which the checks on leftover settings rely on.
    coreTestAudio audio(coreAudioConfig("[Audio]\nSources = 1\n"));
    coreLoadedSound loaded("tone_440_mono16.wav");
    // Its address identifies the play: CheckRef finds the source by the pointer passed to the play
    // call.
    const int reference = 0;

    loaded.sound.PlayPosition(&reference, 1.0f, 1.0f, 0.0f, true, coreVector3(3.0f, -2.0f, 1.0f));
    const unsigned source = loaded.sound.GetCurrentSource();
    ASSERT_NE(source, 0u);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFER), static_cast<ALint>(loaded.sound.GetBuffer()));
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_RELATIVE), AL_FALSE);
    EXPECT_EQ(coreSourceInt(source, AL_LOOPING), AL_TRUE);
    EXPECT_EQ(coreSourceVector(source, AL_POSITION), coreVector3(3.0f, -2.0f, 1.0f));
    EXPECT_EQ(coreSourceVector(source, AL_VELOCITY), coreVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(coreSourceFloat(source, AL_REFERENCE_DISTANCE), 1.0f);
    EXPECT_EQ(coreSourceFloat(source, AL_MAX_DISTANCE), 5.0f);
    EXPECT_EQ(coreSourceFloat(source, AL_ROLLOFF_FACTOR), 1.0f);
    EXPECT_TRUE(loaded.sound.IsPlaying());
    EXPECT_EQ(loaded.sound.CheckRef(&reference), source);

    // Moving the play's source, then stopping it.
    loaded.sound.SetSource(coreVector3(1.0f, 1.0f, 1.0f), coreVector3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(coreSourceVector(source, AL_POSITION), coreVector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(coreSourceVector(source, AL_VELOCITY), coreVector3(0.0f, 2.0f, 0.0f));
    loaded.sound.Stop();
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
    // The buffer has to come off the source, since OpenAL refuses to delete a buffer that is still
    // attached to one.
    EXPECT_EQ(coreSourceInt(source, AL_BUFFER), 0);
    // After Stop the sound forgets both the source and the reference, so a later lookup cannot
    // reach a source that may serve another play.
    EXPECT_EQ(loaded.sound.GetCurrentSource(), 0u);
    EXPECT_EQ(loaded.sound.CheckRef(&reference), 0u);

    // A relative play sits on the listener and keeps the source's distance settings.
    alSourcef(source, AL_MAX_DISTANCE, 9.0f);
    loaded.sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, false);
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_RELATIVE), AL_TRUE);
    EXPECT_EQ(coreSourceInt(source, AL_LOOPING), AL_FALSE);
    // SetSource had left the source at (1, 1, 1). A relative position is an offset from the
    // listener, so it must be put back to zero or the sound would come from the side.
    EXPECT_EQ(coreSourceVector(source, AL_POSITION), coreVector3(0.0f, 0.0f, 0.0f));
    // The 9 set above survives, whereas a positional play sends its own distance values.
    EXPECT_EQ(coreSourceFloat(source, AL_MAX_DISTANCE), 9.0f);
}

// A play with no free source is dropped and does not steal one. The two looping plays never end by
// themselves, so the pool of two stays full.
TEST(coreSound, EveryBusySourceDropsThePlay)
{
    coreTestAudio audio(coreAudioConfig("[Audio]\nSources = 2\n"));
    coreLoadedSound loaded("tone_440_mono16.wav");
    loaded.sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, true);
    loaded.sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, true);
    ASSERT_TRUE(loaded.sound.IsPlaying());

    const int reference = 0;
    loaded.sound.PlayRelative(&reference, 1.0f, 1.0f, 0.0f, false);
    // The dropped play still becomes the current one, with source 0. IsPlaying speaks of the
    // latest play, so it is false although both loops go on.
    EXPECT_EQ(loaded.sound.GetCurrentSource(), 0u);
    EXPECT_FALSE(loaded.sound.IsPlaying());
    EXPECT_EQ(loaded.sound.CheckRef(&reference), 0u);
}

TEST(coreSound, UnloadStopsEveryPlay)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreLoadedSound loaded("tone_440_mono16.wav");
    std::vector<unsigned> sources;
    for (int i = 0; i < 3; ++i)
    {
        // GetCurrentSource knows just the latest play, so the test notes the source after each
        // start.
        loaded.sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, true);
        sources.push_back(loaded.sound.GetCurrentSource());
    }
    // Makes sure the plays are running, so that the stopped state below is the work of Unload.
    for (const unsigned source : sources) ASSERT_EQ(coreSourceInt(source, AL_SOURCE_STATE), AL_PLAYING);

    EXPECT_EQ(loaded.sound.Unload(), CORE_OK);
    for (const unsigned source : sources)
    {
        EXPECT_EQ(coreSourceInt(source, AL_SOURCE_STATE), AL_STOPPED);
        EXPECT_EQ(coreSourceInt(source, AL_BUFFER), 0);
        // The audio system keeps its own note of which buffer a source plays; it must be cleared
        // along with OpenAL's.
        EXPECT_EQ(Core::Audio->GetSourceBuffer(source), 0u);
    }
}

TEST(coreSound, SourceTakenOverByAnotherSoundIsLeftAlone)
{
    // One source: when the first play has ended, the next sound gets the same source.
    coreTestAudio audio(coreAudioConfig("[Audio]\nSources = 1\n"));
    coreLoadedSound first("stereo16_44100.wav");
    coreLoadedSound second("tone_440_mono16.wav");
    const int reference = 0;

    first.sound.PlayRelative(&reference, 1.0f, 1.0f, 0.0f, false);
    const unsigned source = first.sound.GetCurrentSource();
    // The null output plays as the wall clock goes: a bound against a hang, not a timing.
    ASSERT_TRUE(coreRunUntil([&]()
                             { return coreSourceInt(source, AL_SOURCE_STATE) != AL_PLAYING; },
                             []() {}, 60.0f));

    // Looping keeps this play running through all the checks that follow.
    second.sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, true);
    ASSERT_EQ(second.sound.GetCurrentSource(), source);

    // The first sound once played on this source, so its calls must notice that the source now
    // carries another buffer. Otherwise SetSource would move the second sound to (5, 0, 0) and
    // Stop would silence it.
    EXPECT_EQ(first.sound.CheckRef(&reference), 0u);
    EXPECT_FALSE(first.sound.IsPlaying());
    first.sound.SetSource(coreVector3(5.0f, 0.0f, 0.0f), coreVector3(1.0f, 0.0f, 0.0f));
    first.sound.Stop();
    EXPECT_EQ(coreSourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFER), static_cast<ALint>(second.sound.GetBuffer()));
    EXPECT_EQ(coreSourceVector(source, AL_POSITION), coreVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(second.sound.IsPlaying());
}

// A sound without a buffer still takes a source from the pool, but there is nothing on it to play.
// A nonzero source is therefore no proof of a playing sound.
TEST(coreSound, UnloadedSoundPlaysNothing)
{
    coreTestAudio audio(coreAudioConfig(""));
    coreSound sound;
    sound.PlayRelative(nullptr, 1.0f, 1.0f, 0.0f, false);
    const unsigned source = sound.GetCurrentSource();
    ASSERT_NE(source, 0u);
    EXPECT_EQ(coreSourceInt(source, AL_BUFFER), 0);
    EXPECT_FALSE(sound.IsPlaying());
}

// Plays the 440 Hz fixture once and records the output.
class coreSoundPlayback : public testing::TestWithParam<int>
{
};

TEST_P(coreSoundPlayback, ToneAndPanReachTheOutput)
{
    if (coreRunRecordingAlone()) return;

    // Listener at the origin facing -z with +y up (the default camera): +x is to the right.
    const struct
    {
        bool relative;
        coreVector3 position;
        float rightOverLeft; // lower bound of right / left amplitude, or upper bound when below 1
    } rows[] = {
        {true, coreVector3(0.0f, 0.0f, 0.0f), 1.0f},
        {false, coreVector3(2.0f, 0.0f, 0.0f), 3.0f},
        {false, coreVector3(-2.0f, 0.0f, 0.0f), 1.0f / 3.0f},
    };
    // The parameter is an index into rows, so the values given at the instantiation must stay
    // within the table.
    const auto& row = rows[GetParam()];

    const coreRecording recording = coreRecord([&row]()
                                               {
        // Loaded inside the recorded function and kept alive until the play has ended, because
        // unloading would cut the tone short.
        coreLoadedSound loaded("tone_440_mono16.wav");
        EXPECT_EQ(loaded.status, CORE_OK);
        if (row.relative) loaded.sound.PlayRelative(nullptr, 0.8f, 1.0f, 0.0f, false);
        else loaded.sound.PlayPosition(nullptr, 0.8f, 1.0f, 0.0f, false, row.position);
        // The 60 seconds merely bound a hang; the wait ends as soon as the play does.
        EXPECT_TRUE(coreRunUntil([&]() { return !loaded.sound.IsPlaying(); }, []() {}, 60.0f)); });

    // The frame counts below are worked out for 44100 Hz.
    ASSERT_EQ(recording.rate, 44100u);
    const std::vector<float> mono = recording.Mono();
    const std::size_t onset = coreFindOnset(mono, 0.02f);
    // 13230 frames are the 0.3 s of the fixture. This also keeps the measuring window, which ends
    // 2205 + 8820 = 11025 frames after the onset, inside the recording.
    ASSERT_LT(onset + 13230u, mono.size());

    // The tone: strong at 440 Hz, nothing to speak of at other pitches, about 0.3 s long.
    const std::size_t middle = onset + 2205u;
    // The window covers 0.05 s to 0.25 s after the onset, clear of both ends of the tone. Its 0.2
    // s hold 88 whole periods of 440 Hz, and also whole periods of 220, 660 and 880 Hz (44, 132
    // and 176), so a pure 440 Hz tone does not leak into the other measurements.
    const float at440 = coreToneAmplitude(mono, middle, 8820u, 440.0f, 44100.0f);
    EXPECT_GT(at440, 0.04f);
    for (const float other : {220.0f, 660.0f, 880.0f}) EXPECT_LT(coreToneAmplitude(mono, middle, 8820u, other, 44100.0f), 0.05f * at440) << other;
    std::size_t end = onset;
    for (std::size_t i = onset; i < mono.size(); ++i)
    {
        // Keeps the last loud sample, not the first quiet one, since a sine passes through zero
        // many times within the tone.
        if (std::fabs(mono[i]) > 0.02f) end = i;
    }
    // The tolerance of 0.02 s allows between 12348 and 14112 frames.
    EXPECT_NEAR(static_cast<float>(end - onset) / 44100.0f, 0.3f, 0.02f);

    // Both channels are measured over the same window, so their ratio shows the pan independently
    // of the overall volume.
    const float left = coreToneAmplitude(recording.left, middle, 8820u, 440.0f, 44100.0f);
    const float right = coreToneAmplitude(recording.right, middle, 8820u, 440.0f, 44100.0f);
    // The exact comparison is sound because the value is the literal 1.0f from the table, not a
    // computed one.
    if (row.rightOverLeft == 1.0f)
        EXPECT_NEAR(right / left, 1.0f, 0.05f);
    else if (row.rightOverLeft > 1.0f)
        EXPECT_GT(right / left, row.rightOverLeft);
    else
        EXPECT_LT(right / left, row.rightOverLeft);
}

// Turns the index into a readable test name. The names must follow the order of the rows in the
// test, and Google Test requires them to be unique and made of letters, digits or underscores.
std::string PlaceName(const testing::TestParamInfo<int>& info)
{
    const char* names[] = {"Relative", "Right", "Left"};
    return names[info.param];
}

// A new position needs three changes together: a row in the test, a name in PlaceName and its
// index here.
INSTANTIATE_TEST_SUITE_P(Places, coreSoundPlayback, testing::Values(0, 1, 2), PlaceName);
