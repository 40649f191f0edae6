// Writes a signal as an Ogg Vorbis file with libvorbisenc.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class audiogenSignal;

class audiogenVorbisWriter final
{
public:
    // quality: libvorbisenc's VBR quality, -0.1 to 1.0. The stream's serial number is fixed, so
    // the same signal always gives the same bytes.
    audiogenVorbisWriter(float quality, std::vector<std::string> comments)
        : m_quality(quality)
        , m_comments(std::move(comments))
    {
    }

    // False with a message when the encoder refuses the signal or the file cannot be written.
    bool Write(const std::string& path, const audiogenSignal& signal, std::string* error) const;

private:
    float m_quality;
    std::vector<std::string> m_comments; // "TAG=value"
};
