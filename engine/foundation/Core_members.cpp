// Storage of the engine root's singleton pointers, apart from Init/Run/Exit so that every layer
// can reach the singletons without linking the whole engine.
#include "engine/foundation/Core.h"

coreLog* Core::Log = nullptr;
coreConfig* Core::Config = nullptr;
coreLanguage* Core::Language = nullptr;
coreRand* Core::Rand = nullptr;
CoreSystem* Core::System = nullptr;
CoreGraphics* Core::Graphics = nullptr;
CoreAudio* Core::Audio = nullptr;
CoreInput* Core::Input = nullptr;
coreMemoryManager* Core::MemoryManager = nullptr;
coreResourceManager* Core::ResourceManager = nullptr;
coreObjectManager* Core::ObjectManager = nullptr;
CoreApp* Core::Application = nullptr;

std::optional<std::uint32_t> Core::s_randomSeed;
