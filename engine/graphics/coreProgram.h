// A linked GLSL program: fixed attribute locations, samplers, outputs, uniform blocks and the
// caches of uniform locations and sent values.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/coreMatrix.h"
#include "engine/foundation/coreResource.h"
#include "engine/foundation/coreVector.h"
#include "engine/graphics/coreShader.h"
#include "engine/graphics/coreSync.h"

// Status of a program's definition and link.
enum coreProgramStatus : std::uint8_t
{
    CORE_PROGRAM_DEFINING = 0u,
    CORE_PROGRAM_DEFINED = 1u,
    CORE_PROGRAM_USABLE = 2u
};

class coreProgram final : public coreResource
{
public:
    coreProgram();
    ~coreProgram() override;

    // Definition: shaders by resource name (not loaded before the program links) and extra
    // attribute locations, whose names are kept by address as the uniform names below (a
    // negative location binds nothing); Finish ends the definition.
    int AttachShader(const char* name);
    void BindAttribute(const char* name, int location);
    void Finish();

    // Links in the load pass and finishes behind a fence; the file is ignored.
    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    // Makes the program current on the main thread; false (draw nothing) while it is not usable.
    bool Enable();
    static void Disable(bool unbind);
    static coreProgram* GetCurrent() { return s_current; }

    // Uniform and attribute names are cache keys compared by address: pass literals or the
    // name tables of coreShader, never a text built at run time. The program must be current.
    void SendUniform(const char* name, const coreMatrix3& value, bool transpose);
    void SendUniform(const char* name, const coreMatrix4& value, bool transpose);
    void SendUniform(const char* name, const coreVector3& value);
    void SendUniform(const char* name, const coreVector4& value);

    std::uint32_t GetProgram() const { return m_program; }
    std::uint8_t GetStatus() const { return m_status; }

    // Links that succeeded and failed since the last reset, counted on every thread, so the
    // engine can tell a game that cannot draw anything at all.
    static void ResetLinkCounts();
    static unsigned GetLinks() { return s_links.load(); }
    static unsigned GetFailedLinks() { return s_failedLinks.load(); }

    // A program the game cannot be used without (the menu's boxes, buttons and texts: without
    // them the player cannot even find the way out). Its failed link ends the start with the
    // fatal error; any other program's keeps its warning, so one effect's driver quirk does not.
    // Mark it on the main thread before anything references it: a link that fails before the
    // mark only warns.
    void SetRequired() { m_required.store(true); }
    bool IsRequired() const { return m_required.load(); }
    // The shaders of the first required program that failed since the last reset; empty when
    // none did.
    static std::string GetFailedRequired();

private:
    struct NamedLocation
    {
        const char* name;
        int location;
    };
    struct SentValue
    {
        std::uint32_t location;
        coreVector4 value;
    };

    int UniformLocation(const char* name);
    // True when the value differs from the one last sent to the location (and stores it).
    bool ValueChanged(std::uint32_t location, const coreVector4& value);
    void WriteLog();

    std::uint32_t m_program;
    std::vector<coreResourcePtr<coreShader>> m_shaders;
    std::uint8_t m_status;
    // Set on the main thread, read by the link on the resource thread.
    std::atomic<bool> m_required;

    // Both lists are keyed by the name's address, never by its text: callers pass names from
    // static storage (literals, the name tables of coreShader), which debug builds assert.
    std::vector<NamedLocation> m_uniforms;
    std::size_t m_uniformHit;
    std::vector<NamedLocation> m_attributes;
    std::vector<SentValue> m_values;
    std::size_t m_valueHit;
    coreSync m_sync;

    // Used on the main thread only.
    static coreProgram* s_current;
    static std::atomic<unsigned> s_links;
    static std::atomic<unsigned> s_failedLinks;
    static std::mutex s_failedRequiredLock;
    static std::string s_failedRequired;
};
