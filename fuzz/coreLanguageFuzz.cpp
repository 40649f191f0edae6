// Fuzzes the language file reader and the binding of texts to its keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreLanguage.h"
#include "engine/foundation/coreResourceManager.h"
#include "fuzz/coreFuzzSupport.h"

namespace
{
class coreFuzzTranslated final : public coreTranslate
{
public:
    ~coreFuzzTranslated() override { ChangeLanguage(nullptr); }
    void Update() override {}
    std::string text;
};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    coreFuzzInitLog();
    const std::string& path = coreFuzzWriteInput(data, size);

    // A fresh manager each time: it keeps every file's size from its first lookup.
    Core::ResourceManager = new coreResourceManager();
    {
        coreLanguage language(path.c_str());
        coreFuzzTranslated object;
        object.ChangeLanguage(&language);
        object.BindString(&object.text, "TITLE");
        language.Load(path.c_str());
    }
    delete Core::ResourceManager;
    Core::ResourceManager = nullptr;
    std::remove(path.c_str());
    return 0;
}
