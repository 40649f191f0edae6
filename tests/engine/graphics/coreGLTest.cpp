// Tests of the GL extension set-up: flag adjustments, the uniform-buffer switch, entry-point
// fallbacks, the warnings, and the per-thread tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "tests/engine/graphics/coreGLTestSupport.h"

namespace
{
bool Lists(const char* extension)
{
    const char* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return text && std::strstr(text, (std::string(extension) + " ").c_str());
}

// Mesa reads its overrides when the process makes its first context; in a process that made one
// already the override has no effect and the test is skipped.
void Override(const char* name, const char* value)
{
    setenv(name, value, 1);
}

// Debug builds ask for a debug context, which Mesa refuses with these overrides.
bool IsDebugBuild()
{
    return CORE_BUILD_OPTION(_CORE_DEBUG_);
}
}

TEST(InitOpenGL, FlagsStandForTheFeatureWhateverProvidesIt)
{
    coreGLTestEngine engine;
    EXPECT_NE(engine.Log().find("GLEW initialized <span class=\"data\">&#40;"), std::string::npos);
    if (GLEW_VERSION_3_3)
    {
        EXPECT_TRUE(GLEW_ARB_instanced_arrays);
    }
    if (GLEW_VERSION_2_1)
    {
        EXPECT_TRUE(GLEW_ARB_pixel_buffer_object);
    }
    if (GLEW_VERSION_3_2)
    {
        EXPECT_TRUE(GLEW_ARB_geometry_shader4);
    }
    // What the version made core counts as present, listed or not (the GL 2.1 run hides these).
    if (GLEW_VERSION_1_4)
    {
        EXPECT_TRUE(GLEW_ARB_depth_texture);
    }
    if (GLEW_VERSION_2_0)
    {
        for (const GLboolean flag : {GLEW_EXT_draw_range_elements, GLEW_ARB_vertex_buffer_object, GLEW_ARB_shader_objects, GLEW_ARB_vertex_shader, GLEW_ARB_fragment_shader,
                                     GLEW_ARB_shading_language_100, GLEW_ARB_texture_non_power_of_two})
            EXPECT_TRUE(flag);
    }
    if (GLEW_ARB_framebuffer_object)
    {
        EXPECT_TRUE(GLEW_EXT_framebuffer_object);
        EXPECT_TRUE(GLEW_EXT_framebuffer_blit);
        EXPECT_TRUE(GLEW_EXT_framebuffer_multisample);
    }
    EXPECT_EQ(engine.Log().find("Minimum OpenGL requirements not met"), std::string::npos);
    EXPECT_EQ(engine.Log().find("Frame Buffer Objects not supported"), std::string::npos);

    // Instancing through the extension forms where the version does not bring it.
    if (!GLEW_VERSION_3_3 && GLEW_ARB_instanced_arrays)
    {
        EXPECT_EQ(reinterpret_cast<void*>(__glewDrawArraysInstanced), reinterpret_cast<void*>(__glewDrawArraysInstancedARB));
        EXPECT_EQ(reinterpret_cast<void*>(__glewVertexAttribDivisor), reinterpret_cast<void*>(__glewVertexAttribDivisorARB));
    }
}

// "FallbackMode" is read on GL 3.0 and later only; a missing value is written back as false.
TEST(InitOpenGL, FallbackModeSwitchesUniformBuffersOff)
{
    const struct { const char* line; bool fallback; const char* saved; } cases[] = {
        {"", false, "FallbackMode = false"},
        {"FallbackMode = true", true, "FallbackMode = true"},
        {"FallbackMode = nonsense", false, "FallbackMode = false"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.line);
        coreGLTestEngine engine(coreGLTestOptions().Graphics(row.line));
        ASSERT_EQ(Core::Config->Save(), CORE_OK);
        const std::string config = engine.Config();
        if (!GLEW_VERSION_3_0)
        {
            EXPECT_FALSE(GLEW_ARB_uniform_buffer_object);
            EXPECT_EQ(config.find("FallbackMode = false"), std::string::npos);   // neither read nor written
            if (!*row.line)
            {
                EXPECT_EQ(config.find("FallbackMode"), std::string::npos);
            }
            continue;
        }
        EXPECT_NE(config.find(row.saved), std::string::npos) << config;
        if (row.fallback)
        {
            EXPECT_FALSE(GLEW_ARB_uniform_buffer_object);
        }
        EXPECT_EQ(Core::Graphics->HasUniformBuffers(), GLEW_ARB_uniform_buffer_object == GL_TRUE);
    }
}

// Each thread tests its own context's table: a change on one leaves the other alone, and the
// resource thread writes its own set-up lines.
TEST(InitOpenGL, EveryThreadHasItsOwnTable)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    engine.WaitForResourceThread();

    const bool sync = GLEW_ARB_sync;
    const coreGLFlag flag(CORE_GL_FLAG(ARB_sync), !sync);
    auto seen = std::make_shared<std::atomic<int>>(-1);
    Core::ResourceManager->AttachFunction([seen] {
        seen->store(GLEW_ARB_sync ? 1 : 0);
        return 0;
    });
    ASSERT_TRUE(engine.FramesUntil([&] { return seen->load() >= 0; }));
    EXPECT_EQ(seen->load(), sync ? 1 : 0);

    // The second set-up rewrote the process-wide entry points and applied the fallbacks again.
    if (!GLEW_VERSION_3_3 && GLEW_ARB_instanced_arrays)
    {
        EXPECT_EQ(reinterpret_cast<void*>(__glewDrawArraysInstanced), reinterpret_cast<void*>(__glewDrawArraysInstancedARB));
    }

    const std::string log = engine.Log();
    EXPECT_EQ(coreCount(log, "GLEW initialized"), 2u);
    const std::size_t assigned = log.find("Resource context assigned to resource thread");
    ASSERT_NE(assigned, std::string::npos);
    const std::size_t start = log.rfind('\n', assigned) + 1u;
    EXPECT_NE(log.substr(start, assigned - start).find("<span class=\"thread2\">"), std::string::npos);
    const std::size_t second = log.find("GLEW initialized", assigned);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(log.substr(log.rfind('\n', second), second - log.rfind('\n', second)).find("thread2"), std::string::npos);
}

// The older-context runs take extensions away with Mesa's override, so that the paths without
// them are the ones drawn and read back: the flags of what it names are off.
TEST(InitOpenGL, ExtensionsTheOverrideTakesAwayAreOff)
{
    const char* override = std::getenv("MESA_EXTENSION_OVERRIDE");
    if (!override) GTEST_SKIP() << "no extension override in this run";
    coreGLTestEngine engine;
    const struct { const char* name; GLboolean flag; } flags[] = {
        {"-GL_ARB_vertex_array_object", GLEW_ARB_vertex_array_object},
        {"-GL_ARB_texture_storage", GLEW_ARB_texture_storage},
        {"-GL_ARB_vertex_type_2_10_10_10_rev", GLEW_ARB_vertex_type_2_10_10_10_rev},
    };
    for (const auto& row : flags)
    {
        SCOPED_TRACE(row.name);
        if (std::strstr(override, row.name))
        {
            EXPECT_FALSE(row.flag);
        }
    }
}

// The resource thread's set-up rewrites the process-wide entry points, so it is over when the
// manager's start returns: the main thread's next GL call (the object manager's) cannot meet it.
// The same after a reset of the manager.
TEST(InitOpenGL, ResourceThreadSetUpEndsBeforeTheManagerStartReturns)
{
    coreGLTestEngine engine(coreGLTestOptions().Thread(true));
    ASSERT_NE(Core::Graphics->GetResourceContext(), nullptr);
    ASSERT_TRUE(Core::ResourceManager->IsActive());
    EXPECT_EQ(coreCount(engine.Log(), "Resource context assigned to resource thread"), 1u);
    EXPECT_EQ(coreCount(engine.Log(), "GLEW initialized"), 2u);

    Core::ResourceManager->Reset(false);
    Core::ResourceManager->Reset(true);
    EXPECT_EQ(coreCount(engine.Log(), "Resource context assigned to resource thread"), 2u);
    EXPECT_EQ(coreCount(engine.Log(), "GLEW initialized"), 3u);
}

// A GL 3.3 context gets the instancing flag even when the driver does not list it; without any
// frame-buffer extension and without a required one that no GL version includes, both warnings
// are written.
TEST(InitOpenGL, MissingExtensionsAreCoveredOrWarnedAbout)
{
    if (IsDebugBuild()) GTEST_SKIP() << "Mesa makes no debug context with this override";
    Override("MESA_EXTENSION_OVERRIDE", "-GL_ARB_instanced_arrays -GL_ARB_framebuffer_object -GL_EXT_framebuffer_object -GL_ARB_vertex_program");
    coreGLTestEngine engine;
    unsetenv("MESA_EXTENSION_OVERRIDE");
    if (Lists("GL_ARB_instanced_arrays") || Lists("GL_EXT_framebuffer_object")) GTEST_SKIP() << "the override needs a process of its own";

    if (GLEW_VERSION_3_3)
    {
        EXPECT_TRUE(GLEW_ARB_instanced_arrays);
    }
    EXPECT_FALSE(GLEW_EXT_framebuffer_object);
    EXPECT_NE(engine.Log().find("<span class=\"warning\">Minimum OpenGL requirements not met, application may not work properly</span>"), std::string::npos);
    EXPECT_NE(engine.Log().find("<span class=\"warning\">Frame Buffer Objects not supported, application may not work properly</span>"), std::string::npos);
}

// Without the core frame-buffer extension its entry points are the EXT forms.
TEST(InitOpenGL, FrameBufferEntryPointsFallBackToTheirExtensionForms)
{
    if (IsDebugBuild()) GTEST_SKIP() << "Mesa makes no debug context with this override";
    Override("MESA_EXTENSION_OVERRIDE", "-GL_ARB_framebuffer_object");
    coreGLTestEngine engine;
    unsetenv("MESA_EXTENSION_OVERRIDE");
    if (Lists("GL_ARB_framebuffer_object") || !GLEW_EXT_framebuffer_object) GTEST_SKIP() << "the override needs a process of its own";

    EXPECT_FALSE(GLEW_ARB_framebuffer_object);
    EXPECT_EQ(reinterpret_cast<void*>(__glewBindFramebuffer), reinterpret_cast<void*>(__glewBindFramebufferEXT));
    EXPECT_EQ(reinterpret_cast<void*>(__glewGenerateMipmap), reinterpret_cast<void*>(__glewGenerateMipmapEXT));
    EXPECT_EQ(reinterpret_cast<void*>(__glewFramebufferTextureLayer), reinterpret_cast<void*>(__glewFramebufferTextureLayerEXT));
    EXPECT_EQ(engine.Log().find("Frame Buffer Objects not supported"), std::string::npos);
}

// Below GL 2.0 the shader, attribute and buffer entry points are the ARB forms.
TEST(InitOpenGL, ShaderEntryPointsFallBackBelowGL20)
{
    if (IsDebugBuild()) GTEST_SKIP() << "Mesa makes no debug context with this override";
    Override("MESA_GL_VERSION_OVERRIDE", "1.5");
    coreGLTestEngine engine;
    unsetenv("MESA_GL_VERSION_OVERRIDE");
    if (GLEW_VERSION_2_0) GTEST_SKIP() << "the override needs a process of its own";

    EXPECT_EQ(reinterpret_cast<void*>(__glewUseProgram), reinterpret_cast<void*>(__glewUseProgramObjectARB));
    EXPECT_EQ(reinterpret_cast<void*>(__glewDeleteShader), reinterpret_cast<void*>(__glewDeleteObjectARB));
    EXPECT_EQ(reinterpret_cast<void*>(__glewGetProgramiv), reinterpret_cast<void*>(__glewGetObjectParameterivARB));
    EXPECT_EQ(reinterpret_cast<void*>(__glewBindBuffer), reinterpret_cast<void*>(__glewBindBufferARB));
    EXPECT_EQ(reinterpret_cast<void*>(__glewDrawRangeElements), reinterpret_cast<void*>(__glewDrawRangeElementsEXT));
    EXPECT_FALSE(GLEW_ARB_uniform_buffer_object);
}
