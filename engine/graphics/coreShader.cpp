// Shader stages and the source strings every stage shares.
#include "engine/graphics/coreShader.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreFile.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/foundation/coreUtility.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"

// Compiles one GLSL stage per object from six strings handed to GL in a fixed order. Load picks
// the stage from the file extension, has LoadGlobalCode build the shared version line and global
// code on first use, and adds the stage and quality defines, the object's custom code and the
// file's text. The shared strings stay for the rest of the run, whereas m_shader belongs to one
// object: while it is not zero, Load refuses to run and Unload has something to delete.
const char* const CORE_SHADER_LIGHT_POSITION[4] = {"u_aLight[0].v4Position", "u_aLight[1].v4Position", "u_aLight[2].v4Position", "u_aLight[3].v4Position"};
const char* const CORE_SHADER_LIGHT_DIRECTION[4] = {"u_aLight[0].v4Direction", "u_aLight[1].v4Direction", "u_aLight[2].v4Direction", "u_aLight[3].v4Direction"};
const char* const CORE_SHADER_LIGHT_VALUE[4] = {"u_aLight[0].v4Value", "u_aLight[1].v4Value", "u_aLight[2].v4Value", "u_aLight[3].v4Value"};
const char* const CORE_SHADER_TEXTURE_2D[4] = {"u_as2Texture2D[0]", "u_as2Texture2D[1]", "u_as2Texture2D[2]", "u_as2Texture2D[3]"};
const char* const CORE_SHADER_TEXTURE_SHADOW[1] = {"u_as2TextureShadow[0]"};
const char* const CORE_SHADER_OUTPUT_COLOR[4] = {"o_av4OutColor[0]", "o_av4OutColor[1]", "o_av4OutColor[2]", "o_av4OutColor[3]"};

namespace
{
// Every stage define is exactly 43 characters long, newline included.
constexpr std::size_t STAGE_DEFINE_LENGTH = 43u;

struct Stage
{
    // Written in lower case without the point, because FindStage lowers the path's extension
    // before it compares.
    const char* extensions[2];
    GLenum type;
    const char* define;
};
constexpr Stage STAGES[] = {
    {{"vs", "vert"}, GL_VERTEX_SHADER, "#define _CORE_VERTEX_SHADER_          (1) \n"},
    {{"tcs", "tesc"}, GL_TESS_CONTROL_SHADER, "#define _CORE_TESS_CONTROL_SHADER_    (1) \n"},
    {{"tes", "tese"}, GL_TESS_EVALUATION_SHADER, "#define _CORE_TESS_EVALUATION_SHADER_ (1) \n"},
    {{"gs", "geom"}, GL_GEOMETRY_SHADER, "#define _CORE_GEOMETRY_SHADER_        (1) \n"},
    {{"fs", "frag"}, GL_FRAGMENT_SHADER, "#define _CORE_FRAGMENT_SHADER_        (1) \n"},
};

// Built by the first shader load and only read afterwards; the lock covers a first load on
// two threads at once.
std::mutex s_globalLock;
// Also marks the build as done: LoadGlobalCode returns early once this is not empty.
std::string s_versionLine;
std::string s_globalCode;
// Atomic because IsGlobalCodeMissing reads it without taking the lock.
std::atomic<bool> s_globalCodeMissing(false);

// Points into the constant table, so the result stays valid and nobody frees it; null when no row
// has the extension.
const Stage* FindStage(const char* path)
{
    std::string extension = coreUtility::FileExtension(path);
    // The cast to unsigned char matters for bytes above 127: std::tolower is undefined for
    // negative values other than EOF.
    for (char& character : extension) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    for (const Stage& stage : STAGES)
    {
        if (extension == stage.extensions[0] || extension == stage.extensions[1]) return &stage;
    }
    return nullptr;
}
}

const std::string& coreShader::GetVersionLine()
{
    return s_versionLine;
}

const std::string& coreShader::GetGlobalCode()
{
    return s_globalCode;
}

bool coreShader::IsGlobalCodeMissing()
{
    return s_globalCodeMissing.load();
}

void coreShader::LoadGlobalCode()
{
    const std::lock_guard lock(s_globalLock);
    if (!s_versionLine.empty()) return;

    // A GLSL version of 3.3 becomes 330, and the format without decimals rounds away the float
    // error. Without uniform buffers the lowest dialect is declared instead: 100 on GLES, 110
    // elsewhere.
    const float version = GLEW_ARB_uniform_buffer_object ? 100.0f * Core::Graphics->GetVersionGLSL() : (CORE_BUILD_OPTION(_CORE_GLES_) ? 100.0f : 110.0f);
    s_versionLine = coreUtility::Print("#version %.0f \n", static_cast<double>(version));

    // These four counts have to match the sizes of the name arrays at the top, or shaders would
    // declare more or fewer elements than there are names.
    s_globalCode = coreUtility::Print("#define CORE_NUM_TEXTURES_2D     (%d) \n", 4);
    s_globalCode += coreUtility::Print("#define CORE_NUM_TEXTURES_SHADOW (%d) \n", 1);
    s_globalCode += coreUtility::Print("#define CORE_NUM_LIGHTS          (%d) \n", 4);
    s_globalCode += coreUtility::Print("#define CORE_NUM_OUTPUTS         (%d) \n", 4);

    coreFile* file = Core::ResourceManager->RetrieveFile("data/shaders/global.glsl");
    file->LoadData();
    if (!file->GetData())
    {
        // A missing or unreadable file has its warning from the file already; an empty one not.
        if (file->IsEmpty()) Core::Log->Warning("Shader (%s) could not be loaded", file->GetPath().c_str());
        // The version line is already set, so later loads do not try the file again and go on with
        // just the four count defines as global code.
        s_globalCodeMissing.store(true);
        return;
    }

    s_globalCode.append(reinterpret_cast<const char*>(file->GetData()), file->GetSize());
    // Keeps a last line without a newline from running into the first line of the shader file that
    // follows it.
    s_globalCode += "\n";
    file->ReleaseData();
    s_versionLine.shrink_to_fit();
    s_globalCode.shrink_to_fit();
}

coreShader::~coreShader()
{
    if (m_shader) Unload();
}

coreStatus coreShader::Load(coreFile* file)
{
    // The file's data goes on every way out, when it can be read again.
    struct Release
    {
        coreFile* file;
        ~Release()
        {
            if (file) file->ReleaseData();
        }
    } release = {file};

    if (m_shader) return CORE_BAD_STATE;
    if (!file) return CORE_BAD_ARGUMENT;
    file->LoadData();
    if (!file->GetData())
    {
        if (file->IsEmpty()) Core::Log->Warning("Shader (%s) could not be loaded", file->GetPath().c_str());
        return CORE_FAILED_FILE;
    }

    const Stage* stage = FindStage(file->GetPath().c_str());
    if (!stage)
    {
        Core::Log->Warning("Shader (%s) could not be identified (valid extensions: vs, vert, tcs, tesc, tes, tese, gs, geom, fs, frag)", file->GetPath().c_str());
        return CORE_BAD_DATA;
    }
    // An unsupported stage counts as loaded but leaves m_shader at zero, so a later Unload returns
    // CORE_BAD_STATE.
    if ((stage->type == GL_GEOMETRY_SHADER && !GLEW_ARB_geometry_shader4) ||
        ((stage->type == GL_TESS_CONTROL_SHADER || stage->type == GL_TESS_EVALUATION_SHADER) && !GLEW_ARB_tessellation_shader))
        return CORE_OK;

    const std::string quality = coreUtility::Print("#define _CORE_QUALITY_ (%d) \n", Core::Config->GetInt("Graphics", "Quality", 0));
    // Has to come before the source array is filled, since building the strings would invalidate
    // pointers taken from them earlier.
    LoadGlobalCode();

    // GLSL wants the version line ahead of everything but comments and white space, and defines
    // only reach the text after them. The explicit lengths mean the file's data needs no
    // terminating zero.
    const GLchar* sources[6] = {s_versionLine.c_str(), stage->define, quality.c_str(), m_customCode.c_str(), s_globalCode.c_str(), reinterpret_cast<const GLchar*>(file->GetData())};
    const GLint lengths[6] = {static_cast<GLint>(s_versionLine.size()), static_cast<GLint>(STAGE_DEFINE_LENGTH), static_cast<GLint>(quality.size()), static_cast<GLint>(m_customCode.size()),
                              static_cast<GLint>(s_globalCode.size()), static_cast<GLint>(file->GetSize())};

    m_type = stage->type;
    m_shader = glCreateShader(m_type);
    glShaderSource(m_shader, 6, sources, lengths);
    glCompileShader(m_shader);

    m_name = file->GetPath();
    m_size = static_cast<std::uint32_t>(s_versionLine.size() + STAGE_DEFINE_LENGTH + quality.size());

    GLint compiled = GL_FALSE;
    glGetShaderiv(m_shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
    {
        Core::Log->Info("Shader (%s:%u) loaded", m_name.c_str(), m_shader);
        return CORE_OK;
    }

    GLint length = 0;
    glGetShaderiv(m_shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0)
    {
        // GL counts the terminating zero in this length, so the string has room for the whole log.
        std::string log(static_cast<std::size_t>(length), '\0');
        glGetShaderInfoLog(m_shader, length, nullptr, log.data());
        Core::Log->Warning("Shader (%s) could not be compiled", m_name.c_str());
        Core::Log->ListStart(CORE_LOG_WARNING, "Shader Error Log");
        Core::Log->ListAdd("%s", log.c_str());
        Core::Log->ListEnd();
    }
    // The failed object and its name stay, so Unload has to run before Load can try again.
    return CORE_BAD_DATA;
}

coreStatus coreShader::Unload()
{
    if (!m_shader) return CORE_BAD_STATE;

    // GL only marks a shader that is still attached to a program, and deletes it once it is
    // detached.
    glDeleteShader(m_shader);
    if (!m_name.empty()) Core::Log->Info("Shader (%s) unloaded", m_name.c_str());
    // m_customCode is not reset, so loading again compiles with the same custom defines.
    m_name.clear();
    m_size = 0u;
    m_shader = 0u;
    m_type = 0u;
    return CORE_OK;
}
