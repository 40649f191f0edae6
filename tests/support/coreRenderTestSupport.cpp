// Helpers of the tests that draw.
#include "tests/support/coreRenderTestSupport.h"

#include <cmath>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreShader.h"

namespace
{
// A bound against a hang, not a timing: a link and its fence take a few passes, and a loaded
// machine may take seconds for them (the software renderer signals fences from its own threads).
constexpr float LOAD_SECONDS = 60.0f;

std::string TestShaderPath(const char* name)
{
    return std::string(VELLUNOR_TEST_DATA_DIR) + "/shaders/" + name;
}
}

coreTestEngine::Options coreRenderOptions(const std::string& graphicsKeys)
{
    coreTestEngine::Options options;
    options.system = true;
    options.graphics = true;
    options.resourceManager = true;
    options.objectManager = true;
    // The extra keys follow the last line of the section, so they must be whole lines, each with
    // its own line end.
    options.config = "[Graphics]\nResourceContext = false\nAntiAliasing = 0\n" + graphicsKeys;
    return options;
}

bool coreLoadUntilUsable(const coreResourcePtrBase& pointer)
{
    return coreRunUntil([&]
                        { return pointer.IsUsable(); },
                        []
                        { Core::ResourceManager->UpdateResources(); },
                        LOAD_SECONDS);
}

coreResourcePtr<coreProgram> coreTestProgram(const char* name, const char* vertexShader, const char* fragmentShader)
{
    // The file name doubles as the resource name, the one AttachShader is given below.
    Core::ResourceManager->Load<coreShader>(vertexShader, false, TestShaderPath(vertexShader).c_str());
    Core::ResourceManager->Load<coreShader>(fragmentShader, false, TestShaderPath(fragmentShader).c_str());

    coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(name, true, nullptr);
    coreProgram* program = static_cast<coreProgram*>(handle->resource.get());
    // Only a program still being defined takes the shaders. When the name already belongs to a
    // finished one, that program is returned and the shader arguments do not change it.
    if (program->GetStatus() == CORE_PROGRAM_DEFINING)
    {
        program->AttachShader(vertexShader);
        program->AttachShader(fragmentShader);
        program->Finish();
    }
    return coreResourcePtr<coreProgram>(handle);
}

coreResourcePtr<coreModel> coreTestQuadModel(const char* name, bool indexed)
{
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>(name, false, nullptr));
    // A model that already has its vertices is returned as it is, whatever indexed says, so the
    // strip and the indexed form need different names.
    if (model->GetVertexBuffer(0u)) return model;

    // Strip order (top-left, bottom-left, top-right, bottom-right), or the same corners as two
    // counter-clockwise triangles.
    const float vertices[] = {-0.5f, 0.5f, 0.0f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
    // Corners 0-1-2 and 2-1-3 share the diagonal from bottom-left to top-right.
    const std::uint16_t indices[] = {0u, 1u, 2u, 2u, 1u, 3u};
    model->CreateVertexBuffer(4u, 12u, vertices, CORE_BUFFER_STATIC)->AddAttribute(0u, 3u, GL_FLOAT, 0u);
    if (indexed)
        model->CreateIndexBuffer(6u, 2u, indices, CORE_BUFFER_STATIC);
    else
        model->SetPrimitiveType(GL_TRIANGLE_STRIP);
    return model;
}

void PrintTo(const coreTestPixel& pixel, std::ostream* stream)
{
    *stream << "(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ", " << pixel.a << ")";
}

coreTestPixel coreReadPixel(int x, int y)
{
    std::uint8_t bytes[4] = {};
    // One RGBA pixel is exactly 4 bytes, so the pack alignment adds no padding that could overrun
    // the array.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

coreTestPixel coreReadCenterPixel(float x, float y)
{
    const coreVector2& resolution = Core::System->GetResolution();
    // In an 800 x 600 window the offset (0, 0) reads pixel (400, 300).
    return coreReadPixel(static_cast<int>(resolution.x * 0.5f + x), static_cast<int>(resolution.y * 0.5f + y));
}

coreTestPixel coreReadClipPixel(float x, float y)
{
    const coreVector2& resolution = Core::System->GetResolution();
    // Maps -1 to pixel 0 and 1 to the full resolution, one past the last pixel, so coordinates
    // must stay below 1. In a window 800 pixels wide, x = 0.5 gives 1.5 * 0.5 * 800 = column 600.
    return coreReadPixel(static_cast<int>((x + 1.0f) * 0.5f * resolution.x), static_cast<int>((y + 1.0f) * 0.5f * resolution.y));
}

void coreClearWindow(const coreVector4& color)
{
    glClearColor(color.x, color.y, color.z, color.w);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void coreRunFrame(float frameTime)
{
    const coreTestFrameTime source([frameTime]
                                   { return frameTime; });
    // The source must still be set here, as this call is what advances the time; it is taken away
    // again on return.
    Core::System->UpdateTime();
}

float coreSettleFrameTime(float frameTime)
{
    // The first frames are skipped (time 0), so a settled time is one above 0.
    float previous = 0.0f;
    // previous holds the time from before each frame, so the loop ends once a frame leaves a time
    // above 0 unchanged. The cap of 1000 frames keeps a time that goes on changing from looping
    // forever.
    for (int i = 0; i < 1000 && (previous == 0.0f || Core::System->GetTime(-1) != previous); ++i)
    {
        previous = Core::System->GetTime(-1);
        coreRunFrame(frameTime);
    }
    return Core::System->GetTime(-1) == previous ? previous : 0.0f;
}

float coreSetChannelTime(int channel, float time, float frameTime)
{
    // Divided by below, so it must not be 0: settle first, and pass the same frameTime here so
    // that the last frame keeps the settled value.
    const float settled = Core::System->GetTime(-1);
    // The division rounds, so speed * settled can land just under the wanted time; the loop then
    // raises the speed one float at a time. With 0.02 settled and 0.1 wanted it starts near 5. The
    // direction 2 * speed lies above speed only for positive values, so time must not be negative.
    float speed = time / settled;
    while (speed * settled < time) speed = std::nextafter(speed, 2.0f * speed);
    Core::System->SetTimeSpeed(channel, speed);
    coreRunFrame(frameTime);
    return Core::System->GetTime(channel);
}

coreTestFrameTime::coreTestFrameTime(std::function<float()> source)
{
    CoreSystem::SetFrameTimeSource(std::move(source));
}

coreTestFrameTime::~coreTestFrameTime()
{
    // Clears the source instead of bringing back an earlier one, so these objects do not nest:
    // after an inner one ends, or after coreRunFrame, an outer one no longer has effect.
    CoreSystem::SetFrameTimeSource(nullptr);
}

coreTestDataFolder::coreTestDataFolder()
    : m_previous(std::filesystem::current_path())
{
    const std::filesystem::path shaders = std::filesystem::path(m_folder.GetPath()) / "data" / "shaders";
    std::filesystem::create_directories(shaders);
    // The game's global code stays out: it declares the names the engine's test shaders declare
    // themselves, and the engine's own shaders compile with and without it.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(std::filesystem::path(VELLUNOR_SOURCE_DIR) / "data" / "shaders"))
        if (entry.path().filename() != "global.glsl") std::filesystem::copy_file(entry.path(), shaders / entry.path().filename());
    std::filesystem::current_path(m_folder.GetPath());
}

coreTestDataFolder::~coreTestDataFolder()
{
    // This body runs before m_folder is destroyed, so the process has left the folder by then.
    std::filesystem::current_path(m_previous);
}
