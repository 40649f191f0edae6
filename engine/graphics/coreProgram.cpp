// Shader programs: linking in the load pass, enabling, and sending uniforms through caches.
#include "engine/graphics/coreProgram.h"

#include <cassert>
#include <cstring>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/CoreGraphics.h"
#include "engine/graphics/coreGL.h"

// Links a set of shaders into one GL program over repeated Load calls, then feeds it uniforms.
// Finish closes the definition, Load links once the shaders are usable, and the program becomes
// usable when the fence made after the link has passed, or at once if there is no fence. Enable
// makes it current and, without uniform buffers, sends camera and lights itself. SendUniform
// relies on caches that describe the linked object, so Unload clears them with it. The link
// counters and the failed required name are shared by all programs.
coreProgram* coreProgram::s_current = nullptr;
std::atomic<unsigned> coreProgram::s_links(0u);
std::atomic<unsigned> coreProgram::s_failedLinks(0u);
std::mutex coreProgram::s_failedRequiredLock;
std::string coreProgram::s_failedRequired;

namespace
{
struct FixedAttribute
{
    const char* name;
    GLuint location;
};
// Locations 0 to 3 are the ones coreModel::Load gives its vertex attributes, so both places must
// change together.
constexpr FixedAttribute RAW_ATTRIBUTES[] = {{"a_v3RawPosition", 0u}, {"a_v2RawTexCoord", 1u}, {"a_v3RawNormal", 2u}, {"a_v4RawTangent", 3u}};
// a_v3DivSize and a_v3DivData share location 5: a shader uses one or the other.
constexpr FixedAttribute DIV_ATTRIBUTES[] = {{"a_v3DivPosition", 4u}, {"a_v3DivSize", 5u}, {"a_v4DivRotation", 6u}, {"a_v3DivData", 5u}, {"a_v4DivColor", 7u}, {"a_v4DivTexParam", 8u}};

#if defined(_CORE_DEBUG_) && defined(__linux__)
// Linker symbols at the two ends of the executable's image; only their addresses are used.
extern "C" char __executable_start;
extern "C" char _end;
// Names kept as cache keys must outlive the program: literals and static tables of the program.
bool IsStaticText(const char* name)
{
    return name >= &__executable_start && name < &_end;
}
#endif
}

coreProgram::coreProgram()
: m_program(0u)
, m_status(CORE_PROGRAM_DEFINING)
, m_required(false)
, m_uniformHit(0u)
, m_valueHit(0u)
{
    m_uniforms.reserve(16u);
    m_attributes.reserve(16u);
    m_values.reserve(4u);
}

coreProgram::~coreProgram()
{
    // Unload still walks m_shaders to deactivate the handles, so the list is cleared after it.
    Unload();
    m_shaders.clear();
}

void coreProgram::ResetLinkCounts()
{
    s_links.store(0u);
    s_failedLinks.store(0u);
    const std::lock_guard lock(s_failedRequiredLock);
    s_failedRequired.clear();
}

std::string coreProgram::GetFailedRequired()
{
    const std::lock_guard lock(s_failedRequiredLock);
    // The copy is made under the lock, because a link on another thread may be writing the name.
    return s_failedRequired;
}

int coreProgram::AttachShader(const char* name)
{
    // The handle stays inactive until Load activates it just before linking.
    m_shaders.emplace_back(Core::ResourceManager->Load<coreShader>(name, true, nullptr), false);
    return 0;
}

void coreProgram::BindAttribute(const char* name, int location)
{
#if defined(_CORE_DEBUG_) && defined(__linux__)
    assert(IsStaticText(name));
#endif
    // Binding the same name again replaces its location: 9 and then 10 leaves one entry with 10.
    // The change reaches GL only at the next link.
    for (NamedLocation& attribute : m_attributes)
    {
        if (attribute.name == name)
        {
            attribute.location = location;
            return;
        }
    }
    m_attributes.push_back({name, location});
}

void coreProgram::Finish()
{
    if (m_status == CORE_PROGRAM_DEFINING) m_status = CORE_PROGRAM_DEFINED;
}

coreStatus coreProgram::Load(coreFile*)
{
    // Before any link there is no fence, and the check must then give neither OK nor pending, or
    // the code below would not be reached. After a link, this is where a later call turns the
    // program usable.
    const coreStatus fence = m_sync.Check(0u, GL_SYNC_FLUSH_COMMANDS_BIT);
    if (fence == CORE_OK)
    {
        m_status = CORE_PROGRAM_USABLE;
        return CORE_OK;
    }
    if (fence == CORE_PENDING) return CORE_PENDING;

    if (m_status == CORE_PROGRAM_DEFINING) return CORE_PENDING;
    // A failed link keeps its program object, so further calls end here instead of linking again
    // until Unload has removed it.
    if (m_status == CORE_PROGRAM_USABLE || m_program) return CORE_BAD_STATE;

    bool waiting = false;
    // The loop does not stop at the first shader that is not ready: all are activated and asked to
    // load in the same pass.
    for (coreResourcePtr<coreShader>& shader : m_shaders)
    {
        shader.SetActive(true);
        if (shader.GetHandle()) shader.GetHandle()->LoadManual();
        waiting = waiting || !shader.IsUsable();
    }
    if (waiting) return CORE_PENDING;

    m_program = glCreateProgram();
    for (coreResourcePtr<coreShader>& shader : m_shaders)
    {
        if (shader->GetShader()) glAttachShader(m_program, shader->GetShader());
    }

    // GL applies attribute and output locations at link time, so they are all bound before
    // glLinkProgram.
    for (const FixedAttribute& attribute : RAW_ATTRIBUTES) glBindAttribLocation(m_program, attribute.location, attribute.name);
    if (GLEW_ARB_instanced_arrays && GLEW_ARB_uniform_buffer_object && GLEW_ARB_vertex_array_object)
    {
        for (const FixedAttribute& attribute : DIV_ATTRIBUTES) glBindAttribLocation(m_program, attribute.location, attribute.name);
    }
    // These come after the fixed tables, so a caller's location wins when it names the same
    // attribute.
    for (const NamedLocation& attribute : m_attributes)
    {
        if (attribute.location >= 0) glBindAttribLocation(m_program, static_cast<GLuint>(attribute.location), attribute.name);
    }

    if (GLEW_ARB_uniform_buffer_object)
    {
        for (GLuint i = 0u; i < 4u; ++i) glBindFragDataLocation(m_program, i, CORE_SHADER_OUTPUT_COLOR[i]);
    }

    // The samplers are set on this thread's context; the current-program pointer stays as it is,
    // so the program bound before is bound again (on the main thread the pointer relies on it).
    glLinkProgram(m_program);
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(m_program);
    // The 2D samplers read texture units 0 to 3 and the shadow sampler unit 4. A sampler the
    // shaders do not use has location -1, which GL ignores silently.
    for (GLint i = 0; i < 4; ++i) glUniform1i(glGetUniformLocation(m_program, CORE_SHADER_TEXTURE_2D[i]), i);
    glUniform1i(glGetUniformLocation(m_program, CORE_SHADER_TEXTURE_SHADOW[0]), 4);
    glUseProgram(static_cast<GLuint>(previous));

    if (GLEW_ARB_uniform_buffer_object)
    {
        // Binding point 0 carries the transformation and 1 the ambient data; a block the shaders
        // do not use gives GL_INVALID_INDEX and is skipped.
        const GLuint transform = glGetUniformBlockIndex(m_program, "b_Transform");
        const GLuint ambient = glGetUniformBlockIndex(m_program, "b_Ambient");
        if (transform != GL_INVALID_INDEX) glUniformBlockBinding(m_program, transform, 0u);
        if (ambient != GL_INVALID_INDEX) glUniformBlockBinding(m_program, ambient, 1u);
    }

    // The name is built before the link status is read, because the failure path reports it.
    // Shaders "a" and "b" give "a:b:", and the last colon is then removed.
    m_name.clear();
    m_size = 0u;
    for (coreResourcePtr<coreShader>& shader : m_shaders)
    {
        m_name += shader.GetHandle()->name + ":";
        m_size += shader->GetSize();
    }
    if (!m_name.empty()) m_name.pop_back();

    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        s_failedLinks.fetch_add(1u);
        if (m_required)
        {
            const std::lock_guard lock(s_failedRequiredLock);
            if (s_failedRequired.empty()) s_failedRequired = m_name;
        }
        WriteLog();
        return CORE_BAD_DATA;
    }
    s_links.fetch_add(1u);

    const bool fenced = m_sync.Create();
    // With a fence the status stays at defined, so Enable refuses the program until a later Load
    // sees the fence passed.
    if (!fenced) m_status = CORE_PROGRAM_USABLE;
    Core::Log->Info("Program (%s:%u) loaded", m_name.c_str(), m_program);
    return fenced ? CORE_PENDING : CORE_OK;
}

void coreProgram::WriteLog()
{
    // The length counts the terminating zero, so the buffer needs no extra byte. With no info log
    // it is 0 and nothing is written.
    GLint length = 0;
    glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return;

    std::string log(static_cast<std::size_t>(length), '\0');
    glGetProgramInfoLog(m_program, length, nullptr, log.data());

    Core::Log->Warning("Program (%s) could not be linked or validated", m_name.c_str());
    Core::Log->ListStart(CORE_LOG_WARNING, "Program Error Log");
    for (coreResourcePtr<coreShader>& shader : m_shaders) Core::Log->ListAdd("%s (%s)", shader.GetHandle()->name.c_str(), shader->GetName().c_str());
    Core::Log->ListAdd("%s", log.c_str());
    Core::Log->ListEnd();
}

coreStatus coreProgram::Unload()
{
    if (!m_program) return CORE_BAD_STATE;

    // GL puts off deleting a program that is in use, so it is unbound first. Clearing the pointer
    // also keeps a later Enable from taking the early return without binding.
    if (s_current == this)
    {
        s_current = nullptr;
        glUseProgram(0u);
    }
    for (coreResourcePtr<coreShader>& shader : m_shaders) shader.SetActive(false);

    glDeleteProgram(m_program);
    if (!m_name.empty()) Core::Log->Info("Program (%s) unloaded", m_name.c_str());
    m_sync.Delete();

    m_name.clear();
    m_size = 0u;
    m_program = 0u;
    // Back to defined, not defining: shaders and attribute locations are kept, so Load can link
    // again without a new Finish.
    m_status = CORE_PROGRAM_DEFINED;
    // A new link may assign other locations and starts with default uniform values; an old entry
    // would misdirect or suppress a needed upload.
    m_uniforms.clear();
    m_values.clear();
    m_uniformHit = m_valueHit = 0u;
    return CORE_OK;
}

bool coreProgram::Enable()
{
    // Both calls precede the early return, so they also run when this program is already current.
    Core::Graphics->SendTransformation();
    Core::Graphics->SendAmbient();

    if (s_current == this) return true;
    // A refusal leaves the previously current program bound and s_current unchanged.
    if (m_status != CORE_PROGRAM_USABLE) return false;

    s_current = this;
    glUseProgram(m_program);
    if (Core::Graphics->HasUniformBuffers()) return true;

    // Plain uniforms belong to one program object, so changes made while another program was
    // current are caught up at each switch. Matrices are sent again every time; vectors pass
    // through the value cache.
    SendUniform("u_m4ViewProj", Core::Graphics->GetCamera() * Core::Graphics->GetPerspective(), false);
    SendUniform("u_m4Camera", Core::Graphics->GetCamera(), false);
    SendUniform("u_m4Perspective", Core::Graphics->GetPerspective(), false);
    SendUniform("u_m4Ortho", Core::Graphics->GetOrtho(), false);
    SendUniform("u_v4Resolution", Core::Graphics->GetResolution());
    for (std::uint8_t i = 0u; i < CORE_GRAPHICS_LIGHTS; ++i)
    {
        const coreLight& light = Core::Graphics->GetLight(i);
        SendUniform(CORE_SHADER_LIGHT_POSITION[i], light.position);
        SendUniform(CORE_SHADER_LIGHT_DIRECTION[i], light.direction);
        SendUniform(CORE_SHADER_LIGHT_VALUE[i], light.value);
    }
    return true;
}

// Without unbind only the pointer is cleared and GL keeps the program bound; the next Enable then
// calls glUseProgram again.
void coreProgram::Disable(bool unbind)
{
    s_current = nullptr;
    if (unbind) glUseProgram(0u);
}

// Tries the entry found last, then searches the list, and asks GL only for a new name. A location
// of -1 is cached too, so an unused uniform costs one query per link.
int coreProgram::UniformLocation(const char* name)
{
    if (m_uniformHit < m_uniforms.size() && m_uniforms[m_uniformHit].name == name) return m_uniforms[m_uniformHit].location;
    for (std::size_t i = 0u; i < m_uniforms.size(); ++i)
    {
        if (m_uniforms[i].name == name)
        {
            m_uniformHit = i;
            return m_uniforms[i].location;
        }
    }

#if defined(_CORE_DEBUG_) && defined(__linux__)
    assert(IsStaticText(name));
#endif
    m_uniforms.push_back({name, glGetUniformLocation(m_program, name)});
    m_uniformHit = m_uniforms.size() - 1u;
    return m_uniforms.back().location;
}

// The new value is stored before it is sent, so a caller must upload whenever this returns true.
// Sending (1, 2, 3, 0) twice to location 7 gives true, then false.
bool coreProgram::ValueChanged(std::uint32_t location, const coreVector4& value)
{
    SentValue* entry = nullptr;
    if (m_valueHit < m_values.size() && m_values[m_valueHit].location == location) entry = &m_values[m_valueHit];
    for (std::size_t i = 0u; !entry && i < m_values.size(); ++i)
    {
        if (m_values[i].location == location)
        {
            m_valueHit = i;
            entry = &m_values[i];
        }
    }

    if (entry)
    {
        // Bytes are compared, not floats: 0.0 and -0.0 count as different, while a NaN with the
        // same bits counts as unchanged.
        if (!std::memcmp(&entry->value, &value, sizeof(coreVector4))) return false;
        entry->value = value;
        return true;
    }
    m_values.push_back({location, value});
    m_valueHit = m_values.size() - 1u;
    return true;
}

// Matrices bypass the value cache, whose entries hold four floats, and are uploaded on each call
// if the uniform exists.
void coreProgram::SendUniform(const char* name, const coreMatrix3& value, bool transpose)
{
    const int location = UniformLocation(name);
    if (location >= 0) glUniformMatrix3fv(location, 1, transpose, &value.m[0][0]);
}

void coreProgram::SendUniform(const char* name, const coreMatrix4& value, bool transpose)
{
    const int location = UniformLocation(name);
    if (location >= 0) glUniformMatrix4fv(location, 1, transpose, &value.m[0][0]);
}

void coreProgram::SendUniform(const char* name, const coreVector3& value)
{
    const int location = UniformLocation(name);
    // The vector is padded with 0 to fit the shared cache entry; only its three components go to
    // GL.
    if (location >= 0 && ValueChanged(static_cast<std::uint32_t>(location), coreVector4(value, 0.0f))) glUniform3fv(location, 1, &value.x);
}

void coreProgram::SendUniform(const char* name, const coreVector4& value)
{
    const int location = UniformLocation(name);
    if (location >= 0 && ValueChanged(static_cast<std::uint32_t>(location), value)) glUniform4fv(location, 1, &value.x);
}
