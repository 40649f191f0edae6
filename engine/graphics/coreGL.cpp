// GL extension set-up: the per-thread extension tables and the process-wide fallbacks.
#include "engine/graphics/coreGL.h"

#include <atomic>
#include <mutex>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"

namespace
{
// Sets up GLEW for the calling thread's context and evens out differences between drivers, so
// other code can call core entry points and test one flag per feature. InitOpenGL fills the
// thread's own table, raises or clears flags in it, and for older drivers points core functions at
// their extension forms. It has to run with a context current on that thread before the flags are
// read there, and a lock makes set-ups take turns. Two counters sit beside it: one moves with
// reported deletions, the other numbers the set-ups.
thread_local GLEWContext t_context;

// GLEW writes the process-wide entry points in every set-up, and the fallbacks below rewrite
// some of them; the lock keeps the two threads' set-ups from overlapping.
std::mutex s_setupLock;

std::atomic<unsigned> s_deleteEpoch(0u);

// Counts set-ups over all threads, while t_setup keeps the calling thread's latest number. The
// first set-up gets 1, one on another thread 2, a repeat on the first thread 3; 0 means the thread
// has had none.
std::atomic<unsigned> s_setups(0u);
thread_local unsigned t_setup = 0u;

// Points a core entry point at its extension form; some differ only in constness.
template <typename T, typename U>
void Fallback(T& entry, U extension)
{
    // The cast removes the compiler's type check, so both functions of a pair must take compatible
    // parameters.
    entry = reinterpret_cast<T>(extension);
}

// Used when the driver offers only the EXT form of frame buffers, where the core pointers may be
// unset. Blits and multisampling are extensions of their own, so their entries may be null after
// this; callers have to test the matching flags first, as coreFrameBuffer does.
void ApplyFramebufferFallbacks()
{
    Fallback(glBindFramebuffer, glBindFramebufferEXT);
    Fallback(glBindRenderbuffer, glBindRenderbufferEXT);
    Fallback(glCheckFramebufferStatus, glCheckFramebufferStatusEXT);
    Fallback(glDeleteFramebuffers, glDeleteFramebuffersEXT);
    Fallback(glDeleteRenderbuffers, glDeleteRenderbuffersEXT);
    Fallback(glFramebufferRenderbuffer, glFramebufferRenderbufferEXT);
    Fallback(glFramebufferTexture1D, glFramebufferTexture1DEXT);
    Fallback(glFramebufferTexture2D, glFramebufferTexture2DEXT);
    Fallback(glFramebufferTexture3D, glFramebufferTexture3DEXT);
    Fallback(glGenFramebuffers, glGenFramebuffersEXT);
    Fallback(glGenRenderbuffers, glGenRenderbuffersEXT);
    Fallback(glGenerateMipmap, glGenerateMipmapEXT);
    Fallback(glGetFramebufferAttachmentParameteriv, glGetFramebufferAttachmentParameterivEXT);
    Fallback(glGetRenderbufferParameteriv, glGetRenderbufferParameterivEXT);
    Fallback(glIsFramebuffer, glIsFramebufferEXT);
    Fallback(glIsRenderbuffer, glIsRenderbufferEXT);
    Fallback(glRenderbufferStorage, glRenderbufferStorageEXT);
    Fallback(glBlitFramebuffer, glBlitFramebufferEXT);
    Fallback(glRenderbufferStorageMultisample, glRenderbufferStorageMultisampleEXT);
    Fallback(glFramebufferTextureLayer, glFramebufferTextureLayerEXT);
}

void ApplyShaderFallbacks()
{
    Fallback(glDisableVertexAttribArray, glDisableVertexAttribArrayARB);
    Fallback(glEnableVertexAttribArray, glEnableVertexAttribArrayARB);
    Fallback(glVertexAttribPointer, glVertexAttribPointerARB);
    Fallback(glBindAttribLocation, glBindAttribLocationARB);
    Fallback(glAttachShader, glAttachObjectARB);
    Fallback(glCompileShader, glCompileShaderARB);
    Fallback(glCreateProgram, glCreateProgramObjectARB);
    Fallback(glCreateShader, glCreateShaderObjectARB);
    // The ARB extension has one handle kind for shaders and programs, so the two delete calls
    // share one function, as do the log and parameter calls further down.
    Fallback(glDeleteShader, glDeleteObjectARB);
    Fallback(glDeleteProgram, glDeleteObjectARB);
    Fallback(glDetachShader, glDetachObjectARB);
    Fallback(glGetShaderInfoLog, glGetInfoLogARB);
    Fallback(glGetProgramInfoLog, glGetInfoLogARB);
    Fallback(glGetShaderiv, glGetObjectParameterivARB);
    Fallback(glGetProgramiv, glGetObjectParameterivARB);
    Fallback(glGetUniformLocation, glGetUniformLocationARB);
    Fallback(glLinkProgram, glLinkProgramARB);
    Fallback(glShaderSource, glShaderSourceARB);
    Fallback(glUniform1f, glUniform1fARB);
    Fallback(glUniform1i, glUniform1iARB);
    Fallback(glUniform2fv, glUniform2fvARB);
    Fallback(glUniform3fv, glUniform3fvARB);
    Fallback(glUniform4fv, glUniform4fvARB);
    Fallback(glUniformMatrix3fv, glUniformMatrix3fvARB);
    Fallback(glUniformMatrix4fv, glUniformMatrix4fvARB);
    Fallback(glUseProgram, glUseProgramObjectARB);
    Fallback(glValidateProgram, glValidateProgramARB);
    Fallback(glBindBuffer, glBindBufferARB);
    Fallback(glBufferData, glBufferDataARB);
    Fallback(glBufferSubData, glBufferSubDataARB);
    Fallback(glDeleteBuffers, glDeleteBuffersARB);
    Fallback(glGenBuffers, glGenBuffersARB);
    Fallback(glDrawRangeElements, glDrawRangeElementsEXT);
}
}

GLEWContext* glewGetContext()
{
    return &t_context;
}

unsigned coreGLDeleteEpoch()
{
    return s_deleteEpoch.load(std::memory_order_acquire);
}

void coreGLNotifyDelete()
{
    // The release half pairs with the acquire load above: a thread that sees the new number also
    // sees what the deleting thread wrote before it.
    s_deleteEpoch.fetch_add(1u, std::memory_order_acq_rel);
}

unsigned coreGLSetupSerial()
{
    return t_setup;
}

void InitOpenGL()
{
    const std::lock_guard lock(s_setupLock);

    t_setup = s_setups.fetch_add(1u, std::memory_order_relaxed) + 1u;
    const GLenum result = glewContextInit(glewGetContext());
    if (result != GLEW_OK) Core::Log->Error("GLEW could not be initialized (GLEW: %s)", reinterpret_cast<const char*>(glewGetErrorString(result)));
    Core::Log->Info("GLEW initialized (%s)", reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)));

    // Later code tests one flag per feature, whichever way the driver provides it.
    if (GLEW_ARB_framebuffer_object)
    {
        // ARB_framebuffer_object includes blits and multisampling, so all three flags go up and
        // the core entry points are used as loaded. The GLEW_ macros are read-only, hence the
        // writes to the table's own members.
        glewGetContext()->__GLEW_EXT_framebuffer_object = GL_TRUE;
        glewGetContext()->__GLEW_EXT_framebuffer_blit = GL_TRUE;
        glewGetContext()->__GLEW_EXT_framebuffer_multisample = GL_TRUE;
    }
    else if (GLEW_EXT_framebuffer_object)
    {
        ApplyFramebufferFallbacks();
    }

    if (GLEW_VERSION_3_3)
    {
        glewGetContext()->__GLEW_ARB_instanced_arrays = GL_TRUE;
    }
    else if (GLEW_ARB_instanced_arrays)
    {
        glDrawArraysInstanced = glDrawArraysInstancedARB;
        glDrawElementsInstanced = glDrawElementsInstancedARB;
        glVertexAttribDivisor = glVertexAttribDivisorARB;
    }

    if (GLEW_VERSION_2_1 || GLEW_EXT_pixel_buffer_object) glewGetContext()->__GLEW_ARB_pixel_buffer_object = GL_TRUE;
    // A driver need not list what its version made core (Mesa drops every such name when one of
    // them is switched off): the requirements below and the depth textures of frame buffers.
    if (GLEW_VERSION_1_2) glewGetContext()->__GLEW_EXT_draw_range_elements = GL_TRUE;
    if (GLEW_VERSION_1_4) glewGetContext()->__GLEW_ARB_depth_texture = GL_TRUE;
    if (GLEW_VERSION_1_5) glewGetContext()->__GLEW_ARB_vertex_buffer_object = GL_TRUE;
    if (GLEW_VERSION_2_0)
    {
        glewGetContext()->__GLEW_ARB_shader_objects = GL_TRUE;
        glewGetContext()->__GLEW_ARB_vertex_shader = GL_TRUE;
        glewGetContext()->__GLEW_ARB_fragment_shader = GL_TRUE;
        glewGetContext()->__GLEW_ARB_shading_language_100 = GL_TRUE;
        glewGetContext()->__GLEW_ARB_texture_non_power_of_two = GL_TRUE;
    }
    if (GLEW_VERSION_3_2 || GLEW_EXT_geometry_shader4) glewGetContext()->__GLEW_ARB_geometry_shader4 = GL_TRUE;

    // Below 3.0 the uniform buffer flag is cleared even when the driver lists the extension. From
    // 3.0 on the driver's answer stands unless FallbackMode is set.
    if (GLEW_VERSION_3_0)
    {
        if (Core::Config->GetBool("Graphics", "FallbackMode", false)) glewGetContext()->__GLEW_ARB_uniform_buffer_object = GL_FALSE;
    }
    else
    {
        glewGetContext()->__GLEW_ARB_uniform_buffer_object = GL_FALSE;
    }

    if (!GLEW_VERSION_2_0) ApplyShaderFallbacks();

    // Tested after the version checks above have raised flags, so features that are merely core do
    // not cause a warning. ARB_vertex_program is not raised by any of them and has to be listed by
    // the driver.
    if (!GLEW_ARB_vertex_program || !GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader || !GLEW_ARB_shader_objects || !GLEW_ARB_shading_language_100 ||
        !GLEW_ARB_vertex_buffer_object || !GLEW_ARB_texture_non_power_of_two || !GLEW_EXT_draw_range_elements)
        Core::Log->Warning("Minimum OpenGL requirements not met, application may not work properly");
    // coreFrameBuffer::Create returns without creating anything when this flag is off.
    if (!GLEW_EXT_framebuffer_object) Core::Log->Warning("Frame Buffer Objects not supported, application may not work properly");
}
