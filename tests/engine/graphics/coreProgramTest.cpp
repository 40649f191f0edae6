// Tests of shader programs: linking behind a fence, failures and their logs, drawing, the
// current-program and uniform caches, plain uniforms without uniform buffers, and attributes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreTexture.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
void WriteProgramShaders()
{
    // Every view and light uniform in use, so each one has a location without uniform buffers.
    coreWriteText("data/shaders/view.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
void main()
{
    mat4 m4Sum  = u_m4ViewProj + u_m4Camera + u_m4Perspective + u_m4Ortho;
    gl_Position = m4Sum * vec4(a_v3RawPosition, 1.0) + u_v4Resolution + u_aLight[3].v4Position + u_aLight[3].v4Direction + u_aLight[3].v4Value;
}
)");
    coreWriteText("data/shaders/objects.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
uniform mat3 u_m3ScreenView;
uniform mat4 u_m4Extra;
uniform vec3 u_v3Position;
void main()
{
    gl_Position = u_m4Extra * vec4(u_m3ScreenView * a_v3RawPosition + u_v3Position, 1.0);
}
)");
    coreWriteText("data/shaders/particle.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
VS_INPUT vec3 a_v3DivData;
VS_INPUT vec4 a_v4DivColor;
void main()
{
    gl_Position = vec4(a_v3RawPosition + a_v3DivData, 1.0) * a_v4DivColor;
}
)");
    coreWriteText("data/shaders/batch.vert", R"(
VS_INPUT vec3 a_v3RawPosition;
VS_INPUT vec3 a_v3DivPosition;
VS_INPUT vec3 a_v3DivSize;
VS_INPUT vec4 a_v4DivRotation;
void main()
{
    gl_Position = vec4(a_v3RawPosition * a_v3DivSize + a_v3DivPosition, 1.0) + a_v4DivRotation;
}
)");
    coreWriteText("data/shaders/floor.vert", R"(
VS_INPUT vec2 a_v2Position;
VS_INPUT vec4 a_v4Color;
VS_INPUT float a_v1Height;
VS_INPUT float a_v1Unbound;
void main()
{
    gl_Position = vec4(a_v2Position, a_v1Height, 1.0) * a_v4Color * a_v1Unbound;
}
)");
}

// An 8 x 8 texture of four single-coloured 4 x 4 quadrants; texture row 0 is the image's top.
constexpr std::uint8_t QUADRANTS[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
std::vector<std::uint8_t> QuadrantPng()
{
    coreTestPng png;
    png.width = png.height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const std::uint8_t* colour = QUADRANTS[(y / 4) * 2 + x / 4];
            png.rows.insert(png.rows.end(), colour, colour + 4);
        }
    return png.Encode();
}

GLint CurrentProgram()
{
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return program;
}

std::size_t LogLine(const std::string& log, const std::string& text)
{
    return log.find(text);
}
}

// The textured quad, drawn with a program through the uniform blocks or the plain uniforms,
// shows the texture's quadrants tinted by a uniform.
TEST(coreProgram, DrawsATexturedQuad)
{
    coreGLTestEngine engine;
    auto texture = coreLoadTestTexture(engine, "quadrants.png", QuadrantPng());
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_EQ(texture.GetStatus(), CORE_OK);
    ASSERT_EQ(program.GetStatus(), CORE_OK);

    for (const coreVector4& tint : {coreVector4(1.0f, 1.0f, 1.0f, 1.0f), coreVector4(1.0f, 0.5f, 1.0f, 1.0f)})
    {
        ASSERT_TRUE(program->Enable());
        program->SendUniform("u_v4Color", tint);
        coreTexture::Enable(0u, texture.Get());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        coreDrawTestQuad(200.0f, 200.0f);

        // Texture coordinate (0, 0) sits at the quad's bottom left and shows texture row 0.
        const int centreX = static_cast<int>(Core::Graphics->GetResolution().x) / 2, centreY = static_cast<int>(Core::Graphics->GetResolution().y) / 2;
        const struct { int x, y, quadrant; } probes[] = {{-50, -50, 0}, {50, -50, 1}, {-50, 50, 2}, {50, 50, 3}};
        for (const auto& probe : probes)
        {
            SCOPED_TRACE(testing::Message() << "quadrant " << probe.quadrant << ", green tint " << tint.y);
            const auto pixel = coreReadPixel(centreX + probe.x, centreY + probe.y);
            EXPECT_NEAR(pixel[0], QUADRANTS[probe.quadrant][0] * tint.x, 1.0);
            EXPECT_NEAR(pixel[1], QUADRANTS[probe.quadrant][1] * tint.y, 1.0);
            EXPECT_NEAR(pixel[2], QUADRANTS[probe.quadrant][2] * tint.z, 1.0);
        }
        // Outside the quad the window stays clear.
        EXPECT_EQ(coreReadPixel(centreX + 150, centreY)[0], 0);
        engine.Frame();
    }
}

TEST(coreProgram, UnfinishedDefinitionStaysPending)
{
    coreGLTestEngine engine;
    Core::ResourceManager->Load<coreShader>("quad.vert", false, "data/shaders/quad.vert");
    coreResourcePtr<coreProgram> program(Core::ResourceManager->Load<coreProgram>("unfinished", true, nullptr));
    program->AttachShader("quad.vert");
    for (int i = 0; i < 5; ++i) engine.Frame();
    EXPECT_EQ(program.GetStatus(), CORE_PENDING);
    EXPECT_EQ(program->GetStatus(), CORE_PROGRAM_DEFINING);
    EXPECT_EQ(program->GetProgram(), 0u);

    program->Finish();
    program->Finish();
    EXPECT_EQ(program->GetStatus(), CORE_PROGRAM_DEFINED);
    EXPECT_TRUE(engine.FramesUntil([&] { return program.IsUsable(); }));
}

// With fences the first link returns CORE_PENDING and a call after the fence CORE_OK; without
// them the first link is usable at once. A usable program is not linked again.
TEST(coreProgram, LinkFinishesBehindItsFence)
{
    coreGLTestEngine engine;
    Core::ResourceManager->Load<coreShader>("quad.vert", false, "data/shaders/quad.vert");
    Core::ResourceManager->Load<coreShader>("quad.frag", false, "data/shaders/quad.frag");
    const bool hasSync = GLEW_ARB_sync;
    for (const bool fences : {true, false})
    {
        if (fences && !hasSync) continue;
        SCOPED_TRACE(fences ? "with fences" : "without fences");
        const coreGLFlag flag(CORE_GL_FLAG(ARB_sync), fences);

        coreProgram program;
        program.AttachShader("quad.vert");
        program.AttachShader("quad.frag");
        program.Finish();
        if (fences)
        {
            coreGLSpy<&__glewClientWaitSync> wait;
            wait.SetHook([](GLsync, GLbitfield, GLuint64) { return static_cast<GLenum>(GL_TIMEOUT_EXPIRED); });
            EXPECT_EQ(program.Load(nullptr), CORE_PENDING);
            EXPECT_EQ(program.Load(nullptr), CORE_PENDING);
            EXPECT_EQ(program.GetStatus(), CORE_PROGRAM_DEFINED);
            EXPECT_FALSE(program.Enable());
        }
        else
        {
            EXPECT_EQ(program.Load(nullptr), CORE_OK);
        }
        glFinish();
        EXPECT_EQ(program.Load(nullptr), fences ? CORE_OK : CORE_BAD_STATE);
        EXPECT_EQ(program.GetStatus(), CORE_PROGRAM_USABLE);
        EXPECT_EQ(program.Load(nullptr), CORE_BAD_STATE);

        EXPECT_EQ(program.GetName(), "quad.vert:quad.frag");
        const coreResourcePtr<coreShader> vertex(Core::ResourceManager->Load<coreShader>("quad.vert", false, nullptr));
        const coreResourcePtr<coreShader> fragment(Core::ResourceManager->Load<coreShader>("quad.frag", false, nullptr));
        EXPECT_EQ(program.GetSize(), vertex->GetSize() + fragment->GetSize());
        EXPECT_NE(LogLine(engine.Log(), coreUtility::Print("Program <span class=\"data\">&#40;quad.vert:quad.frag:%u&#41;</span> loaded", program.GetProgram())), std::string::npos);
        EXPECT_TRUE(program.Enable());
        coreProgram::Disable(true);
    }
}

// A link failure warns with the program's name and lists every shader with its file, then the
// driver's log; the program stays defined and is not linked again.
TEST(coreProgram, LinkFailureLogsEveryShader)
{
    for (const char* fragment : {"unresolved.frag", "broken.frag"})
    {
        SCOPED_TRACE(fragment);
        coreGLTestEngine engine;
        auto program = coreLoadTestProgram(engine, "failing", {"quad.vert", fragment});
        EXPECT_EQ(program.GetStatus(), CORE_BAD_DATA);
        EXPECT_EQ(program->GetStatus(), CORE_PROGRAM_DEFINED);
        EXPECT_NE(program->GetProgram(), 0u);
        EXPECT_TRUE(program.IsUsable());   // failed, so settled
        EXPECT_FALSE(program->Enable());
        EXPECT_EQ(program->Load(nullptr), CORE_BAD_STATE);

        const std::string log = engine.Log();
        const std::string name = std::string("quad.vert:") + fragment;
        const std::size_t warning = log.find("<span class=\"warning\">Program <span class=\"data\">&#40;" + name + "&#41;</span> could not be linked or validated</span>");
        ASSERT_NE(warning, std::string::npos);
        const std::size_t list = log.find("<span class=\"list\">Program Error Log</span><ul>", warning);
        ASSERT_NE(list, std::string::npos);
        const std::size_t end = log.find("</ul>", list);
        const std::string items = log.substr(list, end - list);
        EXPECT_NE(items.find("<li>quad.vert <span class=\"data\">&#40;data/shaders/quad.vert&#41;</span></li>"), std::string::npos);
        EXPECT_NE(items.find(std::string("<li>") + fragment + " <span class=\"data\">&#40;data/shaders/" + fragment + "&#41;</span></li>"), std::string::npos);
        EXPECT_EQ(coreCount(items, "<li>"), 3u);
    }
}

// A shader without file or without data ends with its failure code and no GL shader; the program
// links without that stage.
TEST(coreProgram, UnreadableShaderIsLeftOutOfTheLink)
{
    coreGLTestEngine engine;
    // Registered with a file that does not exist, and never registered at all (a handle without file).
    auto missing = coreLoadTestProgram(engine, "without_data", {"quad.vert", "missing.frag"});
    coreResourcePtr<coreProgram> unregistered(Core::ResourceManager->Load<coreProgram>("without_file", true, nullptr));
    unregistered->AttachShader("quad.vert");
    unregistered->AttachShader("nobody_registered.frag");
    unregistered->Finish();
    ASSERT_TRUE(engine.FramesUntil([&] { return unregistered.IsUsable(); }));

    for (const auto& [program, shaderName, status] : {std::tuple{&missing, "missing.frag", CORE_FAILED_FILE}, {&unregistered, "nobody_registered.frag", CORE_BAD_ARGUMENT}})
    {
        SCOPED_TRACE(shaderName);
        const coreResourcePtr<coreShader> shader(Core::ResourceManager->Load<coreShader>(shaderName, true, nullptr));
        EXPECT_EQ(shader.GetStatus(), status);
        EXPECT_EQ(shader->GetShader(), 0u);
        EXPECT_EQ(program->GetStatus(), CORE_OK);
        EXPECT_TRUE((*program)->Enable());
    }
}

TEST(coreProgram, EnablingTheCurrentProgramIssuesNoGLCall)
{
    coreGLTestEngine engine;
    auto first = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    auto second = coreLoadTestProgram(engine, "blocks", {"quad.vert", "blocks.frag"});
    coreGLSpy<&__glewUseProgram> use;

    EXPECT_TRUE(first->Enable());
    EXPECT_TRUE(first->Enable());
    EXPECT_EQ(use.GetCount(), 1);
    EXPECT_EQ(coreProgram::GetCurrent(), first.Get());
    EXPECT_TRUE(second->Enable());
    EXPECT_EQ(use.GetCount(), 2);
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(second->GetProgram()));

    coreProgram::Disable(false);
    EXPECT_EQ(coreProgram::GetCurrent(), nullptr);
    EXPECT_EQ(use.GetCount(), 2);
    coreProgram::Disable(true);
    EXPECT_EQ(use.GetCount(), 3);
    EXPECT_EQ(CurrentProgram(), 0);
}

// A program linked on the main thread while another one is current leaves the current one bound,
// so the next enable of it, which issues no GL call, still draws with it.
TEST(coreProgram, LinkOnTheMainThreadKeepsTheCurrentProgramBound)
{
    coreGLTestEngine engine;
    auto first = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(first->Enable());
    auto second = coreLoadTestProgram(engine, "blocks", {"quad.vert", "blocks.frag"});
    ASSERT_TRUE(second.IsUsable());
    EXPECT_TRUE(first->Enable());
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(first->GetProgram()));
}

TEST(coreProgram, VectorUniformsAreSentOnlyWhenTheyChangeMatricesAlways)
{
    coreGLTestEngine engine;
    WriteProgramShaders();
    auto program = coreLoadTestProgram(engine, "objects", {"objects.vert", "plain.frag"});
    ASSERT_TRUE(program->Enable());

    coreGLSpy<&__glewUniform4fv> vector4;
    coreGLSpy<&__glewUniform3fv> vector3;
    coreGLSpy<&__glewUniformMatrix3fv> matrix3;
    coreGLSpy<&__glewUniformMatrix4fv> matrix4;
    coreGLSpy<&__glewGetUniformLocation> locations;

    program->SendUniform("u_v4Color", coreVector4(1.0f, 2.0f, 3.0f, 4.0f));
    program->SendUniform("u_v4Color", coreVector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(vector4.GetCount(), 1);
    program->SendUniform("u_v4Color", coreVector4(1.0f, 2.0f, 3.0f, 5.0f));
    EXPECT_EQ(vector4.GetCount(), 2);

    program->SendUniform("u_v3Position", coreVector3(1.0f, 2.0f, 3.0f));
    program->SendUniform("u_v3Position", coreVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(vector3.GetCount(), 1);

    program->SendUniform("u_m3ScreenView", coreMatrix3::Identity(), false);
    program->SendUniform("u_m3ScreenView", coreMatrix3::Identity(), false);
    program->SendUniform("u_m4Extra", coreMatrix4::Identity(), true);
    program->SendUniform("u_m4Extra", coreMatrix4::Identity(), true);
    EXPECT_EQ(matrix3.GetCount(), 2);
    EXPECT_EQ(matrix4.GetCount(), 2);
    EXPECT_EQ(std::get<2>(matrix4.GetCalls()[0]), GL_TRUE);

    // A name the program lacks is looked up once and never sent.
    program->SendUniform("u_v4TexParam", coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    program->SendUniform("u_v4TexParam", coreVector4(2.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(vector4.GetCount(), 2);
    EXPECT_EQ(locations.GetCount(), 5);   // one per name

    GLfloat sent[4] = {};
    glGetUniformfv(program->GetProgram(), glGetUniformLocation(program->GetProgram(), "u_v4Color"), sent);
    EXPECT_EQ(sent[3], 5.0f);
}

// Without uniform buffers every enable after a camera move sends the four matrices again, also
// to the current program; unchanged vectors are not sent again.
TEST(coreProgram, PlainUniformsFollowTheCameraWithoutUniformBuffers)
{
    coreGLTestEngine engine(coreGLTestOptions().Graphics("FallbackMode = true"));
    if (!coreShader::GetVersionLine().empty() && coreShader::GetVersionLine() != "#version 110 \n") GTEST_SKIP() << "an earlier test of this process compiled with uniform buffers";
    WriteProgramShaders();
    auto program = coreLoadTestProgram(engine, "view", {"view.vert", "plain.frag"});
    ASSERT_TRUE(program->Enable());

    coreGLSpy<&__glewUniformMatrix4fv> matrices;
    coreGLSpy<&__glewUniform4fv> vectors;
    EXPECT_TRUE(program->Enable());
    EXPECT_EQ(matrices.GetCount(), 0);

    Core::Graphics->SetCamera(coreVector3(0.0f, 0.0f, 5.0f), coreVector3(0.0f, 0.0f, -1.0f), coreVector3(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(program->Enable());
    EXPECT_EQ(matrices.GetCount(), 4);
    EXPECT_EQ(vectors.GetCount(), 0);   // resolution and lights are unchanged

    Core::Graphics->SetLight(3u, coreVector4(1.0f, 0.0f, 0.0f, 0.0f), coreVector4(0.0f, 0.0f, -1.0f, 1.0f), coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(program->Enable());
    EXPECT_EQ(matrices.GetCount(), 8);
    EXPECT_EQ(vectors.GetCount(), 1);   // only the changed light position

    GLfloat camera[16] = {};
    glGetUniformfv(program->GetProgram(), glGetUniformLocation(program->GetProgram(), "u_m4Camera"), camera);
    EXPECT_FLOAT_EQ(camera[14], Core::Graphics->GetCamera().m[3][2]);
}

TEST(coreProgram, FixedAndOwnAttributeLocations)
{
    coreGLTestEngine engine;
    WriteProgramShaders();
    const bool instancing = GLEW_ARB_instanced_arrays && GLEW_ARB_uniform_buffer_object && GLEW_ARB_vertex_array_object;

    auto particle = coreLoadTestProgram(engine, "particle", {"particle.vert", "plain.frag"});
    auto batch = coreLoadTestProgram(engine, "batch", {"batch.vert", "plain.frag"});
    ASSERT_EQ(particle.GetStatus(), CORE_OK);
    ASSERT_EQ(batch.GetStatus(), CORE_OK);
    EXPECT_EQ(glGetAttribLocation(particle->GetProgram(), "a_v3RawPosition"), 0);
    EXPECT_EQ(glGetAttribLocation(batch->GetProgram(), "a_v3RawPosition"), 0);
    if (instancing)
    {
        EXPECT_EQ(glGetAttribLocation(particle->GetProgram(), "a_v3DivData"), 5);
        EXPECT_EQ(glGetAttribLocation(particle->GetProgram(), "a_v4DivColor"), 7);
        EXPECT_EQ(glGetAttribLocation(batch->GetProgram(), "a_v3DivSize"), 5);
        EXPECT_EQ(glGetAttribLocation(batch->GetProgram(), "a_v3DivPosition"), 4);
        EXPECT_EQ(glGetAttribLocation(batch->GetProgram(), "a_v4DivRotation"), 6);
    }

    // Program-specific attributes are bound after the fixed ones and may reuse their locations.
    coreResourcePtr<coreProgram> floor(Core::ResourceManager->Load<coreProgram>("floor", true, nullptr));
    Core::ResourceManager->Load<coreShader>("floor.vert", false, "data/shaders/floor.vert");
    floor->AttachShader("floor.vert");
    floor->AttachShader("plain.frag");
    floor->BindAttribute("a_v2Position", 0);
    floor->BindAttribute("a_v4Color", 5);
    floor->BindAttribute("a_v4Color", 2);   // the later location wins
    floor->BindAttribute("a_v1Height", 3);
    floor->BindAttribute("a_v1Unbound", -1);
    floor->Finish();
    ASSERT_TRUE(engine.FramesUntil([&] { return floor.IsUsable(); }));
    ASSERT_EQ(floor.GetStatus(), CORE_OK);
    EXPECT_EQ(glGetAttribLocation(floor->GetProgram(), "a_v2Position"), 0);
    EXPECT_EQ(glGetAttribLocation(floor->GetProgram(), "a_v4Color"), 2);
    EXPECT_EQ(glGetAttribLocation(floor->GetProgram(), "a_v1Height"), 3);
    const GLint unbound = glGetAttribLocation(floor->GetProgram(), "a_v1Unbound");
    EXPECT_TRUE(unbound != 0 && unbound != 2 && unbound != 3) << unbound;
}

// Unloading forgets the current program, releases the shaders (whose last program lets go) and
// keeps the definition; the next pass links it anew while it is referenced.
TEST(coreProgram, UnloadKeepsTheDefinitionAndReleasesTheShaders)
{
    coreGLTestEngine engine;
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());
    program->SendUniform("u_v4Color", coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    const coreResourcePtr<coreShader> vertex(Core::ResourceManager->Load<coreShader>("quad.vert", false, nullptr), false);

    EXPECT_EQ(program->Unload(), CORE_OK);
    EXPECT_EQ(program->Unload(), CORE_BAD_STATE);
    EXPECT_EQ(coreProgram::GetCurrent(), nullptr);
    EXPECT_EQ(CurrentProgram(), 0);
    EXPECT_EQ(program->GetStatus(), CORE_PROGRAM_DEFINED);
    EXPECT_TRUE(program->GetName().empty());
    EXPECT_EQ(vertex.GetStatus(), CORE_PENDING);
    EXPECT_EQ(vertex->GetShader(), 0u);
    const std::string log = engine.Log();
    EXPECT_NE(log.find("Program <span class=\"data\">&#40;quad.vert:quad.frag&#41;</span> unloaded"), std::string::npos);
    EXPECT_NE(log.find("Shader <span class=\"data\">&#40;data/shaders/quad.vert&#41;</span> unloaded"), std::string::npos);

    // Linked again from the kept definition, with fresh caches for the new GL program.
    EXPECT_EQ(program->Load(nullptr), GLEW_ARB_sync ? CORE_PENDING : CORE_OK);
    ASSERT_TRUE(engine.FramesUntil([&] { return program->Load(nullptr) != CORE_PENDING; }));
    ASSERT_TRUE(program->Enable());
    coreGLSpy<&__glewUniform4fv> vector4;
    program->SendUniform("u_v4Color", coreVector4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(vector4.GetCount(), 1);
}

#if defined(_CORE_DEBUG_)
TEST(coreProgramDeathTest, NamesBuiltAtRunTimeAreRefused)
{
    // The driver runs threads of its own, so the dying child is started anew instead of forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    coreGLTestEngine engine;
    auto program = coreLoadTestProgram(engine, "quad", {"quad.vert", "quad.frag"});
    ASSERT_TRUE(program->Enable());
    const std::string name = "u_v4Color";
    EXPECT_DEATH(program->SendUniform(name.c_str(), coreVector4()), "IsStaticText");
    EXPECT_DEATH(program->BindAttribute(name.c_str(), 1), "IsStaticText");
}
#endif
