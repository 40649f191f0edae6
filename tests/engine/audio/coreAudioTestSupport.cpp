// Shared helpers of the audio tests.
//
// OpenAL Soft reads its configuration (ALSOFT_CONF, ALSOFT_DRIVERS) once, when a process opens
// its first device. CTest runs every test in a process of its own, so a recording test simply
// points the configuration at the wave writer. When the whole program runs in one process, the
// recording goes to one file in a folder that lives as long as the process, and a recording test
// that comes after a plain device was opened runs again in a child process.
#include "tests/engine/audio/coreAudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <spawn.h>
#include <sys/wait.h>

#include "engine/audio/CoreAudio.h"
#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"

// POSIX leaves this declaration to the program; coreRunRecordingAlone passes it on so the child
// gets the same environment.
extern char** environ;

namespace
{
// What kind of device this process opened first. It leaves NONE once and then stays, just as
// OpenAL Soft's configuration does.
enum class coreDeviceSetup
{
    NONE,
    PLAIN,
    RECORDING
};
coreDeviceSetup s_setup = coreDeviceSetup::NONE;

// Made on the first call, so a run without recordings creates no folder.
const coreTestFolder& RecordingFolder()
{
    static const coreTestFolder folder;
    return folder;
}

// The path has to stay the same for the whole process, because the writer's configuration that
// names it is read only once.
std::string RecordingPath()
{
    return RecordingFolder() / "recording.wav";
}

// Reads up to four bytes, lowest first: 44 AC 00 00 gives 68 + 172 x 256 = 44100. Bytes past the
// end count as zero, so a cut-off file can't cause a read outside the vector.
std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count)
{
    std::uint32_t value = 0u;
    for (std::size_t i = 0u; i < count && at + i < bytes.size(); ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8u * i);
    return value;
}

// Reads the writer's file: WAVE_FORMAT_EXTENSIBLE or plain, 32-bit float or 16-bit integers.
coreRecording ReadRecording(const std::string& path)
{
    coreRecording recording;
    const std::vector<std::uint8_t> bytes = coreReadBytes(path);
    // The size is tested first, which keeps both comparisons inside the data.
    if (bytes.size() < 12u || std::memcmp(bytes.data(), "RIFF", 4u) || std::memcmp(bytes.data() + 8u, "WAVE", 4u))
    {
        ADD_FAILURE() << "no WAVE recording at " << path;
        return recording;
    }

    std::uint32_t tag = 0u, channels = 0u, bits = 0u;
    // Walks the chunks after the 12-byte file header; each has a four-letter name, a four-byte
    // length and then its content.
    for (std::size_t at = 12u; at + 8u <= bytes.size();)
    {
        const std::uint32_t length = Little(bytes, at + 4u, 4u);
        if (!std::memcmp(bytes.data() + at, "fmt ", 4u))
        {
            // The content starts at byte 8 of the chunk, so the format tag is at 8, the channels
            // at 10, the rate at 12 and the bits per sample at 22.
            tag = Little(bytes, at + 8u, 2u);
            channels = Little(bytes, at + 10u, 2u);
            recording.rate = Little(bytes, at + 12u, 4u);
            bits = Little(bytes, at + 22u, 2u);
            // An extensible header names the real format in the first bytes of its sub-format.
            if (tag == 0xFFFEu) tag = Little(bytes, at + 32u, 2u);
        }
        else if (!std::memcmp(bytes.data() + at, "data", 4u))
        {
            // A size the writer did not patch yet means "to the end".
            const std::size_t start = at + 8u;
            const std::size_t size = (length && start + length <= bytes.size()) ? length : bytes.size() - start;
            const std::size_t sampleBytes = bits / 8u;
            // Without a format chunk before the data the frame size would be zero and the loop
            // below would never move on.
            if (!channels || !sampleBytes) break;
            // Takes whole frames only: stereo floats are 2 x 4 = 8 bytes, and a shorter rest at
            // the end is dropped.
            for (std::size_t frame = start; frame + channels * sampleBytes <= start + size; frame += channels * sampleBytes)
            {
                float values[2] = {0.0f, 0.0f};
                // Channels after the second are skipped, but still count in the frame size.
                for (std::size_t c = 0u; c < std::min<std::size_t>(channels, 2u); ++c)
                {
                    const std::uint32_t raw = Little(bytes, frame + c * sampleBytes, sampleBytes);
                    // Float samples are copied bit by bit. Otherwise the low 16 bits are read as a
                    // signed number, so 0x8000 becomes -32768 and then -1.0.
                    if (tag == 3u && bits == 32u)
                        std::memcpy(&values[c], &raw, sizeof(float));
                    else
                        values[c] = static_cast<float>(static_cast<std::int16_t>(raw)) / 32768.0f;
                }
                recording.left.push_back(values[0]);
                // A mono file fills both sides, so Mono() gives its samples back unchanged.
                recording.right.push_back(channels > 1u ? values[1] : values[0]);
            }
            break;
        }
        at += 8u + length;
    }
    return recording;
}
}

std::string coreTestData(const std::string& name)
{
    return std::string(VELLUNOR_TEST_DATA) + "/" + name;
}

std::string coreLongMusic()
{
    return VELLUNOR_TEST_LONG_MUSIC;
}

// Follows the pages from the first byte and stops at the first place that has no page mark or
// whose page is cut off. The pages before it are still returned; it doesn't search for a later
// mark.
std::vector<coreOggPage> coreOggPages(const std::vector<std::uint8_t>& bytes)
{
    std::vector<coreOggPage> pages;
    for (std::size_t at = 0u; at + 27u <= bytes.size() && !std::memcmp(bytes.data() + at, "OggS", 4u);)
    {
        // Byte 26 counts the entries of the segment table, which follows the 27 fixed bytes, and
        // the entries add up to the body. Entries 255 and 10 give a header of 29 bytes and a page
        // of 294.
        const std::size_t segments = bytes[at + 26u];
        const std::size_t header = 27u + segments;
        if (at + header > bytes.size()) break;
        std::size_t size = header;
        for (std::size_t i = 0u; i < segments; ++i) size += bytes[at + 27u + i];
        if (at + size > bytes.size()) break;
        pages.push_back({at, size, header, bytes[at + 5u]});
        at += size;
    }
    return pages;
}

// Ogg's checksum takes the highest bit first, starts at zero and has no final inversion, so the
// usual CRC-32 of zip files gives another value. The page must lie inside the bytes, as those from
// coreOggPages do.
std::uint32_t coreOggChecksum(const std::vector<std::uint8_t>& bytes, const coreOggPage& page)
{
    std::uint32_t crc = 0u;
    for (std::size_t i = 0u; i < page.size; ++i)
    {
        // The checksum field (bytes 22 to 25) counts as zero.
        const std::uint8_t byte = (i >= 22u && i < 26u) ? 0u : bytes[page.offset + i];
        crc ^= static_cast<std::uint32_t>(byte) << 24u;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? ((crc << 1u) ^ 0x04C11DB7u) : (crc << 1u);
    }
    return crc;
}

// To be called after a page's bytes were changed. The old checksum has no influence on the new
// one, so a second call changes nothing.
void coreOggSetChecksum(std::vector<std::uint8_t>* bytes, const coreOggPage& page)
{
    const std::uint32_t crc = coreOggChecksum(*bytes, page);
    for (std::size_t i = 0u; i < 4u; ++i) (*bytes)[page.offset + 22u + i] = static_cast<std::uint8_t>(crc >> (8u * i));
}

// The brackets are written as HTML character codes; the text itself goes in as it is and is not
// escaped.
std::string coreLogData(const std::string& text)
{
    return "<span class=\"data\">&#40;" + text + "&#41;</span>";
}

// The mean of both sides, so a tone on one side only comes out at half its strength: 0.2 left and
// 0 right give 0.1.
std::vector<float> coreRecording::Mono() const
{
    std::vector<float> mono(left.size());
    for (std::size_t i = 0u; i < left.size(); ++i) mono[i] = 0.5f * (left[i] + right[i]);
    return mono;
}

// The Goertzel method: a filter tuned to one frequency runs over the samples, and its last two
// states give that frequency's strength. A stretch of whole periods gives the tone's amplitude;
// others give a near value.
float coreToneAmplitude(const std::vector<float>& samples, std::size_t start, std::size_t count, float frequency, float rate)
{
    // Covers an empty stretch too, which would otherwise divide by zero at the end.
    if (start >= samples.size() || !count) return 0.0f;
    count = std::min(count, samples.size() - start);

    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
    double previous = 0.0, older = 0.0;
    for (std::size_t i = start; i < start + count; ++i)
    {
        const double current = samples[i] + coefficient * previous - older;
        older = previous;
        previous = current;
    }
    const double power = previous * previous + older * older - coefficient * previous * older;
    // A sine of amplitude A leaves a magnitude of A x count / 2, hence the factor: 0.5 over 441
    // samples gives 110.25 and comes back as 0.5. Rounding can push a power near zero below it,
    // which the square root must not see.
    return static_cast<float>(2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count));
}

// The index of the first sample at or above the threshold on either side of zero; the number of
// samples when there is none.
std::size_t coreFindOnset(const std::vector<float>& samples, float threshold)
{
    for (std::size_t i = 0u; i < samples.size(); ++i)
    {
        if (std::fabs(samples[i]) >= threshold) return i;
    }
    return samples.size();
}

// Names the leading tone of each hundredth of a second, then joins equal neighbours into runs.
// Frequencies that are multiples of 100 fit whole periods into a window and so don't leak into
// each other. The rate must be at least 100, or a window would hold no sample.
std::vector<coreToneRun> coreToneRuns(const std::vector<float>& samples, float rate, const std::vector<float>& frequencies, float threshold)
{
    const std::size_t window = static_cast<std::size_t>(rate / 100.0f);
    std::vector<float> labels;
    for (std::size_t start = 0u; start + window <= samples.size(); start += window)
    {
        // Keeps the two strongest: amplitudes 0.1, 0.3 and 0.2 end as 0.3 and 0.2. A new leader
        // hands its old value down to second place.
        float best = 0.0f, strongest = 0.0f, second = 0.0f;
        for (const float frequency : frequencies)
        {
            const float amplitude = coreToneAmplitude(samples, start, window, frequency, rate);
            if (amplitude > strongest)
            {
                second = strongest;
                strongest = amplitude;
                best = frequency;
            }
            else if (amplitude > second)
            {
                second = amplitude;
            }
        }
        // A tone must be more than twice as strong as the next: 0.3 against 0.1 counts, 0.3
        // against 0.2 doesn't. The label 0 stands for silence as well as for an unclear mixture.
        labels.push_back((strongest >= threshold && strongest > 2.0f * second) ? best : 0.0f);
    }

    const auto join = [](const std::vector<coreToneRun>& input)
    {
        std::vector<coreToneRun> output;
        for (const coreToneRun& run : input)
        {
            if (!output.empty() && output.back().frequency == run.frequency)
                output.back().seconds += run.seconds;
            else
                output.push_back(run);
        }
        return output;
    };
    std::vector<coreToneRun> runs;
    for (const float label : labels) runs.push_back({label, 0.01f});
    runs = join(runs);
    std::vector<coreToneRun> kept;
    for (const coreToneRun& run : runs)
    {
        // The limit lies between one window (0.01) and two (0.02), so a lone window, as at a
        // change of tones, is dropped.
        if (run.seconds > 0.015f) kept.push_back(run);
    }
    // Dropping a run can leave equal neighbours: 0.02 s of a tone, a stray window and 0.02 s of
    // the same tone become one run of 0.04 s.
    return join(kept);
}

// Silence is left out but still separates, so a tone that stops and starts again is listed twice.
std::vector<float> coreToneOrder(const std::vector<coreToneRun>& runs)
{
    std::vector<float> order;
    for (const coreToneRun& run : runs)
    {
        if (run.frequency != 0.0f) order.push_back(run.frequency);
    }
    return order;
}

// Unlike coreToneOrder, this adds a tone up across silence: 0.2 s, a gap and 0.1 s of the same
// tone give one entry of 0.3 s.
std::vector<coreToneRun> coreHeardTones(const coreRecording& recording, const std::vector<float>& frequencies)
{
    std::vector<coreToneRun> heard;
    for (const coreToneRun& run : coreToneRuns(recording.Mono(), static_cast<float>(recording.rate), frequencies, 0.05f))
    {
        if (run.frequency == 0.0f) continue;
        if (!heard.empty() && heard.back().frequency == run.frequency)
            heard.back().seconds += run.seconds;
        else
            heard.push_back(run);
    }
    return heard;
}

coreTestAudio::coreTestAudio(const Options& options)
    : m_engine([&options]()
               {
    // The engine is built in the initialiser list, so the configuration and the system are there
    // when the body constructs the audio interface. A camera needs the system too, even without a
    // window.
    coreTestEngine::Options engine;
    engine.system = options.window || options.camera;
    engine.resourceManager = true;
    engine.config = options.config;
    return engine; }())
    , m_record(options.record)
    , m_loopback(options.loopback)
{
    if (m_record && s_setup == coreDeviceSetup::PLAIN) ADD_FAILURE() << "a recording test must start with coreRunRecordingAlone()";
    // Must come before the first device is opened; later changes to these variables would have no
    // effect in this process.
    if (m_record && s_setup == coreDeviceSetup::NONE)
    {
        const std::string config = RecordingFolder() / "alsoft.conf";
        coreWriteText(config, "[general]\ndrivers = wave\n[wave]\nfile = " + RecordingPath() + "\n");
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    if (s_setup == coreDeviceSetup::NONE) s_setup = m_record ? coreDeviceSetup::RECORDING : coreDeviceSetup::PLAIN;

    // Graphics comes before audio because the audio constructor reads the camera.
    if (options.camera) Core::Graphics = new CoreGraphics();
    if (m_loopback)
    {
        m_rendered.rate = 44100u;
        // Pairs of name and value, ended by 0. Render relies on stereo floats, and the rate must
        // equal the one noted in m_rendered.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, 44100, 0};
        Core::Audio = new CoreAudio(alcLoopbackOpenDeviceSOFT(nullptr), attributes);
        return;
    }
    Core::Audio = new CoreAudio();
}

// A loopback device mixes only when asked, so a test's time advances by exactly these frames and
// not by the clock. The samples come interleaved and are added to what was rendered before.
void coreTestAudio::Render(std::size_t frames)
{
    EXPECT_TRUE(m_loopback);
    if (!m_loopback) return;
    std::vector<float> mixed(2u * frames);
    alcRenderSamplesSOFT(alcGetContextsDevice(alcGetCurrentContext()), mixed.data(), static_cast<ALCsizei>(frames));
    for (std::size_t i = 0u; i < frames; ++i)
    {
        m_rendered.left.push_back(mixed[2u * i]);
        m_rendered.right.push_back(mixed[2u * i + 1u]);
    }
}

// Looks at the condition, mixes a hundredth of a second, then runs the step; 0.25 seconds allow 25
// rounds. The count is rounded so that a product just below a whole number doesn't lose one.
bool coreRenderUntil(coreTestAudio& audio, const std::function<bool()>& condition, const std::function<void()>& step, float seconds)
{
    constexpr std::size_t STEP_FRAMES = 441u;
    const std::size_t steps = static_cast<std::size_t>(std::lround(seconds * 100.0f));
    for (std::size_t i = 0u; i < steps; ++i)
    {
        if (condition()) return true;
        audio.Render(STEP_FRAMES);
        step();
    }
    // The last step may have made the condition true, and with zero seconds this is the only look.
    return condition();
}

void coreRenderFor(coreTestAudio& audio, const std::function<void()>& step, float seconds)
{
    coreRenderUntil(
        audio, []()
        { return false; },
        step, seconds);
}

coreTestAudio::Options coreLoopbackConfig(const std::string& config, bool window)
{
    coreTestAudio::Options options;
    options.config = config;
    options.window = window;
    options.loopback = true;
    return options;
}

// Runs before the members are destroyed, so the audio interface goes while the engine is still
// there.
coreTestAudio::~coreTestAudio()
{
    ShutDownAudio();
}

// May run twice, from FinishRecording and then from the destructor: the pointers are null by then,
// and deleting null does nothing.
void coreTestAudio::ShutDownAudio()
{
    // The engine's order: the resource manager (it unloads the sounds) before audio and graphics.
    delete Core::ResourceManager;
    Core::ResourceManager = nullptr;
    delete Core::Audio;
    Core::Audio = nullptr;
    delete Core::Graphics;
    Core::Graphics = nullptr;
}

coreRecording coreTestAudio::FinishRecording()
{
    EXPECT_TRUE(m_record);
    // The device has to be closed before the file is read, so the writer has finished it. The
    // fixture has no audio interface after this.
    ShutDownAudio();
    return ReadRecording(RecordingPath());
}

coreTestAudio::Options coreAudioConfig(const std::string& config, bool window)
{
    coreTestAudio::Options options;
    options.config = config;
    options.window = window;
    return options;
}

// The value stays 0 when OpenAL refuses the query, so a wrong source or parameter reads as 0; the
// three readers below do the same.
int coreSourceInt(unsigned source, int parameter)
{
    ALint value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

float coreSourceFloat(unsigned source, int parameter)
{
    float value = 0.0f;
    alGetSourcef(source, parameter, &value);
    return value;
}

coreVector3 coreSourceVector(unsigned source, int parameter)
{
    coreVector3 value;
    // OpenAL writes three floats from x on, so y and z must follow it directly in coreVector3.
    alGetSourcefv(source, parameter, &value.x);
    return value;
}

int coreBufferInt(unsigned buffer, int parameter)
{
    ALint value = 0;
    alGetBufferi(buffer, parameter, &value);
    return value;
}

coreRecording coreRecord(const std::function<void()>& play, bool window)
{
    coreTestAudio::Options options;
    options.record = true;
    options.window = window;
    coreTestAudio audio(options);
    play();

    // The wave writer mixes as the wall clock goes, and closing the device drops whatever it
    // has not mixed yet. A stretch of silence played to its end after the play puts the play's
    // end into the file however late the mixer runs on a busy machine.
    const std::vector<short> silence(4410u, 0);
    ALuint buffer = 0u, source = 0u;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, silence.data(), static_cast<ALsizei>(silence.size() * sizeof(short)), 44100);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    EXPECT_TRUE(coreRunUntil([source]()
                             { return coreSourceInt(source, AL_SOURCE_STATE) != AL_PLAYING; },
                             []() {}, 60.0f))
        << "the wave writer did not mix 0.1 s within a minute";
    // The source goes first, since a buffer that is still attached can't be deleted.
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    return audio.FinishRecording();
}

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
std::size_t coreCount(const std::string& text, const std::string& needle)
{
    std::size_t count = 0u;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1u)) ++count;
    return count;
}

// Needs a current context, so it is declared after the coreTestAudio; that also destroys it first,
// while the context still exists.
coreSilenceBuffer::coreSilenceBuffer()
    : m_buffer(0u)
{
    const short silence[441] = {};
    alGenBuffers(1, &m_buffer);
    alBufferData(m_buffer, AL_FORMAT_MONO16, silence, sizeof(silence), 44100);
}

coreSilenceBuffer::~coreSilenceBuffer()
{
    alDeleteBuffers(1, &m_buffer);
}

// Looping keeps the source in the playing state until it is stopped, though the buffer lasts only
// a hundredth of a second.
void coreSilenceBuffer::PlayOn(unsigned source) const
{
    alSourcei(source, AL_BUFFER, static_cast<ALint>(m_buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcePlay(source);
}

// True means the test already ran in a child process and the caller must return at once; false
// means it goes on here. The child starts with no device opened, so it gets false and starts no
// further child.
bool coreRunRecordingAlone()
{
    if (s_setup != coreDeviceSetup::PLAIN) return false;

    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string program = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char* arguments[] = {program.data(), filter.data(), nullptr};

    pid_t child = 0;
    // With -1 WIFEXITED is false, so a child that could not be started counts as a failure.
    int status = -1;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0) waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the recording test failed in its own process";
    return true;
}
