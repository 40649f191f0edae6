// Benchmarks of the graphics layer's per-frame and loading paths, with a window and GL context
// (run under a display, e.g. xvfb-run): the end of a frame with the uniform rings rewritten, and
// a texture's decode and upload.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreTexture.h"

namespace
{
// The engine's singletons in their order, in a folder of their own, for one benchmark.
class BenchEngine final
{
public:
    BenchEngine()
    {
        m_folder = (std::filesystem::temp_directory_path() / ("vellunor-bench-" + std::to_string(SDL_GetPerformanceCounter()))).string();
        std::filesystem::create_directories(m_folder);
        std::filesystem::current_path(m_folder);
        std::FILE* config = std::fopen("config.ini", "w");
        if (config)
        {
            std::fputs("[Graphics]\nResourceContext = false\n", config);
            std::fclose(config);
        }
        Core::Log = new coreLog("logfile.html");
        Core::Log->SetLevel(CORE_LOG_ERROR);
        Core::Config = new coreConfig("config.ini");
        Core::System = new CoreSystem();
        Core::Graphics = new CoreGraphics();
        Core::Input = new CoreInput();
        Core::ResourceManager = new coreResourceManager();
    }
    ~BenchEngine()
    {
        delete Core::ResourceManager;
        delete Core::Input;
        delete Core::Graphics;
        delete Core::System;
        delete Core::Config;
        delete Core::Log;
        Core::ResourceManager = nullptr;
        Core::Input = nullptr;
        Core::Graphics = nullptr;
        Core::System = nullptr;
        Core::Config = nullptr;
        Core::Log = nullptr;
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

private:
    std::string m_folder;
};

// A PNG of the size with a pattern, encoded by SDL_image.
std::vector<std::uint8_t> EncodePng(int width, int height, bool alpha)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0u, width, height, alpha ? 32 : 24, alpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < width * surface->format->BytesPerPixel; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
    const std::string path = "bench.png";
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
    {
        if (std::fread(bytes.data(), 1u, bytes.size(), file) != bytes.size()) bytes.clear();
        std::fclose(file);
    }
    return bytes;
}

// The camera and a light move a step, and both blocks go into their next ring slots (or, without
// uniform buffers, only mark the resend).
void SendMovedBlocks(float step)
{
    Core::Graphics->SetCamera(coreVector3(step, 0.0f, 10.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    Core::Graphics->SetLight(0u, coreVector4(step, 1.0f, 0.0f, 1.0f), coreVector4(0.0f, 0.0f, -1.0f, 1.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    Core::Graphics->SendTransformation();
    Core::Graphics->SendAmbient();
}

// One frame's graphics work without drawing: the blocks move and are sent, and the frame ends.
void UpdateScreenWithRings(benchmark::State& state)
{
    const BenchEngine engine;
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        SendMovedBlocks(step);
        Core::Graphics->UpdateScreen();
    }
    glFinish();
    state.SetLabel(Core::Graphics->HasUniformBuffers() ? "uniform buffers" : "plain uniforms");
}
BENCHMARK(UpdateScreenWithRings)->Unit(benchmark::kMicrosecond);

// Only the ring writes: both blocks rewritten, without the swap.
void UniformRingWrites(benchmark::State& state)
{
    const BenchEngine engine;
    if (!Core::Graphics->HasUniformBuffers())
    {
        state.SkipWithError("no uniform buffers on this context");
        return;
    }
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        SendMovedBlocks(step);
    }
    glFinish();
}
BENCHMARK(UniformRingWrites)->Unit(benchmark::kMicrosecond);

// The file's bytes decoded into upload-ready rows (no GL).
void TextureDecode(benchmark::State& state)
{
    const BenchEngine engine;
    const int size = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> bytes = EncodePng(size, size, state.range(1) != 0);
    for (auto _ : state)
    {
        SDL_Surface* surface = coreTexture::Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()), "png");
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size * size * (state.range(1) ? 4 : 3));
}
BENCHMARK(TextureDecode)->Args({256, 1})->Args({256, 0})->Args({1024, 1})->Unit(benchmark::kMicrosecond);

// A texture's whole load: decode, creation with mipmaps, upload through the unpack buffer, and the
// fence waited for (so the GPU's part is inside the time), then unloaded.
void TextureDecodeAndUpload(benchmark::State& state)
{
    const BenchEngine engine;
    const int size = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t> bytes = EncodePng(size, size, state.range(1) != 0);
    auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    coreFile file("data/textures/bench.png", std::move(data), static_cast<std::uint32_t>(bytes.size()));
    for (auto _ : state)
    {
        coreTexture texture;
        coreStatus status = texture.Load(&file);
        while (status == CORE_PENDING)
        {
            glFinish();
            status = texture.Load(&file);
        }
        if (status != CORE_OK) state.SkipWithError("the texture did not load");
        texture.Unload();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size * size * (state.range(1) ? 4 : 3));
}
BENCHMARK(TextureDecodeAndUpload)->Args({256, 1})->Args({256, 0})->Args({1024, 1})->Unit(benchmark::kMicrosecond);
}
