// For now the token is kept for the run only.
#include "game/cTokenStore.h"

namespace
{
class cMemoryTokenStore final : public cTokenStore
{
public:
    std::string Load() override { return m_token; }
    void Save(const std::string& token) override { m_token = token; }
    void Clear() override { m_token.clear(); }

private:
    std::string m_token;
};

cMemoryTokenStore g_memoryStore;
cTokenStore* g_tokenStore = nullptr;
}

cTokenStore* GetTokenStore()
{
    return g_tokenStore ? g_tokenStore : &g_memoryStore;
}

void SetTokenStore(cTokenStore* store)
{
    g_tokenStore = store;
}
