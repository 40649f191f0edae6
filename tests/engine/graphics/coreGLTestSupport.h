// Helpers of the GL tests: an engine with a window and GL context in a folder of its own, frames
// as the main loop runs them, read-backs, PNG files of any kind, and doubles for GL entry points.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/foundation/coreResource.h"
#include "engine/graphics/coreGL.h"
#include "tests/support/coreTestSupport.h"

class coreProgram;
class coreTexture;

struct coreGLTestOptions
{
    bool resourceThread = false;   // a resource context and the resource thread, else passes on the main thread
    std::string system;            // further lines of the [System] section
    std::string graphics;          // further lines of the [Graphics] section

    coreGLTestOptions& Thread(bool on)
    {
        resourceThread = on;
        return *this;
    }
    coreGLTestOptions& System(const std::string& lines)
    {
        system = lines;
        return *this;
    }
    coreGLTestOptions& Graphics(const std::string& lines)
    {
        graphics = lines;
        return *this;
    }
};

// Log, configuration, system, graphics, input and resource manager in the engine's order, with
// the folder as working folder (so "data/..." paths resolve there) and the test shaders in it.
class coreGLTestEngine final
{
public:
    explicit coreGLTestEngine(const coreGLTestOptions& options = coreGLTestOptions());
    ~coreGLTestEngine();

    coreGLTestEngine(const coreGLTestEngine&) = delete;
    coreGLTestEngine& operator=(const coreGLTestEngine&) = delete;

    // One frame of the main loop without the application: events, input, end of frame, time,
    // and on the main thread the tasks and the load pass when there is no resource thread.
    void Frame();
    // Runs frames until the condition holds; false when it still fails after a generous bound.
    bool FramesUntil(const std::function<bool()>& condition);
    // Advances only the frame count until the condition holds, so the resource thread runs while
    // the main thread stays in the middle of its frame (nothing is unbound or swapped).
    bool CountFramesUntil(const std::function<bool()>& condition);
    // Waits until the resource thread has finished its set-up and run at least one frame, so
    // that no later set-up rewrites the GL entry points of a test double.
    void WaitForResourceThread();

    std::string Log() const { return m_engine.GetLog().Lines(); }
    std::string Config() const { return coreReadText(m_engine / "config.ini"); }
    std::string operator/(const std::string& name) const { return m_engine / name; }

private:
    std::filesystem::path m_previous;
    coreTestEngine m_engine;
};

// Shader sources of the tests, written below "data/shaders/" of the working folder. The global
// code makes them compile with the uniform blocks (GLSL 1.40 and later) and with plain uniforms.
extern const char* const CORE_TEST_GLOBAL_GLSL;
void coreWriteTestShaders();

// Registers the shaders (files below "data/shaders/") and a program of them under the name, takes
// a reference and runs frames until its load has settled.
coreResourcePtr<coreProgram> coreLoadTestProgram(coreGLTestEngine& engine, const char* name, const std::vector<const char*>& shaders);
// Writes the bytes to "data/textures/<name>", registers a texture of it, takes a reference and
// runs frames until its load has settled.
coreResourcePtr<coreTexture> coreLoadTestTexture(coreGLTestEngine& engine, const char* name, const std::vector<std::uint8_t>& bytes);

// Draws a quad of the given size in pixels, centred in the window, with texture coordinates 0..1,
// through attribute locations 0 and 1.
void coreDrawTestQuad(float width, float height);

std::array<std::uint8_t, 4> coreReadPixel(int x, int y);
// The texture's level 0 as tightly packed rows (bottom row first, as uploaded).
std::vector<std::uint8_t> coreReadTexture(std::uint32_t texture, std::uint32_t format, int width, int height, int channels);
// The buffer's contents as GL holds them.
std::vector<std::uint8_t> coreReadBuffer(std::uint32_t buffer, std::uint32_t target, std::uint32_t size);

// A PNG file of the given colour type (0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA) and
// bit depth; rows are the raw scan lines without filter bytes. Stored deflate blocks keep it
// simple and exact.
struct coreTestPng
{
    int width = 0;
    int height = 0;
    int colourType = 6;
    int bitDepth = 8;
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> palette;       // PLTE: R, G, B per entry
    std::vector<std::uint8_t> transparency;  // tRNS as it stands in the file

    std::vector<std::uint8_t> Encode() const;
};

// Replaces one process-wide GLEW entry point for the double's lifetime: every call is counted
// and recorded, then forwarded to the driver or, with a hook, answered by the hook. Install it
// only after every GL set-up of the process has run (each set-up rewrites the entry points).
template <auto* ENTRY, typename POINTER = std::remove_reference_t<decltype(*ENTRY)>>
class coreGLSpy;

template <auto* ENTRY, typename R, typename... A>
class coreGLSpy<ENTRY, R (*)(A...)> final
{
public:
    using Call = std::tuple<std::decay_t<A>...>;
    using Hook = std::function<R(A...)>;

    coreGLSpy()
    : m_original(*ENTRY)
    {
        s_active = this;
        *ENTRY = &Wrapper;
    }
    ~coreGLSpy()
    {
        *ENTRY = m_original;
        s_active = nullptr;
    }

    coreGLSpy(const coreGLSpy&) = delete;
    coreGLSpy& operator=(const coreGLSpy&) = delete;

    int GetCount() const { return m_count.load(); }
    std::vector<Call> GetCalls() const
    {
        const std::lock_guard lock(m_lock);
        return m_calls;
    }
    void Clear()
    {
        const std::lock_guard lock(m_lock);
        m_calls.clear();
        m_count.store(0);
    }
    void SetHook(Hook hook)
    {
        const std::lock_guard lock(m_lock);
        m_hook = std::move(hook);
    }
    R CallOriginal(A... arguments) const { return m_original(arguments...); }

private:
    static R Wrapper(A... arguments)
    {
        coreGLSpy* self = s_active;
        Hook hook;
        {
            const std::lock_guard lock(self->m_lock);
            self->m_calls.emplace_back(arguments...);
            hook = self->m_hook;
        }
        self->m_count.fetch_add(1);
        if (hook) return hook(arguments...);
        return self->m_original(arguments...);
    }

    R (*m_original)(A...);
    std::atomic<int> m_count = 0;
    mutable std::mutex m_lock;
    std::vector<Call> m_calls;
    Hook m_hook;

    static inline coreGLSpy* s_active = nullptr;
};

// Sets one flag of the calling thread's extension table for the guard's lifetime, to take the
// paths of a driver without (or with) that feature.
class coreGLFlag final
{
public:
    coreGLFlag(GLboolean& flag, bool value)
    : m_flag(flag)
    , m_saved(flag)
    {
        m_flag = value ? GL_TRUE : GL_FALSE;
    }
    ~coreGLFlag() { m_flag = m_saved; }

    coreGLFlag(const coreGLFlag&) = delete;
    coreGLFlag& operator=(const coreGLFlag&) = delete;

private:
    GLboolean& m_flag;
    GLboolean m_saved;
};
#define CORE_GL_FLAG(name) (glewGetContext()->__GLEW_##name)

// Counts how often the text occurs.
std::size_t coreCount(const std::string& text, const std::string& needle);
