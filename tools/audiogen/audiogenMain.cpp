// vellunor_audiogen: writes WAVE and Ogg Vorbis files from synthesized signals, for the test
// fixtures and the game's sounds and music.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tools/audiogen/audiogenSignal.h"
#include "tools/audiogen/audiogenVorbisWriter.h"
#include "tools/audiogen/audiogenWaveWriter.h"

namespace
{
// Ready-made signals for the game's data: its nine sounds and its three music tracks, whose
// tempos are the ones the dance floor's beat pulse counts with (115, 120 and 117 per minute).
struct Preset
{
    // Matched exactly, case included, by --preset; --list-presets pads it to eight columns.
    const char* name;
    // Used only when --channels is absent. The tracks need 2 because a song renders different left
    // and right sides, which a single channel would average.
    std::uint32_t channels;
    // Same syntax as on the command line: blanks separate words that play in turn, '+' joins
    // layers that sound together.
    const char* segments;
    // Null for the sounds; otherwise it becomes a TITLE comment, which only the Vorbis writer
    // receives.
    const char* title;
};
// Lengths follow from the segments: "achieve" is three words of 0.1 s and a chord of 0.7 s, so 1 s
// in all. At four beats to a bar, 48 bars at 120 per minute last 48 * 4 * 60 / 120 = 96 s.
const Preset PRESETS[] = {
    // A trophy: a rising arpeggio of struck glass over a held chord.
    {"achieve", 1u, "chime:1046.5:0.1:0.45 chime:1318.5:0.1:0.45 chime:1568:0.1:0.45 chime:2093:0.7:0.45+pluck:1046.5:0.7:0.25+pluck:1318.5:0.7:0.2", nullptr},
    // Landing: a falling thump with a little dust.
    {"bump", 1u, "pluck:65:0.25:0.55+sweep:180:60:0.06:0.3+puff:900:150:0.15:0.25", nullptr},
    // A drink taken: two glasses touching.
    {"clink", 1u, "chime:2400:0.35:0.5+chime:3150:0.28:0.3", nullptr},
    // Jumping off and the end of a rampage: a puff of dust.
    {"dust", 1u, "puff:3000:500:0.3:0.65", nullptr},
    // The rays: a bright rush upwards with a ringing top.
    {"flash", 1u, "whoosh:800:9000:0.4:0.5+sweep:400:2000:0.3:0.2+chime:1760:0.4:0.3", nullptr},
    // A menu click: a short tick.
    {"menu", 1u, "pluck:1600:0.05:0.6+puff:6000:2000:0.02:0.3", nullptr},
    // A new record: a fanfare ending on a ringing chord.
    {"record", 1u, "pluck:659.25:0.1 pluck:783.99:0.1 pluck:1046.5:0.1 pluck:1318.5:0.7:0.45+chime:1318.5:0.7:0.25+pluck:1046.5:0.7:0.25", nullptr},
    // A trap throwing the rock: a spring going up with a rush of air.
    {"trap", 1u, "sweep:160:900:0.22:0.45+whoosh:300:3000:0.3:0.35", nullptr},
    // Speed-up and rampage: air rushing past.
    {"woosh", 1u, "whoosh:300:2600:0.5:0.7", nullptr},
    {"track1", 2u, "song:115:48:1", "Track 1"},
    {"track2", 2u, "song:120:48:2", "Track 2"},
    {"track3", 2u, "song:117:48:3", "Track 3"},
};

// The ranges and defaults here repeat by hand those in main(), and the segment kinds those in
// audiogenSignal::Render(), so a change there must be made here too.
const char USAGE[] =
    "usage: vellunor_audiogen [options] OUTPUT SEGMENT...\n"
    "       vellunor_audiogen [options] --preset NAME OUTPUT\n"
    "       vellunor_audiogen --list-presets\n"
    "\n"
    "OUTPUT ends in .wav (RIFF WAVE) or .ogg (Ogg Vorbis). Segments play one after another;\n"
    "words joined by '+' sound together. Seconds, hertz and amplitudes (0 to 1, default 0.5):\n"
    "  tone:HZ:SECONDS[:AMP]        sine tone\n"
    "  square:HZ:SECONDS[:AMP]      square wave\n"
    "  sweep:FROM:TO:SECONDS[:AMP]  sine gliding from one frequency to another\n"
    "  pluck:HZ:SECONDS[:AMP]       tone with overtones that dies away\n"
    "  noise:SECONDS[:AMP]          white noise\n"
    "  hiss:SECONDS[:AMP]           white noise that dies away\n"
    "  chime:HZ:SECONDS[:AMP]       struck glass, dying away\n"
    "  puff:FROM:TO:SECONDS[:AMP]   low-passed noise dying away, cutoff gliding\n"
    "  whoosh:FROM:TO:SECONDS[:AMP] band of noise swelling and fading, centre gliding\n"
    "  silence:SECONDS\n"
    "  beat:BPM:SECONDS[:VARIANT]   dance groove (kick, hi-hat, bass, chords); variants 1 to 3\n"
    "  song:BPM:BARS[:VARIANT]      stereo dance track in sections that loops seamlessly;\n"
    "                               variants 1 to 3\n"
    "\n"
    "options:\n"
    "  --rate HZ          sample rate (default 44100)\n"
    "  --channels N       1 to 8 (default 1, presets choose their own)\n"
    "  --bits N           WAVE sample size: 8, 16, 24 or 32 (float) (default 16)\n"
    "  --tag N            WAVE format tag written (default 1 for PCM, 3 for 32 bits)\n"
    "  --pan P            balance of the first two channels, -1 left to 1 right (default 0)\n"
    "  --fade SECONDS     fade at both edges of every segment (default 0.004)\n"
    "  --quality Q        Vorbis quality, -0.1 to 1.0 (default 0.3)\n"
    "  --comment TAG=TEXT Vorbis comment, may be repeated\n"
    "  --seed N           noise and groove seed (default 1)\n";

// Only the text's letters are lowered, so the tail must be given in lower case: "A.WAV" ends in
// ".wav", but no text ends in ".WAV".
bool EndsWith(const std::string& text, const char* tail)
{
    const std::size_t length = std::strlen(tail);
    // Without this the unsigned subtraction below would wrap round and index far outside a short
    // text.
    if (text.size() < length) return false;
    for (std::size_t i = 0u; i < length; ++i)
    {
        const char c = text[text.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != tail[i]) return false;
    }
    return true;
}

// Accepts a number only if it fills the whole text: "44100Hz" stops at the 'H' and fails, although
// 44100 has already been stored. Callers must therefore drop the value on failure. Blanks, a
// leading '+' and, for unsigned types, a '-' fail as well, and the locale plays no part.
template <typename T>
bool ParseValue(const char* text, T* value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, *value);
    // The error code catches empty and overflowing text, the pointer catches trailing characters.
    return result.ec == std::errc() && result.ptr == end;
}

// Returns the exit code, so that main() can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vellunor_audiogen: %s\n", message.c_str());
    return 2;
}
}

int main(int argc, char** argv)
{
    std::uint32_t rate = 44100u;
    // Left empty until the option is given, so an explicit 1 can still override a preset's 2.
    std::optional<std::uint32_t> channels;
    std::uint32_t bits = 16u;
    // Its default depends on the sample size, which may come later on the command line, so it is
    // settled only when writing.
    std::optional<std::uint32_t> tag;
    float pan = 0.0f;
    float fade = 0.004f;
    float quality = 0.3f;
    std::uint32_t seed = 1u;
    std::vector<std::string> comments;
    const Preset* preset = nullptr;
    std::vector<std::string> words;

    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (option == "--list-presets")
        {
            for (const Preset& entry : PRESETS) std::printf("%-8s %u channel(s)  %s\n", entry.name, entry.channels, entry.segments);
            return 0;
        }
        // A lone "--" or a word with a single dash is no option here and is kept as a plain word.
        if (option.size() > 2u && option.compare(0u, 2u, "--") == 0)
        {
            if (i + 1 >= argc) return Fail("missing value after " + option);
            // The next argument is taken whatever it looks like, which lets negative values such
            // as "--pan -1" through.
            const char* value = argv[++i];
            bool valid = true;
            // Each branch parses first and then checks the range. The comparisons are written so
            // that a NaN, which the parser accepts for floats, fails them. emplace() gives an
            // optional a zero for the parser to overwrite.
            if (option == "--rate")
                valid = ParseValue(value, &rate) && rate >= 1000u && rate <= 192000u;
            else if (option == "--channels")
                valid = ParseValue(value, &channels.emplace()) && *channels >= 1u && *channels <= 8u;
            else if (option == "--bits")
                valid = ParseValue(value, &bits) && (bits == 8u || bits == 16u || bits == 24u || bits == 32u);
            else if (option == "--tag")
                valid = ParseValue(value, &tag.emplace()) && *tag <= 0xFFFFu;
            else if (option == "--pan")
                valid = ParseValue(value, &pan) && pan >= -1.0f && pan <= 1.0f;
            else if (option == "--fade")
                valid = ParseValue(value, &fade) && fade >= 0.0f && fade <= 10.0f;
            else if (option == "--quality")
                valid = ParseValue(value, &quality) && quality >= -0.1f && quality <= 1.0f;
            else if (option == "--seed")
                valid = ParseValue(value, &seed);
            else if (option == "--comment")
            {
                valid = std::strchr(value, '=') != nullptr;
                if (valid) comments.emplace_back(value);
            }
            else if (option == "--preset")
            {
                for (const Preset& entry : PRESETS)
                {
                    if (std::strcmp(entry.name, value) == 0) preset = &entry;
                }
                if (!preset) return Fail(std::string("unknown preset \"") + value + "\" (see --list-presets)");
            }
            else
                return Fail("unknown option " + option);
            if (!valid) return Fail("bad value \"" + std::string(value) + "\" for " + option);
            continue;
        }
        words.push_back(option);
    }

    // A preset alone also ends here, since the output name is still needed.
    if (words.empty())
    {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const std::string output = words.front();
    words.erase(words.begin());
    if (preset)
    {
        if (!words.empty()) return Fail("a preset takes no segments");
        std::istringstream stream(preset->segments);
        for (std::string word; stream >> word;) words.push_back(word);
        // Goes before the user's comments; a TITLE given with --comment is added, not substituted.
        if (preset->title) comments.insert(comments.begin(), std::string("TITLE=") + preset->title);
    }
    if (words.empty()) return Fail("no segments");

    // Checked before any synthesis, so a wrong name fails at once.
    const bool wave = EndsWith(output, ".wav");
    if (!wave && !EndsWith(output, ".ogg")) return Fail("the output must end in .wav or .ogg");

    // The option wins over the preset, and the preset over mono. Seed 0 gives the same noise as
    // seed 1, because the generator would stay at zero.
    audiogenSignal signal(rate, channels.value_or(preset ? preset->channels : 1u), seed);
    signal.SetPan(pan);
    // Must precede AddSegment(), which multiplies the fade into the samples; the balance is
    // applied only when samples are read.
    signal.SetFade(fade);
    std::string error;
    for (const std::string& word : words)
    {
        // Words share one noise state, so reordering them also changes their noise. An error here
        // leaves before any writer has run.
        if (!signal.AddSegment(word, &error)) return Fail(error);
    }

    // Sample size and tag matter only for WAVE, quality and comments only for Vorbis; the others
    // are ignored. The range check on --tag keeps the cast from cutting bits off.
    const bool written = wave ? audiogenWaveWriter(bits, static_cast<std::uint16_t>(tag.value_or(bits == 32u ? 3u : 1u))).Write(output, signal, &error)
                              : audiogenVorbisWriter(quality, comments).Write(output, signal, &error);
    if (!written) return Fail(error);
    std::printf("%s: %zu frames, %u channel(s), %u Hz\n", output.c_str(), signal.GetFrames(), signal.GetChannels(), signal.GetRate());
    return 0;
}
