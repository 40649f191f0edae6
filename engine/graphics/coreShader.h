// One GLSL shader stage, compiled from the shared version line, stage and quality defines,
// custom defines, the global code and the file's own text.
#pragma once

#include <cstdint>
#include <string>

#include "engine/foundation/coreResource.h"

// GLSL names with an index, as stable strings: programs key their caches by these addresses.
extern const char* const CORE_SHADER_LIGHT_POSITION[4];
extern const char* const CORE_SHADER_LIGHT_DIRECTION[4];
extern const char* const CORE_SHADER_LIGHT_VALUE[4];
extern const char* const CORE_SHADER_TEXTURE_2D[4];
extern const char* const CORE_SHADER_TEXTURE_SHADOW[1];
extern const char* const CORE_SHADER_OUTPUT_COLOR[4];

class coreShader final : public coreResource
{
public:
    coreShader() = default;
    // Custom code, such as define lines, goes ahead of the global code.
    explicit coreShader(const char* customCode) : m_customCode(customCode ? customCode : "") {}
    ~coreShader() override;

    // Called by the programs that attach the shader, not by the load pass.
    coreStatus Load(coreFile* file) override;
    coreStatus Unload() override;

    std::uint32_t GetShader() const { return m_shader; }
    std::uint32_t GetType() const { return m_type; }

    // Builds the shared version line and global code once.
    static void LoadGlobalCode();
    // True once "data/shaders/global.glsl" could not be read (missing, unreadable or empty):
    // the shaders built without it fail or draw wrongly, each in its own way.
    static bool IsGlobalCodeMissing();
    // The shared strings (empty until the first shader load).
    static const std::string& GetVersionLine();
    static const std::string& GetGlobalCode();

private:
    std::uint32_t m_shader = 0u;
    std::uint32_t m_type = 0u;
    std::string m_customCode;
};
