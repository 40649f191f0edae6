// The Ogg Vorbis writer: libvorbisenc's usual analysis loop, pages written as they come.
#include "tools/audiogen/audiogenVorbisWriter.h"

#include <algorithm>
#include <cstdio>

#include <vorbis/vorbisenc.h>

#include "tools/audiogen/audiogenSignal.h"

namespace
{
// Frames handed to the encoder per analysis step.
constexpr int BLOCK_FRAMES = 1024;
constexpr int STREAM_SERIAL = 0x56454C4E;

// Writes a page's header and then its body, which libogg keeps in separate buffers, and counts a
// short write of either as a failure. Callers test their flag first, so after one failure no more
// pages reach the file, although the encoder is still emptied.
bool WritePage(std::FILE* file, const ogg_page& page)
{
    return std::fwrite(page.header, 1u, static_cast<std::size_t>(page.header_len), file) == static_cast<std::size_t>(page.header_len) &&
           std::fwrite(page.body, 1u, static_cast<std::size_t>(page.body_len), file) == static_cast<std::size_t>(page.body_len);
}
}

bool audiogenVorbisWriter::Write(const std::string& path, const audiogenSignal& signal, std::string* error) const
{
    vorbis_info info;
    vorbis_info_init(&info);
    const int channels = static_cast<int>(signal.GetChannels());
    // This runs before the file is opened, so a refused signal leaves an existing file at the path
    // untouched. From here on each early return has to clear info itself.
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(signal.GetRate()), m_quality) != 0)
    {
        vorbis_info_clear(&info);
        *error = "libvorbisenc does not take this channel count, rate and quality";
        return false;
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        vorbis_info_clear(&info);
        *error = "could not write " + path;
        return false;
    }

    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "vellunor_audiogen");
    for (const std::string& entry : m_comments) vorbis_comment_add(&comment, entry.c_str());

    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, STREAM_SERIAL);

    bool written = true;
    ogg_packet identification, comments, codebooks;
    // A decoder needs these three header packets in this order, ahead of the first audio packet.
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    // The headers end on a page of their own, as the format asks.
    while (ogg_stream_flush(&stream, &page)) written = written && WritePage(file, page);

    // Everything the encoder has finished goes out as pages.
    const auto drain = [&]()
    {
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is requested here: the block goes to the bitrate manager, which hands out
            // the finished packets below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) written = written && WritePage(file, page);
            }
        }
    };

    const std::size_t frames = signal.GetFrames();
    for (std::size_t done = 0u; done < frames;)
    {
        // The last step takes what is left: 2500 frames go in as 1024, 1024 and 452.
        const int count = static_cast<int>(std::min<std::size_t>(BLOCK_FRAMES, frames - done));
        // The buffer belongs to the encoder and is requested anew for each step;
        // vorbis_analysis_wrote then tells it how many frames were filled.
        float** buffer = vorbis_analysis_buffer(&dsp, count);
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < channels; ++c) buffer[c][i] = std::clamp(signal.GetSample(done + static_cast<std::size_t>(i), static_cast<std::uint32_t>(c)), -1.0f, 1.0f);
        }
        vorbis_analysis_wrote(&dsp, count);
        done += static_cast<std::size_t>(count);
        drain();
    }

    // The end of the input; the last packet carries the end-of-stream mark.
    vorbis_analysis_wrote(&dsp, 0);
    // Blocks overlap, so the encoder still holds samples after the loop; with the end marked, this
    // call gets the remaining blocks out.
    drain();
    while (ogg_stream_flush(&stream, &page)) written = written && WritePage(file, page);

    // The block and the analysis state refer to info, so info is cleared last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);

    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) written = false;
    if (!written) *error = "could not write " + path;
    return written;
}
