// Tests of the game's resource registration on a real GL context: the 21 programs compile and
// link from the game folder's shaders (with its global code), the shaders carry their define
// lines byte for byte, and a second registration after the engine's reset changes nothing.
// This program defines the application object's hooks, since the reset runs its set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreApp.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreTexture.h"
#include "engine/graphics/coreVertexBuffer.h"
#include "engine/interface/coreDefaultProgram.h"
#include "engine/objects/coreObject2D.h"
#include "engine/objects/coreObject3D.h"
#include "engine/objects/coreObjectManager.h"
#include "engine/objects/coreParticleSystem.h"
#include "game/InitResources.h"
#include "tests/support/coreRenderTestSupport.h"

void CoreApp::Setup()
{
    InitResources();
}

void CoreApp::Init()
{
}

void CoreApp::Exit()
{
}

void CoreApp::Move()
{
}

void CoreApp::Render()
{
}

namespace
{
// The engine reads the shaders and their global code by relative path, as the game does from
// its folder.
class cGameFolder final
{
public:
    cGameFolder()
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(VELLUNOR_GAME_DIR);
    }
    ~cGameFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

coreTestEngine::Options EngineOptions(bool resourceThread)
{
    coreTestEngine::Options options;
    options.system = true;
    options.graphics = true;
    options.resourceManager = true;
    options.config = std::string("[Graphics]\nAntiAliasing = 0\nQuality = 2\nResourceContext = ") + (resourceThread ? "true" : "false") + "\n";
    return options;
}

// Loads through frames: on the resource thread when there is one, else on this thread.
bool LoadThroughFrames(const coreResourcePtrBase& pointer)
{
    return coreRunUntil([&]()
                        { return pointer.IsUsable(); },
                        []()
                        {
                            if (Core::ResourceManager->RunsOnMainThread())
                                Core::ResourceManager->UpdateResources();
                            else
                                Core::System->UpdateTime();
                        },
                        60.0f);
}

coreResourcePtr<coreProgram> ProgramOf(const char* name)
{
    return coreResourcePtr<coreProgram>(Core::ResourceManager->Load<coreProgram>(name, true, nullptr));
}

coreShader* ShaderOf(const char* name)
{
    return static_cast<coreShader*>(Core::ResourceManager->Load<coreShader>(name, false, nullptr)->resource.get());
}

std::vector<GLuint> AttachedShaders(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    std::vector<GLuint> shaders(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) glGetAttachedShaders(program, count, nullptr, shaders.data());
    return shaders;
}

std::string SourceOf(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    std::string source(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderSource(shader, static_cast<GLsizei>(source.size()), nullptr, source.data());
    source.resize(source.find('\0'));
    return source;
}

// Loads every program of the registration; each links with exactly its two shaders, named in
// attach order. The pointers keep them loaded (a program without references is unloaded).
std::vector<coreResourcePtr<coreProgram>> LoadEveryProgram(const coreTestEngine& engine)
{
    std::vector<coreResourcePtr<coreProgram>> programs;
    for (const cProgramEntry& entry : RESOURCE_PROGRAMS) programs.push_back(ProgramOf(entry.name));
    for (std::size_t i = 0u; i < programs.size(); ++i)
    {
        const cProgramEntry& entry = RESOURCE_PROGRAMS[i];
        const coreResourcePtr<coreProgram>& program = programs[i];
        SCOPED_TRACE(entry.name);
        if (!LoadThroughFrames(program) || program.GetStatus() != CORE_OK)
        {
            ADD_FAILURE() << "not linked: " << engine.GetLog().Lines();
            continue;
        }
        EXPECT_EQ(program->GetName(), std::string(entry.vertexShader) + ":" + entry.fragmentShader);
        EXPECT_EQ(AttachedShaders(program->GetProgram()).size(), 2u);
        GLint linked = GL_FALSE;
        glGetProgramiv(program->GetProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    const std::string lines = engine.GetLog().Lines();
    EXPECT_EQ(lines.find("could not be compiled"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("could not be linked"), std::string::npos) << lines;
    return programs;
}
}

// The GL 2.1 copies must really run without uniform buffers, or they test the other path twice.
TEST(InitResources, RunsOnTheExpectedGlPath)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    ASSERT_TRUE(LoadThroughFrames(ProgramOf("2d_color_program")));

    const bool old = std::getenv("MESA_GL_VERSION_OVERRIDE") != nullptr;
    EXPECT_EQ(GLEW_ARB_uniform_buffer_object != GL_FALSE, !old);
    if (old)
    {
        EXPECT_EQ(coreShader::GetVersionLine(), "#version 110 \n");
    }
}

// All names are new handles: 13 models, 43 textures, 36 shaders, 9 sounds, a font and 21
// programs. A program that named a shader nobody registered would add a handle here.
TEST(InitResources, RegistersOneHandlePerName)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    const std::size_t before = Core::ResourceManager->GetNumHandles();
    InitResources();
    EXPECT_EQ(Core::ResourceManager->GetNumHandles(), before + 132u);

    // Shaders wait for their programs; nothing else is loaded before it is referenced.
    EXPECT_EQ(Core::ResourceManager->Load<coreShader>("rock.vert", false, nullptr)->automatic, false);
    EXPECT_EQ(Core::ResourceManager->Load<coreProgram>("rock_program", true, nullptr)->automatic, true);
    EXPECT_EQ(Core::ResourceManager->Load<coreProgram>("rock_program", true, nullptr)->file, nullptr);
}

TEST(InitResources, EveryProgramCompilesAndLinks)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    const std::vector<coreResourcePtr<coreProgram>> programs = LoadEveryProgram(engine);

    // The floor's own vertex layout took its locations.
    const GLuint floor = ProgramOf("floor_program")->GetProgram();
    EXPECT_EQ(glGetAttribLocation(floor, "a_v2Position"), 0);
    EXPECT_EQ(glGetAttribLocation(floor, "a_v4Color"), 2);
    EXPECT_EQ(glGetAttribLocation(floor, "a_v1Height"), 3);
}

// The engine's own programs (widgets, labels) compile with the game's global code too.
TEST(InitResources, TheEngineProgramsLinkWithTheGlobalCode)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    coreDefineDefaultProgram("default_2d_program", "default_2d.vert", "default_2d.frag");
    coreDefineDefaultProgram("default_label_program", "default_label.vert", "default_label.frag");
    for (const char* name : {"default_2d_program", "default_label_program"})
    {
        SCOPED_TRACE(name);
        coreResourcePtr<coreProgram> program = ProgramOf(name);
        ASSERT_TRUE(LoadThroughFrames(program)) << engine.GetLog().Lines();
        EXPECT_EQ(program.GetStatus(), CORE_OK) << engine.GetLog().Lines();
    }
    EXPECT_NE(coreShader::GetGlobalCode().find("CORE_GLOBAL_SHADER_CODE"), std::string::npos);
}

// Each shader's source is the version line, its stage, the quality line, exactly its define
// lines and then the global code.
TEST(InitResources, ShadersCarryTheirDefineLinesByteForByte)
{
    const char* const NO_ROTATION = "#define _CORE_OPTION_NO_ROTATION_ (1) \n";
    const char* const INSTANCING = "#define _CORE_OPTION_INSTANCING_  (1) \n";
    const std::string BOTH = std::string(INSTANCING) + NO_ROTATION;
    const struct
    {
        const char* name;
        std::string defines;
    } cases[] = {
        {"floor.vert", NO_ROTATION},
        {"floor_plate.vert", NO_ROTATION},
        {"default_particle.vert", BOTH},
        {"default_particle.frag", INSTANCING},
        {"shadow.vert", NO_ROTATION},
        {"trap.vert", NO_ROTATION},
        {"wave.vert", ""},
        {"floor.frag", ""},
        {"simple_2d.vert", ""},
        {"rock.vert", ""},
    };

    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    const std::vector<coreResourcePtr<coreProgram>> programs = LoadEveryProgram(engine);

    const std::string quality = "#define _CORE_QUALITY_ (2) \n";
    for (const auto& [name, defines] : cases)
    {
        SCOPED_TRACE(name);
        const std::string source = SourceOf(ShaderOf(name)->GetShader());
        const std::size_t start = coreShader::GetVersionLine().size() + 43u;
        ASSERT_EQ(source.compare(start, quality.size(), quality), 0) << source.substr(0, 200);
        EXPECT_EQ(source.substr(start + quality.size(), defines.size() + 1u), defines + "#");
        EXPECT_EQ(source.compare(start + quality.size() + defines.size(), coreShader::GetGlobalCode().size(), coreShader::GetGlobalCode()), 0);
    }
}

// "shadow.vert" and "wave.vert" are two shaders compiled from the one file, the first with the
// no-rotation line; "simple_2d.vert" and "glass.vert" are compiled once for all their programs.
TEST(InitResources, SharedFilesAndSharedShaders)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    const std::vector<coreResourcePtr<coreProgram>> programs = LoadEveryProgram(engine);

    coreShader* shadow = ShaderOf("shadow.vert");
    coreShader* wave = ShaderOf("wave.vert");
    ASSERT_NE(shadow, wave);
    EXPECT_EQ(shadow->GetName(), "data/shaders/decal.vert");
    EXPECT_EQ(wave->GetName(), "data/shaders/decal.vert");
    ASSERT_NE(shadow->GetShader(), 0u);
    ASSERT_NE(wave->GetShader(), 0u);
    EXPECT_NE(shadow->GetShader(), wave->GetShader());

    std::string withLine = SourceOf(shadow->GetShader());
    const std::string line = "#define _CORE_OPTION_NO_ROTATION_ (1) \n";
    const std::size_t at = withLine.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(withLine.erase(at, line.size()), SourceOf(wave->GetShader()));

    for (const char* vertex : {"simple_2d.vert", "glass.vert"})
    {
        SCOPED_TRACE(vertex);
        int users = 0;
        for (const cProgramEntry& entry : RESOURCE_PROGRAMS)
        {
            if (std::string(entry.vertexShader) != vertex) continue;
            const std::vector<GLuint> attached = AttachedShaders(ProgramOf(entry.name)->GetProgram());
            EXPECT_NE(std::find(attached.begin(), attached.end(), ShaderOf(vertex)->GetShader()), attached.end()) << entry.name;
            ++users;
        }
        EXPECT_EQ(users, std::string(vertex) == "simple_2d.vert" ? 5 : 2);
    }
}

// The floor program with the floor's own vertex layout, seen from the game's camera: a floor
// tile shows its colour times its brightness, a hole tile next to it is black, and the beat
// pulse (the colour's alpha above 1) brightens the floor.
TEST(InitResources, TheFloorProgramDrawsTilesHolesAndThePulse)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    coreResourcePtr<coreProgram> program = ProgramOf("floor_program");
    ASSERT_TRUE(LoadThroughFrames(program)) << engine.GetLog().Lines();

    // Plain white and a flat normal in place of the floor's textures.
    const std::uint8_t white[4] = {255u, 255u, 255u, 255u};
    const std::uint8_t flat[4] = {128u, 128u, 255u, 255u};
    for (const auto& [name, pixel] : {std::pair{"test_white", white}, std::pair{"test_flat", flat}})
    {
        coreTexture* texture = static_cast<coreTexture*>(Core::ResourceManager->Load<coreTexture>(name, false, nullptr)->resource.get());
        texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
        texture->Modify(0u, 0u, 1u, 1u, 4u, pixel);
    }

    // Two tiles across the middle of the view: floor on the left, a hole on the right. Vertex:
    // x, y, u, v (floats), colour and brightness (bytes); the heights in a buffer of their own.
    struct Vertex
    {
        float x, y, u, v;
        std::uint8_t color[4];
    };
    const std::uint8_t orange[4] = {255u, 128u, 0u, 212u};
    std::vector<Vertex> vertices;
    std::vector<float> heights;
    for (int tile = 0; tile < 2; ++tile)
        for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
        {
            vertices.push_back({21.84f * static_cast<float>(tile - 1 + cx), 48.0f * static_cast<float>(cy), static_cast<float>(cx), -static_cast<float>(cy), {orange[0], orange[1], orange[2], orange[3]}});
            heights.push_back(tile ? 100.0f : 0.0f);
        }
    const std::uint16_t indices[] = {0u, 1u, 2u, 1u, 3u, 2u, 4u, 5u, 6u, 5u, 7u, 6u};
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>("test_floor", false, nullptr));
    coreVertexBuffer* buffer = model->CreateVertexBuffer(8u, 20u, vertices.data(), CORE_BUFFER_STATIC);
    buffer->AddAttribute(0u, 2u, GL_FLOAT, 0u);
    buffer->AddAttribute(1u, 2u, GL_FLOAT, 8u);
    buffer->AddAttribute(2u, 4u, GL_UNSIGNED_BYTE, 16u);
    model->CreateVertexBuffer(8u, 4u, heights.data(), CORE_BUFFER_STATIC)->AddAttribute(3u, 1u, GL_FLOAT, 0u);
    model->CreateIndexBuffer(12u, 2u, indices, CORE_BUFFER_STATIC);

    coreObject3D floor;
    floor.DefineModel("test_floor");
    floor.SetTexture(0u, "test_white");
    floor.SetTexture(1u, "test_flat");
    floor.SetProgram("floor_program");
    floor.SetPosition(coreVector3(0.0f, 0.0f, -20.0f));
    Core::Graphics->SetCamera(coreVector3(0.0f, -70.0f, 51.0f), coreVector3(0.0f, 70.0f, -51.0f).Normalized(), coreVector3(0.0f, 0.0f, 1.0f));

    const auto draw = [&](float pulse)
    {
        coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
        glDisable(GL_BLEND);
        floor.SetColor4(coreVector4(1.0f, 1.0f, 1.0f, pulse));
        floor.Move();
        floor.Render();
        glEnable(GL_BLEND);
    };

    draw(1.0f);
    const coreTestPixel tile = coreReadCenterPixel(-60.0f, 0.0f);
    const coreTestPixel hole = coreReadCenterPixel(60.0f, 0.0f);
    EXPECT_NEAR(tile.r, 212, 25) << engine.GetLog().Lines();
    EXPECT_NEAR(tile.g, 106, 20);
    EXPECT_LT(tile.b, 12);
    EXPECT_EQ(hole, (coreTestPixel{0, 0, 0, hole.a}));

    draw(1.3f);
    const coreTestPixel flash = coreReadCenterPixel(-60.0f, 0.0f);
    EXPECT_GT(flash.g, tile.g + 30);
    EXPECT_GE(flash.r, tile.r);
}

// The rock program reads the engine's first light on both paths (uniform block or plain
// uniforms): a ball lit from above is bright on top, dark below, with the violet rim at its
// outline.
TEST(InitResources, TheRockProgramIsLitByTheFirstLight)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(false));
    InitResources();
    coreResourcePtr<coreProgram> program = ProgramOf("rock_program");
    coreResourcePtr<coreModel> model(Core::ResourceManager->Load<coreModel>("test_sphere", true, (std::string(VELLUNOR_TEST_DATA_DIR) + "/models/sphere.md5mesh").c_str()));
    ASSERT_TRUE(LoadThroughFrames(program)) << engine.GetLog().Lines();
    ASSERT_TRUE(LoadThroughFrames(model)) << engine.GetLog().Lines();

    const std::uint8_t white[4] = {255u, 255u, 255u, 255u};
    coreTexture* texture = static_cast<coreTexture*>(Core::ResourceManager->Load<coreTexture>("test_white", false, nullptr)->resource.get());
    texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    texture->Modify(0u, 0u, 1u, 1u, 4u, white);

    // The camera at the origin looks along -z with y up; the light shines straight down (-y).
    coreObject3D ball;
    ball.DefineModel("test_sphere");
    ball.SetTexture(0u, "test_white");
    ball.SetProgram("rock_program");
    ball.SetPosition(coreVector3(0.0f, 0.0f, -4.0f));
    ball.SetSize(coreVector3(1.0f, 1.0f, 1.0f));
    Core::Graphics->SetLight(0u, coreVector4(0.0f, 0.0f, 0.0f, 0.0f), coreVector4(0.0f, -1.0f, 0.0f, 1.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    ball.Move();
    ball.Render();
    const float radius = 0.25f * 2.4142136f * 0.5f * Core::System->GetResolution().y;
    const coreTestPixel top = coreReadCenterPixel(0.0f, 0.5f * radius);
    const coreTestPixel bottom = coreReadCenterPixel(0.0f, -0.5f * radius);
    const coreTestPixel outline = coreReadCenterPixel(-0.95f * radius, 0.0f);
    EXPECT_GT(top.r, bottom.r + 60) << engine.GetLog().Lines();
    EXPECT_GT(bottom.r, 40);
    EXPECT_GT(outline.b, outline.g + 40);
    EXPECT_EQ(coreReadCenterPixel(0.0f, 1.2f * radius), (coreTestPixel{0, 0, 0, 255}));
}

// The particle program draws a camera-facing sprite of the particle's scale and colour, from
// per-instance attributes where the engine draws instanced and from uniforms where it cannot.
TEST(InitResources, TheParticleProgramDrawsSpritesOnBothPaths)
{
    const cGameFolder folder;
    coreTestEngine::Options options = EngineOptions(false);
    options.objectManager = true;
    const coreTestEngine engine(options);
    InitResources();

    const std::uint8_t white[4] = {255u, 255u, 255u, 255u};
    coreTexture* texture = static_cast<coreTexture*>(Core::ResourceManager->Load<coreTexture>("test_white", false, nullptr)->resource.get());
    texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    texture->Modify(0u, 0u, 1u, 1u, 4u, white);

    coreParticleSystem particles(4u);
    particles.SetTexture(0u, "test_white");
    particles.SetProgram("particle_program");
    ASSERT_TRUE(LoadThroughFrames(particles.GetProgram())) << engine.GetLog().Lines();

    // Two sprites in front of the camera (at the origin, looking along -z): red on the left,
    // a larger green one on the right.
    const struct
    {
        float x, scale;
        coreVector4 color;
    } sprites[] = {{-1.0f, 0.5f, coreVector4(1.0f, 0.0f, 0.0f, 1.0f)}, {1.0f, 1.0f, coreVector4(0.0f, 1.0f, 0.0f, 1.0f)}};
    for (const auto& sprite : sprites)
    {
        coreParticle* particle = particles.CreateParticle(nullptr);
        particle->state.position = coreVector3(sprite.x, 0.0f, -5.0f);
        particle->state.scale = sprite.scale;
        particle->state.color = sprite.color;
        particle->change = coreParticle::State();
        particle->change.color = coreVector4(0.0f, 0.0f, 0.0f, 0.0f);
    }

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    particles.Render();
    // One world unit at distance 5 is this many pixels.
    const float unit = 2.4142136f / 5.0f * 0.5f * Core::System->GetResolution().y;
    EXPECT_EQ(coreReadCenterPixel(-unit, 0.0f), (coreTestPixel{255, 0, 0, 255})) << engine.GetLog().Lines();
    EXPECT_EQ(coreReadCenterPixel(unit, 0.0f), (coreTestPixel{0, 255, 0, 255}));
    EXPECT_EQ(coreReadCenterPixel(unit, 0.4f * unit), (coreTestPixel{0, 255, 0, 255}));
    EXPECT_EQ(coreReadCenterPixel(-unit, 0.4f * unit), (coreTestPixel{0, 0, 0, 255}));
    EXPECT_EQ(coreReadCenterPixel(0.0f, 0.0f), (coreTestPixel{0, 0, 0, 255}));
}

// The menu's boxes: "2d_border_program" draws a near-white edge as wide as the texture size
// says (the fraction of the box) and the object's colour inside, slightly see-through.
TEST(InitResources, TheBorderProgramDrawsAnEdgeOfTheGivenWidth)
{
    const cGameFolder folder;
    coreTestEngine::Options options = EngineOptions(false);
    options.objectManager = true;
    const coreTestEngine engine(options);
    InitResources();
    coreResourcePtr<coreProgram> program = ProgramOf("2d_border_program");
    ASSERT_TRUE(LoadThroughFrames(program)) << engine.GetLog().Lines();

    const std::uint8_t black[4] = {0u, 0u, 0u, 255u};
    coreTexture* texture = static_cast<coreTexture*>(Core::ResourceManager->Load<coreTexture>("test_black", false, nullptr)->resource.get());
    texture->Create(1u, 1u, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_REPEAT, false);
    texture->Modify(0u, 0u, 1u, 1u, 4u, black);

    // Half the shorter side wide, with an edge of a twentieth of the box (10 % of its half).
    coreObject2D box;
    box.SetProgram("2d_border_program");
    box.SetTexture(0u, "test_black");
    box.SetSize(coreVector2(0.5f, 0.5f));
    box.SetTexSize(coreVector2(0.05f, 0.05f));
    box.SetColor4(coreVector4(0.2f, 0.4f, 0.6f, 1.0f));
    box.Move();

    coreClearWindow(coreVector4(0.0f, 0.0f, 0.0f, 1.0f));
    box.Render();
    const float half = 0.25f * Core::System->GetResolution().Min();
    const coreTestPixel inside = coreReadCenterPixel(0.0f, 0.0f);
    EXPECT_NEAR(inside.r, 45, 4);
    EXPECT_NEAR(inside.g, 90, 4);
    EXPECT_NEAR(inside.b, 135, 4);
    for (const auto& [x, y] : {std::pair{half - 3.0f, 0.0f}, std::pair{0.0f, 3.0f - half}, std::pair{3.0f - half, 0.5f * half}})
    {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        const coreTestPixel edge = coreReadCenterPixel(x, y);
        EXPECT_GT(edge.r, 230);
        EXPECT_GT(edge.b, 230);
    }
    // Past the edge and its faint glow the inside shows; beside the box nothing is drawn.
    EXPECT_LT(coreReadCenterPixel(0.6f * half, 0.0f).r, 60);
    EXPECT_EQ(coreReadCenterPixel(half + 4.0f, 0.0f), (coreTestPixel{0, 0, 0, 255}));
}

// After the engine's reset the set-up registers again: the handles stay the same, and every
// program links again with its two shaders, none attached twice.
class InitResourcesReset : public ::testing::TestWithParam<bool>
{
};

TEST_P(InitResourcesReset, ASecondRegistrationChangesNothing)
{
    const cGameFolder folder;
    const coreTestEngine engine(EngineOptions(GetParam()));
    Core::Application = new CoreApp();
    Core::Application->Setup();
    const std::vector<coreResourcePtr<coreProgram>> programs = LoadEveryProgram(engine);
    const std::size_t handles = Core::ResourceManager->GetNumHandles();
    const coreResourceHandle* floor = Core::ResourceManager->Load<coreProgram>("floor_program", true, nullptr);

    Core::Reset();

    EXPECT_EQ(Core::ResourceManager->GetNumHandles(), handles);
    EXPECT_EQ(Core::ResourceManager->Load<coreProgram>("floor_program", true, nullptr), floor);
    const std::vector<coreResourcePtr<coreProgram>> again = LoadEveryProgram(engine);
    EXPECT_EQ(glGetAttribLocation(ProgramOf("floor_program")->GetProgram(), "a_v1Height"), 3);

    delete Core::Application;
    Core::Application = nullptr;
}

INSTANTIATE_TEST_SUITE_P(LoadThread, InitResourcesReset, ::testing::Values(false, true), [](const auto& info)
                         { return info.param ? "ResourceThread" : "MainThread"; });
