// Tests of shader stages: the stage table, the six source strings, the shared global code and
// every way a load fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreShader.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
// A disk file of that text below "data/shaders/".
std::unique_ptr<coreFile> ShaderFile(const std::string& name, const std::string& text)
{
    // The same relative path comes back in GetName and in the log lines the tests look for, so
    // changing the folder means changing those strings too.
    const std::string path = "data/shaders/" + name;
    coreWriteText(path, text);
    return std::make_unique<coreFile>(path.c_str());
}

// What the shader's stage must compile from on any context.
const char* Body(GLenum type)
{
    // OUTPUT_COLOR is no GLSL built-in, so the fragment body also depends on the code that
    // coreShader puts in front of the file. The empty main of the other stages may fail to
    // compile, which is why the callers do not expect CORE_OK from a compiled one.
    switch (type)
    {
    case GL_VERTEX_SHADER: return "void main() { gl_Position = vec4(0.0); }\n";
    case GL_FRAGMENT_SHADER: return "void main() { OUTPUT_COLOR = vec4(1.0); }\n";
    default: return "void main() {}\n";
    }
}

std::string ExpectedVersionLine()
{
    // The GLSL version is a decimal number, so 3.3 becomes 330. Printing with %.0f rounds, where a
    // cast to int could turn 459.99 into 459. This reads Core::Graphics and therefore needs a
    // running engine.
    return GLEW_ARB_uniform_buffer_object ? coreUtility::Print("#version %.0f \n", 100.0 * Core::Graphics->GetVersionGLSL()) : std::string("#version 110 \n");
}

// The six strings of the last glShaderSource call, copied while they were valid.
struct Sources
{
    std::vector<std::string> strings;
    std::vector<GLint> lengths;
};
}

// Runs each extension through a real load. A stage the context lacks has to end as CORE_OK with
// shader 0; any other must yield a GL object of the expected type.
TEST(coreShader, StageComesFromTheExtensionInLowerCase)
{
    coreGLTestEngine engine;
    const struct { const char* extension; GLenum type; } cases[] = {
        {"vs", GL_VERTEX_SHADER}, {"vert", GL_VERTEX_SHADER}, {"VERT", GL_VERTEX_SHADER}, {"tcs", GL_TESS_CONTROL_SHADER}, {"tesc", GL_TESS_CONTROL_SHADER},
        {"tes", GL_TESS_EVALUATION_SHADER}, {"tese", GL_TESS_EVALUATION_SHADER}, {"gs", GL_GEOMETRY_SHADER}, {"Geom", GL_GEOMETRY_SHADER},
        {"fs", GL_FRAGMENT_SHADER}, {"frag", GL_FRAGMENT_SHADER}, {"FRAG", GL_FRAGMENT_SHADER},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.extension);
        // Each half lets foreign stages through: a fragment shader passes both without any
        // extension, a geometry shader depends on the first alone, and a tessellation stage on the
        // second alone.
        const bool supported = (row.type != GL_GEOMETRY_SHADER || GLEW_ARB_geometry_shader4) &&
                               ((row.type != GL_TESS_CONTROL_SHADER && row.type != GL_TESS_EVALUATION_SHADER) || GLEW_ARB_tessellation_shader);
        auto file = ShaderFile(std::string("stage.") + row.extension, Body(row.type));
        coreShader shader;
        const coreStatus status = shader.Load(file.get());
        if (!supported)
        {
            EXPECT_EQ(status, CORE_OK);
            EXPECT_EQ(shader.GetShader(), 0u);
            continue;
        }
        EXPECT_NE(shader.GetShader(), 0u);
        EXPECT_EQ(shader.GetType(), static_cast<std::uint32_t>(row.type));
        // The status is checked just for the two stages whose body is sure to compile. A geometry
        // or tessellation shader with an empty main may end in CORE_BAD_DATA and still have its
        // object and type.
        if (row.type == GL_VERTEX_SHADER || row.type == GL_FRAGMENT_SHADER)
        {
            EXPECT_EQ(status, CORE_OK);
        }
    }
}

TEST(coreShader, UnknownExtensionIsRejectedWithTheWarning)
{
    coreGLTestEngine engine;
    // Stands outside the loop, so the zero at the end covers both names and shows that the
    // extension is judged before any GL object is made.
    coreGLSpy<&__glewCreateShader> creates;
    for (const char* name : {"common.glsl", "noextension"})
    {
        SCOPED_TRACE(name);
        auto file = ShaderFile(name, Body(GL_VERTEX_SHADER));
        coreShader shader;
        EXPECT_EQ(shader.Load(file.get()), CORE_BAD_DATA);
        EXPECT_EQ(shader.GetShader(), 0u);
        EXPECT_EQ(file->GetData(), nullptr);   // released
        // The log is HTML and writes parentheses as the entities &#40; and &#41;, so a search for
        // plain ones would find nothing.
        EXPECT_NE(engine.Log().find(std::string("<span class=\"warning\">Shader <span class=\"data\">&#40;data/shaders/") + name +
                                    "&#41;</span> could not be identified <span class=\"data\">&#40;valid extensions: vs, vert, tcs, tesc, tes, tese, gs, geom, fs, "
                                    "frag&#41;</span></span>"),
                  std::string::npos);
    }
    EXPECT_EQ(creates.GetCount(), 0);
}

// One shader object goes through all the failures and then loads a good file, which shows that a
// failed load leaves nothing behind that blocks the next.
TEST(coreShader, FilesThatCannotBeUsedFailWithTheirCodes)
{
    coreGLTestEngine engine;
    coreShader shader;
    EXPECT_EQ(shader.Load(nullptr), CORE_BAD_ARGUMENT);
    coreFile missing("data/shaders/missing.vert");
    EXPECT_EQ(shader.Load(&missing), CORE_FAILED_FILE);
    auto empty = ShaderFile("empty.vert", "");
    EXPECT_EQ(shader.Load(empty.get()), CORE_FAILED_FILE);
    EXPECT_EQ(shader.GetShader(), 0u);
    // The missing file has its warning from the file; the empty one from the shader, once.
    EXPECT_NE(engine.Log().find("File <span class=\"data\">&#40;data/shaders/missing.vert&#41;</span> could not be opened"), std::string::npos);
    // Guards against a double report: the file has logged the failure, so the shader must add no
    // line of its own.
    EXPECT_EQ(engine.Log().find("Shader <span class=\"data\">&#40;data/shaders/missing.vert"), std::string::npos);
    const std::string emptyWarning = "<span class=\"warning\">Shader <span class=\"data\">&#40;data/shaders/empty.vert&#41;</span> could not be loaded</span>";
    EXPECT_NE(engine.Log().find(emptyWarning), std::string::npos) << engine.Log();
    // The first and the last match being at the same position means the warning stands in the log
    // exactly once.
    EXPECT_EQ(engine.Log().find(emptyWarning), engine.Log().rfind(emptyWarning));
    EXPECT_EQ(shader.Unload(), CORE_BAD_STATE);

    // Loading a loaded shader is refused and still gives the file's data back.
    auto file = ShaderFile("twice.vert", Body(GL_VERTEX_SHADER));
    ASSERT_EQ(shader.Load(file.get()), CORE_OK);
    // The data has to be in memory before the refused load, or the null check after it would pass
    // without proving a release.
    file->LoadData();
    ASSERT_NE(file->GetData(), nullptr);
    EXPECT_EQ(shader.Load(file.get()), CORE_BAD_STATE);
    EXPECT_EQ(file->GetData(), nullptr);
    // The same null gave CORE_BAD_ARGUMENT on the empty shader above. Here the loaded state is
    // reported first, so the order of the two checks in Load is part of what is tested.
    EXPECT_EQ(shader.Load(nullptr), CORE_BAD_STATE);
}

// A compile error differs from the other failures: Load returns CORE_BAD_DATA, yet the GL object
// and the name stay. Unload therefore returns CORE_OK here, not CORE_BAD_STATE.
TEST(coreShader, CompileFailureLogsTheDriverLogAndKeepsTheShader)
{
    coreGLTestEngine engine;
    auto file = ShaderFile("broken.frag", "void main() { OUTPUT_COLOR = vec4(undeclared_value); }\n");
    coreShader shader;
    EXPECT_EQ(shader.Load(file.get()), CORE_BAD_DATA);
    EXPECT_NE(shader.GetShader(), 0u);
    EXPECT_EQ(shader.GetName(), "data/shaders/broken.frag");

    const std::string log = engine.Log();
    const std::size_t warning = log.find("<span class=\"warning\">Shader <span class=\"data\">&#40;data/shaders/broken.frag&#41;</span> could not be compiled</span>");
    ASSERT_NE(warning, std::string::npos);
    // Each search starts at the previous hit, so the list found comes after this shader's warning
    // and not from an earlier message.
    const std::size_t list = log.find("<span class=\"list\">Shader Error Log</span><ul>", warning);
    ASSERT_NE(list, std::string::npos);
    const std::size_t item = log.find("<li>", list), end = log.find("</ul>", list);
    // A missing item gives npos, the largest value, and fails this comparison, so the substr below
    // cannot start out of range.
    ASSERT_LT(item, end);
    // Drivers word their messages differently, so the test looks just for the undeclared name,
    // which the message has to mention.
    EXPECT_NE(log.substr(item, end - item).find("undeclared_value"), std::string::npos);

    EXPECT_EQ(shader.Unload(), CORE_OK);
    EXPECT_EQ(shader.GetShader(), 0u);
    EXPECT_NE(engine.Log().find("Shader <span class=\"data\">&#40;data/shaders/broken.frag&#41;</span> unloaded"), std::string::npos);
}

// The version line, the 43-character stage define, the quality define, the custom code, the
// global code and the file, in this order and with their lengths.
TEST(coreShader, CompilesFromTheSixStringsInOrder)
{
    coreGLTestEngine engine(coreGLTestOptions().Graphics("Quality = 2"));
    // Declared before the spy because the hook captures it by reference; locals are destroyed in
    // reverse order, so it outlives the hook.
    Sources sources;
    coreGLSpy<&__glewShaderSource> spy;
    // The hook copies each string by its given length, without relying on a terminating zero, and
    // clears the previous shader's strings first. It must pass the call on: without source the
    // compile would fail and the load would not return CORE_OK.
    spy.SetHook([&](GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
        sources = {};
        for (GLsizei i = 0; i < count; ++i)
        {
            sources.strings.emplace_back(strings[i], static_cast<std::size_t>(lengths[i]));
            sources.lengths.push_back(lengths[i]);
        }
        spy.CallOriginal(shader, count, strings, lengths);
    });

    const std::string custom = "#define _CORE_OPTION_INSTANCING_  (1) \n";
    const std::string text = Body(GL_FRAGMENT_SHADER);
    // The first element names std::pair so that the list's type can be deduced; the plain braces
    // of the second then convert to it.
    for (const auto& [name, define] : {std::pair{"one.frag", "#define _CORE_FRAGMENT_SHADER_        (1) \n"}, {"two.vs", "#define _CORE_VERTEX_SHADER_          (1) \n"}})
    {
        SCOPED_TRACE(name);
        auto file = ShaderFile(name, std::string(name).ends_with("frag") ? text : Body(GL_VERTEX_SHADER));
        coreShader shader(custom.c_str());
        ASSERT_EQ(shader.Load(file.get()), CORE_OK);

        ASSERT_EQ(sources.strings.size(), 6u);
        EXPECT_EQ(sources.strings[0], ExpectedVersionLine());
        EXPECT_EQ(sources.strings[1], define);
        // The padding makes both defines equally long: 8 characters for "#define ", 20 for the
        // vertex name and 10 spaces, or 22 and 8 for the fragment name, then 5 for "(1)", a space
        // and the line break.
        EXPECT_EQ(sources.lengths[1], 43);
        EXPECT_EQ(sources.strings[2], "#define _CORE_QUALITY_ (2) \n");
        EXPECT_EQ(sources.strings[3], custom);
        EXPECT_EQ(sources.strings[4], coreShader::GetGlobalCode());
        EXPECT_EQ(sources.strings[5], coreReadText(file->GetPath()));
        // The size covers the first three strings and leaves out the custom code, the global code
        // and the file. With "#version 330 \n" that is 14 + 43 + 28 = 85.
        EXPECT_EQ(shader.GetSize(), sources.strings[0].size() + 43u + sources.strings[2].size());
        EXPECT_NE(engine.Log().find(coreUtility::Print("Shader <span class=\"data\">&#40;%s:%u&#41;</span> loaded", file->GetPath().c_str(), shader.GetShader())), std::string::npos);
    }
}

TEST(coreShader, GlobalCodeHoldsTheDefinesAndTheCommonFile)
{
    coreGLTestEngine engine;
    auto file = ShaderFile("global_user.vert", Body(GL_VERTEX_SHADER));
    coreShader shader;
    ASSERT_EQ(shader.Load(file.get()), CORE_OK);

    EXPECT_EQ(coreShader::GetVersionLine(), ExpectedVersionLine());
    const std::string defines = "#define CORE_NUM_TEXTURES_2D     (4) \n#define CORE_NUM_TEXTURES_SHADOW (1) \n#define CORE_NUM_LIGHTS          (4) \n#define CORE_NUM_OUTPUTS         (4) \n";
    // The common file's text is followed by one added line break, so the shader file's first line
    // starts on a line of its own even if the common file ends without one.
    EXPECT_EQ(coreShader::GetGlobalCode(), defines + CORE_TEST_GLOBAL_GLSL + "\n");
}

// Without "data/shaders/global.glsl" the global code is the defines alone, and shaders still
// compile. The shared strings are made by the first shader load of the process.
TEST(coreShader, MissingCommonFileLeavesTheDefines)
{
    coreGLTestEngine engine;
    if (!coreShader::GetVersionLine().empty()) GTEST_SKIP() << "an earlier test of this process made the shared strings";
    // The file has to go before the first load, since the shared strings are kept afterwards.
    std::filesystem::remove("data/shaders/global.glsl");

    // Using CORE_NUM_LIGHTS in the source makes the compile itself prove that the defines reached
    // the shader; the usual body would compile without them.
    auto file = ShaderFile("alone.vert", "void main() { gl_Position = vec4(float(CORE_NUM_LIGHTS)); }\n");
    coreShader shader;
    EXPECT_EQ(shader.Load(file.get()), CORE_OK);
    EXPECT_EQ(coreShader::GetGlobalCode(),
              "#define CORE_NUM_TEXTURES_2D     (4) \n#define CORE_NUM_TEXTURES_SHADOW (1) \n#define CORE_NUM_LIGHTS          (4) \n#define CORE_NUM_OUTPUTS         (4) \n");
    EXPECT_FALSE(coreShader::GetVersionLine().empty());
}

// An empty common file is no missing one: it is warned about like any file that gives no data.
TEST(coreShader, EmptyCommonFileIsWarnedAbout)
{
    coreGLTestEngine engine;
    if (!coreShader::GetVersionLine().empty()) GTEST_SKIP() << "an earlier test of this process made the shared strings";
    coreWriteText("data/shaders/global.glsl", "");

    auto file = ShaderFile("after_empty.vert", Body(GL_VERTEX_SHADER));
    coreShader shader;
    // The warning concerns the common file alone, so the shader being loaded still has to succeed.
    EXPECT_EQ(shader.Load(file.get()), CORE_OK);
    EXPECT_NE(engine.Log().find("<span class=\"warning\">Shader <span class=\"data\">&#40;data/shaders/global.glsl&#41;</span> could not be loaded</span>"), std::string::npos);
}

// The engine starts without a Quality option, unlike the test of the six strings, so the 0 found
// after saving was not put there by the test's own options.
TEST(coreShader, MissingQualityIsWrittenBackAsZero)
{
    coreGLTestEngine engine;
    auto file = ShaderFile("quality.vert", Body(GL_VERTEX_SHADER));
    coreShader shader;
    ASSERT_EQ(shader.Load(file.get()), CORE_OK);
    ASSERT_EQ(Core::Config->Save(), CORE_OK);
    EXPECT_NE(engine.Config().find("Quality = 0"), std::string::npos);
}

TEST(coreShader, StageWithoutDriverSupportLoadsWithoutAShader)
{
    coreGLTestEngine engine;
    // Holding both flags at false sends the test down the unsupported path even on a driver that
    // has these stages.
    const coreGLFlag geometry(CORE_GL_FLAG(ARB_geometry_shader4), false);
    const coreGLFlag tessellation(CORE_GL_FLAG(ARB_tessellation_shader), false);
    coreGLSpy<&__glewCreateShader> creates;
    for (const char* name : {"skip.geom", "skip.tesc", "skip.tes"})
    {
        SCOPED_TRACE(name);
        // One body serves all three names, as it is not meant to reach a compiler.
        auto file = ShaderFile(name, Body(GL_GEOMETRY_SHADER));
        coreShader shader;
        EXPECT_EQ(shader.Load(file.get()), CORE_OK);
        EXPECT_EQ(shader.GetShader(), 0u);
        // Skipping the stage must still release the file's data, just as a rejected extension
        // does.
        EXPECT_EQ(file->GetData(), nullptr);
    }
    EXPECT_EQ(creates.GetCount(), 0);
}
