// Helpers of the GL tests.
#include "tests/engine/graphics/coreGLTestSupport.h"

#include <SDL2/SDL.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreInput.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreTexture.h"
#include "engine/graphics/coreVertexBuffer.h"

namespace
{
// Starts an engine for the GL tests and gives them frames, loaded programs and textures, a quad to
// draw, read-backs and PNG files built in memory. The engine class sets the fatal hook and the
// configuration first, then makes the log's folder the working folder and writes the shaders
// there, because the shader and texture paths are relative. The load helpers register resources
// and run frames until those are usable. The drawing and reading helpers work on the GL state that
// is current.
coreTestEngine::Options EngineOptions(const coreGLTestOptions& options)
{
    coreTestEngine::Options engine;
    engine.system = true;
    engine.graphics = true;
    engine.resourceManager = true;
    engine.config = "[System]\n" + options.system + "\n[Graphics]\nResourceContext = " + (options.resourceThread ? "true" : "false") + "\n" + options.graphics + "\n";
    return engine;
}

// CRC-32 taken bit by bit, low bit first. The result still lacks the final inversion, which
// PutChunk applies; for no bytes at all the start value 0xFFFFFFFF comes back and inverts to 0.
std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu)
{
    for (std::size_t i = 0u; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    return crc;
}

void PutBig(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One PNG chunk: length, four type letters, data, checksum. The length counts the data alone,
// while the checksum covers letters and data, so IEND has length 0 and still gets a checksum over
// its letters.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}
}

// Two version limits matter: from 130 on the in/out keywords, texture() and a declared output
// array are used, from 140 on the uniform blocks too, so version 130 gets the new keywords with
// plain uniforms. The CORE_NUM_ counts and _CORE_VERTEX_SHADER_ are not defined here and must come
// from the code that compiles it.
const char* const CORE_TEST_GLOBAL_GLSL = R"(
#if (__VERSION__) >= 130
    #define VS_INPUT in
    #if defined(_CORE_VERTEX_SHADER_)
        #define SHADER_VARYING out
    #else
        #define SHADER_VARYING in
        out vec4 o_av4OutColor[CORE_NUM_OUTPUTS];
        #define OUTPUT_COLOR o_av4OutColor[0]
    #endif
    #define SAMPLE_2D texture
#else
    #define VS_INPUT attribute
    #define SHADER_VARYING varying
    #define OUTPUT_COLOR gl_FragColor
    #define SAMPLE_2D texture2D
#endif
struct coreLight
{
    vec4 v4Position;
    vec4 v4Direction;
    vec4 v4Value;
};
#if (__VERSION__) >= 140
    layout(std140) uniform b_Transform
    {
        mat4 u_m4ViewProj;
        mat4 u_m4Camera;
        mat4 u_m4Perspective;
        mat4 u_m4Ortho;
        vec4 u_v4Resolution;
    };
    layout(std140) uniform b_Ambient
    {
        coreLight u_aLight[CORE_NUM_LIGHTS];
    };
#else
    uniform mat4 u_m4ViewProj;
    uniform mat4 u_m4Camera;
    uniform mat4 u_m4Perspective;
    uniform mat4 u_m4Ortho;
    uniform vec4 u_v4Resolution;
    uniform coreLight u_aLight[CORE_NUM_LIGHTS];
#endif
uniform sampler2D u_as2Texture2D[CORE_NUM_TEXTURES_2D];
)";

// The sources rely on the macros and uniforms of global.glsl and do not compile without it. The
// files go below the current folder, so that has to be set first. In blocks.frag blue carries
// u_m4Camera[3][2]: 0 gives 0.5, -50 gives 0 and 50 gives 1.
void coreWriteTestShaders()
{
    std::filesystem::create_directories("data/shaders");
    coreWriteText("data/shaders/global.glsl", CORE_TEST_GLOBAL_GLSL);

    // A quad in pixels from the window centre, textured from unit 0 and tinted.
    coreWriteText("data/shaders/quad.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
VS_INPUT vec2 a_v2RawTexCoord;
SHADER_VARYING vec2 v_v2TexCoord;
void main()
{
    v_v2TexCoord = a_v2RawTexCoord;
    gl_Position  = u_m4Ortho * vec4(a_v3RawPosition, 1.0);
}
)");
    coreWriteText("data/shaders/quad.frag", R"(
SHADER_VARYING vec2 v_v2TexCoord;
uniform vec4 u_v4Color;
void main()
{
    OUTPUT_COLOR = SAMPLE_2D(u_as2Texture2D[0], v_v2TexCoord) * u_v4Color;
}
)");
    coreWriteText("data/shaders/plain.frag", R"(
uniform vec4 u_v4Color;
void main()
{
    OUTPUT_COLOR = u_v4Color;
}
)");
    // Colours from the view and the first light, to prove that both blocks (or their plain
    // uniforms) reach the shader: red = width / 2048, green = light 0's value red.
    coreWriteText("data/shaders/blocks.frag", R"(
SHADER_VARYING vec2 v_v2TexCoord;
void main()
{
    OUTPUT_COLOR = vec4(u_v4Resolution.x / 2048.0, u_aLight[0].v4Value.x, u_m4Camera[3][2] / 100.0 + 0.5, 1.0);
}
)");
    coreWriteText("data/shaders/broken.frag", R"(
void main()
{
    OUTPUT_COLOR = vec4(undeclared_value);
}
)");
    // Compiles, but needs a function that no stage defines, so linking fails.
    coreWriteText("data/shaders/unresolved.frag", R"(
vec4 MissingFunction();
void main()
{
    OUTPUT_COLOR = MissingFunction();
}
)");
}

// A fatal error ends the test's process at once, instead of waiting for a click on its message box.
void PrintFatal(const char* text)
{
    std::fprintf(stderr, "fatal: %s\n", text);
}

// Called from the constructor's initialiser list, so the hook is in place before the engine starts
// and also covers a fatal error during its start.
coreTestEngine::Options FatalWithoutBox(const coreGLTestOptions& options)
{
    coreLog::SetFatalHook(&PrintFatal);
    return EngineOptions(options);
}

// m_previous is declared before m_engine and is therefore filled first, while the working folder
// is still the caller's.
coreGLTestEngine::coreGLTestEngine(const coreGLTestOptions& options)
: m_previous(std::filesystem::current_path())
, m_engine(FatalWithoutBox(options))
{
    std::filesystem::current_path(m_engine.GetLog().GetFolder().GetPath());
    coreWriteTestShaders();
}

// This body runs before m_engine is destroyed, so the process has left the engine's folder when
// the engine shuts down.
coreGLTestEngine::~coreGLTestEngine()
{
    std::filesystem::current_path(m_previous);
}

void coreGLTestEngine::Frame()
{
    Core::System->UpdateEvents();
    Core::Input->UpdateButtons();
    Core::Graphics->UpdateScreen();
    Core::System->UpdateTime();
    Core::Input->ClearButtons();
    if (Core::ResourceManager->RunsOnMainThread())
    {
        Core::ResourceManager->UpdateFunctions();
        Core::ResourceManager->UpdateResources();
    }
}

// Bounds against a hang, not timings: the resource thread needs a frame or two per step, and a
// loaded machine may take seconds for a link.
bool coreGLTestEngine::FramesUntil(const std::function<bool()>& condition)
{
    return coreRunUntil(condition, [this]()
                        { Frame(); },
                        60.0f);
}

// Neither events, screen nor resource passes run here. Without a resource thread a condition that
// waits for a load would thus not come true.
bool coreGLTestEngine::CountFramesUntil(const std::function<bool()>& condition)
{
    return coreRunUntil(condition, []()
                        { Core::System->UpdateTime(); },
                        60.0f);
}

void coreGLTestEngine::WaitForResourceThread()
{
    // Shared with the queued function, so the flag still exists if the wait ends before the
    // function has run.
    auto ran = std::make_shared<std::atomic<bool>>(false);
    Core::ResourceManager->AttachFunction([ran] {
        ran->store(true);
        return 0;
    });
    FramesUntil([&] { return ran->load(); });
}

coreResourcePtr<coreProgram> coreLoadTestProgram(coreGLTestEngine& engine, const char* name, const std::vector<const char*>& shaders)
{
    for (const char* shader : shaders) Core::ResourceManager->Load<coreShader>(shader, false, ("data/shaders/" + std::string(shader)).c_str());
    coreResourcePtr<coreProgram> program(Core::ResourceManager->Load<coreProgram>(name, true, nullptr));
    // Shaders are attached by the names they were registered under above, and only while the
    // program is still being defined; one past that stage keeps what it has.
    if (program->GetStatus() == CORE_PROGRAM_DEFINING)
    {
        for (const char* shader : shaders) program->AttachShader(shader);
        program->Finish();
    }
    engine.FramesUntil([&] { return program.IsUsable(); });
    return program;
}

coreResourcePtr<coreTexture> coreLoadTestTexture(coreGLTestEngine& engine, const char* name, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories("data/textures");
    const std::string path = "data/textures/" + std::string(name);
    // The file has to be there before Load, since a resource thread may open it as soon as the
    // texture is registered.
    coreWriteBytes(path, bytes);
    coreResourcePtr<coreTexture> texture(Core::ResourceManager->Load<coreTexture>(name, true, path.c_str()));
    engine.FramesUntil([&] { return texture.IsUsable(); });
    return texture;
}

// The caller enables the program and sets its uniforms beforehand. A quad of 100 x 50 runs from
// (-50, -25) to (50, 25); the strip order is lower left, lower right, upper left, upper right,
// with y pointing up.
void coreDrawTestQuad(float width, float height)
{
    const float x = width * 0.5f, y = height * 0.5f;
    const float vertices[] = {-x, -y, 0.0f, 0.0f, 0.0f, x, -y, 0.0f, 1.0f, 0.0f, -x, y, 0.0f, 0.0f, 1.0f, x, y, 0.0f, 1.0f, 1.0f};

    coreVertexBuffer buffer;
    buffer.Create(4u, 5u * sizeof(float), vertices, CORE_BUFFER_STATIC);
    buffer.AddAttribute(0u, 3u, GL_FLOAT, 0u);
    buffer.AddAttribute(1u, 2u, GL_FLOAT, 3u * sizeof(float));
    buffer.Activate(0u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The buffer ends with this function, so no later draw call may still find these arrays
    // enabled.
    glDisableVertexAttribArray(0u);
    glDisableVertexAttribArray(1u);
}

std::array<std::uint8_t, 4> coreReadPixel(int x, int y)
{
    std::array<std::uint8_t, 4> pixel = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// Width, height and channels have to match level 0 and the format, because GL writes the whole
// level into the vector. The previous binding is put back at the end.
std::vector<std::uint8_t> coreReadTexture(std::uint32_t texture, std::uint32_t format, int width, int height, int channels)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * channels));
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    // With GL's default of 4, rows would be padded: three RGB pixels take 9 bytes but would
    // advance by 12. The default is set again below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return pixels;
}

std::vector<std::uint8_t> coreReadBuffer(std::uint32_t buffer, std::uint32_t target, std::uint32_t size)
{
    std::vector<std::uint8_t> data(size);
    GLint previous = 0;
    // Only these two targets are told apart: any other would get the array buffer's binding put
    // back.
    glGetIntegerv(target == GL_UNIFORM_BUFFER ? GL_UNIFORM_BUFFER_BINDING : GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(target, buffer);
    glGetBufferSubData(target, 0, size, data.data());
    glBindBuffer(target, static_cast<GLuint>(previous));
    return data;
}

std::vector<std::uint8_t> coreTestPng::Encode() const
{
    static const std::uint8_t signature[] = {0x89u, 'P', 'N', 'G', '\r', '\n', 0x1Au, '\n'};
    std::vector<std::uint8_t> out(std::begin(signature), std::end(signature));

    std::vector<std::uint8_t> header;
    PutBig(header, static_cast<std::uint32_t>(width));
    PutBig(header, static_cast<std::uint32_t>(height));
    // The three zeros are PNG's compression, filter and interlace methods: deflate, a filter byte
    // per row, no interlacing.
    header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colourType), 0u, 0u, 0u});
    PutChunk(out, "IHDR", header);
    if (!palette.empty()) PutChunk(out, "PLTE", palette);
    if (!transparency.empty()) PutChunk(out, "tRNS", transparency);

    // Each scan line gets filter type 0 in front.
    const std::size_t rowBytes = height ? rows.size() / static_cast<std::size_t>(height) : 0u;
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y)
    {
        raw.push_back(0u);
        raw.insert(raw.end(), rows.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y)), rows.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(y + 1)));
    }

    // zlib stream of stored blocks with its Adler-32 sum.
    std::vector<std::uint8_t> zlib = {0x78u, 0x01u};
    std::size_t position = 0u;
    // Runs at least once, so an image without rows still gets one final block, of length 0.
    do
    {
        // A stored block's length has 16 bits: 70000 bytes become a block of 65535 and a last one
        // of 4465.
        const std::size_t length = std::min<std::size_t>(raw.size() - position, 65535u);
        const bool last = position + length == raw.size();
        zlib.push_back(last ? 1u : 0u);
        zlib.insert(zlib.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(position), raw.begin() + static_cast<std::ptrdiff_t>(position + length));
        position += length;
    } while (position < raw.size());
    // The sum covers the unpacked bytes. For the bytes 1, 2 a goes 1, 2, 4 and b goes 0, 2, 6,
    // which gives 0x00060004.
    std::uint32_t a = 1u, b = 0u;
    for (const std::uint8_t byte : raw)
    {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    PutBig(zlib, (b << 16) | a);
    PutChunk(out, "IDAT", zlib);
    PutChunk(out, "IEND", {});
    return out;
}

// Matches do not overlap, so "aa" occurs once in "aaa". The needle must not be empty, or the
// search would stay in place.
std::size_t coreCount(const std::string& text, const std::string& needle)
{
    std::size_t count = 0u;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
    return count;
}
