// The object manager: the shared unit quad and the frame-buffer fallback object.
#include "engine/objects/coreObjectManager.h"

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLog.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreGL.h"
#include "engine/graphics/coreModel.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"
#include "engine/objects/coreObject2D.h"

namespace
{
// A triangle strip in this order covers the unit square centred on the origin.
constexpr float QUAD_VERTICES[] = {-0.5f, 0.5f, 0.0f, -0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, 0.5f, -0.5f, 0.0f};
}

coreObjectManager::coreObjectManager()
{
    Reset(true);
    Core::Log->Info("Object Manager created");
}

coreObjectManager::~coreObjectManager()
{
    Reset(false);
    Core::Log->Info("Object Manager destroyed");
}

coreModel* coreObjectManager::GetQuadModel()
{
    return Core::ObjectManager ? Core::ObjectManager->m_quad.get() : nullptr;
}

coreObject2D* coreObjectManager::GetFallbackObject()
{
    return Core::ObjectManager ? Core::ObjectManager->m_fallback.get() : nullptr;
}

void coreObjectManager::Reset(bool init)
{
    if (!init)
    {
        m_fallback.reset();
        m_quad.reset();
        return;
    }
    if (m_quad) return;

    m_quad = std::make_unique<coreModel>();
    coreVertexBuffer* buffer = m_quad->CreateVertexBuffer(4u, 12u, QUAD_VERTICES, CORE_BUFFER_STATIC);
    buffer->AddAttribute(0u, 3u, GL_FLOAT, 0u);
    m_quad->SetPrimitiveType(GL_TRIANGLE_STRIP);
    Core::Log->Info("Global Model Object created");

    if (GLEW_EXT_framebuffer_blit) return;

    // The shaders are loaded by the program that attaches them, not by the load pass.
    Core::ResourceManager->Load<coreShader>("default_2d.frag", false, "data/shaders/default_2d.frag");
    Core::ResourceManager->Load<coreShader>("default_2d.vert", false, "data/shaders/default_2d.vert");

    // Defined before anything references it, so no load pass sees it half defined; a program
    // defined earlier under this name (the buttons use it too) stays as it is.
    coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>("default_2d_program", true, nullptr);
    coreProgram* program = static_cast<coreProgram*>(handle->resource.get());
    if (program->GetStatus() == CORE_PROGRAM_DEFINING)
    {
        program->AttachShader("default_2d.vert");
        program->AttachShader("default_2d.frag");
        program->Finish();
    }

    m_fallback = std::make_unique<coreObject2D>();
    m_fallback->SetProgram("default_2d_program");
    Core::Log->Warning("Frame Buffer Fallback created");
}
