// The audio interface. For now it only marks its place in the engine's start-up and shut-down;
// the OpenAL device, the source pool and the listener come with the audio layer.
#pragma once

class CoreAudio final
{
public:
    CoreAudio();
    ~CoreAudio();

    CoreAudio(const CoreAudio&) = delete;
    CoreAudio& operator=(const CoreAudio&) = delete;
};
