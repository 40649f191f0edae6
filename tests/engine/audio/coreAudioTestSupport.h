// Shared helpers of the audio tests: an engine with an OpenAL device, recording what was really
// played through OpenAL Soft's wave-file writer, and measuring tones in the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/coreVector.h"
#include "tests/support/coreTestSupport.h"

// The folder of the checked-in fixtures (tests/data).
std::string coreTestData(const std::string& name);

// The build's long track (a groove of 30 s, as the game's tracks are made): longer than the tail
// of two largest pages that the Ogg stream's end check reads.
std::string coreLongMusic();

// One page of an Ogg file.
struct coreOggPage final
{
    std::size_t offset;
    std::size_t size;
    std::size_t header; // header bytes, segment table included
    std::uint8_t flags; // 0x01 continues a packet, 0x02 first page, 0x04 last page of its stream
};
// Walks the page headers from the first byte; stops at bytes that are no page header or at a
// page that runs past the end. Checksums are not looked at.
std::vector<coreOggPage> coreOggPages(const std::vector<std::uint8_t>& bytes);
// The page's checksum as the Ogg format defines it (CRC-32, polynomial 0x04C11DB7, no
// reflection, computed with the checksum field zero).
std::uint32_t coreOggChecksum(const std::vector<std::uint8_t>& bytes, const coreOggPage& page);
// Writes that checksum into the page, after a change of its bytes.
void coreOggSetChecksum(std::vector<std::uint8_t>* bytes, const coreOggPage& page);

// A log line's data part as the log writes it: "(text)" becomes spans.
std::string coreLogData(const std::string& text);

// What the wave writer recorded: 32-bit float stereo.
struct coreRecording final
{
    std::vector<float> left;
    std::vector<float> right;
    std::uint32_t rate = 0u;

    std::size_t Frames() const { return left.size(); }
    // The mean of both channels.
    std::vector<float> Mono() const;
};

// Amplitude of one frequency in a stretch of samples (Goertzel), about the sine's peak value.
float coreToneAmplitude(const std::vector<float>& samples, std::size_t start, std::size_t count, float frequency, float rate);
// First frame whose magnitude reaches the threshold; the size when there is none.
std::size_t coreFindOnset(const std::vector<float>& samples, float threshold);

// A stretch of a recording in which one tone is clearly the strongest (frequency 0: none is).
struct coreToneRun final
{
    float frequency;
    float seconds;
};
// Splits the samples into 10 ms windows, names each by its clearly strongest candidate tone,
// and joins equal neighbours into runs; runs of a single window (changes, blends) are dropped
// and their neighbours joined again.
std::vector<coreToneRun> coreToneRuns(const std::vector<float>& samples, float rate, const std::vector<float>& frequencies, float threshold);
// The frequencies of the runs that are not silence, in order.
std::vector<float> coreToneOrder(const std::vector<coreToneRun>& runs);
// The tones heard, silences left out and equal neighbours joined: a piece heard twice makes its
// tone longer or come back, a lost one makes it shorter or go missing.
std::vector<coreToneRun> coreHeardTones(const coreRecording& recording, const std::vector<float>& frequencies);

// Installs log, configuration, resource manager, audio and, on request, the window-bound system
// interface (frame times) and the graphics interface (the camera) for a test, in the engine's
// order, and removes them again. OpenAL reads its configuration once per
// process, so the first device of a process decides whether it records: a recording test in a
// process that opened a plain device before runs again alone (see coreRunRecordingAlone).
class coreTestAudio final
{
public:
    struct Options
    {
        std::string config;  // text of "config.ini" before the start
        bool record = false; // play to the wave writer instead of the null output
        bool window = false; // the system interface too
        bool camera = false; // the system and graphics interfaces too (a GL context)
        // OpenAL Soft's loopback device: nothing is mixed until Render asks for it, so what is
        // heard follows the test's steps and not the wall clock (or the machine's load).
        bool loopback = false;
    };

    explicit coreTestAudio(const Options& options);
    ~coreTestAudio();

    coreTestAudio(const coreTestAudio&) = delete;
    coreTestAudio& operator=(const coreTestAudio&) = delete;

    // Closes the device, which completes the file, and reads what was played. Only once.
    coreRecording FinishRecording();

    // With loopback: mixes the next frames (at 44.1 kHz) and keeps them.
    void Render(std::size_t frames);
    const coreRecording& Rendered() const { return m_rendered; }

    std::string Lines() const { return m_engine.GetLog().Lines(); }
    std::string operator/(const std::string& name) const { return m_engine / name; }

private:
    void ShutDownAudio();

    coreTestEngine m_engine;
    bool m_record;
    bool m_loopback;
    coreRecording m_rendered;
};

// The loopback's clock: renders 10 ms at a time and runs the step after each, until the
// condition holds (true) or the seconds of sound have been rendered (false).
bool coreRenderUntil(coreTestAudio& audio, const std::function<bool()>& condition, const std::function<void()>& step, float seconds);
// The same for a fixed stretch of sound.
void coreRenderFor(coreTestAudio& audio, const std::function<void()>& step, float seconds);

// Options of a test engine with the loopback device (and the system interface on request).
coreTestAudio::Options coreLoopbackConfig(const std::string& config = std::string(), bool window = false);

// Options of a test engine with this "config.ini" text.
coreTestAudio::Options coreAudioConfig(const std::string& config, bool window = false);

// OpenAL state, read back for checks.
int coreSourceInt(unsigned source, int parameter);
float coreSourceFloat(unsigned source, int parameter);
coreVector3 coreSourceVector(unsigned source, int parameter);
int coreBufferInt(unsigned buffer, int parameter);

// Opens a recording device, runs the play (which must release every sound and track it made
// before it returns), waits until a tenth of a second of silence after it has been mixed, and
// gives what was played.
// With window, the system interface is there too (frame times for timers).
coreRecording coreRecord(const std::function<void()>& play, bool window = false);

// How often the text holds the needle.
std::size_t coreCount(const std::string& text, const std::string& needle);

// A buffer of silence that sources can loop on, so that they count as playing.
class coreSilenceBuffer final
{
public:
    coreSilenceBuffer();
    ~coreSilenceBuffer();

    coreSilenceBuffer(const coreSilenceBuffer&) = delete;
    coreSilenceBuffer& operator=(const coreSilenceBuffer&) = delete;

    void PlayOn(unsigned source) const;
    unsigned Get() const { return m_buffer; }

private:
    unsigned m_buffer;
};

// True when the current test must record but this process's OpenAL was set up without the wave
// writer: the test has then been run in a child process of its own, and its result reported
// here. A recording test starts with: if (coreRunRecordingAlone()) return;
bool coreRunRecordingAlone();
