// The engine's default shader programs.
#include "engine/interface/coreDefaultProgram.h"

#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreResourceManager.h"
#include "engine/graphics/coreProgram.h"
#include "engine/graphics/coreShader.h"

void coreDefineDefaultProgram(const char* name, const char* vertexShader, const char* fragmentShader)
{
    const std::string folder = "data/shaders/";
    Core::ResourceManager->Load<coreShader>(vertexShader, false, (folder + vertexShader).c_str());
    Core::ResourceManager->Load<coreShader>(fragmentShader, false, (folder + fragmentShader).c_str());

    // Defined before the caller references it, so no load pass sees it half defined.
    coreResourceHandle* handle = Core::ResourceManager->Load<coreProgram>(name, true, nullptr);
    coreProgram* program = static_cast<coreProgram*>(handle->resource.get());
    if (program->GetStatus() != CORE_PROGRAM_DEFINING) return;

    program->AttachShader(vertexShader);
    program->AttachShader(fragmentShader);
    program->Finish();
}
