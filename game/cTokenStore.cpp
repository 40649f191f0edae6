// The game's token store: the platform's secret store (cTokenStore_system.h), or memory for the
// run once that store has failed, with one warning.
#include "game/cTokenStore.h"

#include <utility>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"
#include "game/cTokenStore_system.h"

namespace
{
// The older place of the saved token, read once and removed.
constexpr const char* CONFIG_SECTION = "Game";
constexpr const char* CONFIG_KEY = "Token";

class cSystemTokenStore final : public cTokenStore
{
public:
    std::string Load() override
    {
        std::string token;
        if (m_useSystem)
        {
            std::string found, reason;
            if (TokenSystem::Load(&found, &reason))
                token = std::move(found);
            else
                GiveUp(reason);
        }
        else
        {
            token = m_token;
        }

        // A token left in the settings by an older version is taken out of them, and kept when
        // no other is.
        const std::string old = TakeConfigToken();
        if (token.empty() && !old.empty())
        {
            Save(old);
            token = old;
        }
        return token;
    }

    void Save(const std::string& token) override
    {
        TakeConfigToken();
        if (token.empty())
        {
            Clear();
            return;
        }
        if (m_useSystem)
        {
            std::string reason;
            if (TokenSystem::Save(token, &reason)) return;
            GiveUp(reason);
        }
        m_token = token;
    }

    void Clear() override
    {
        TakeConfigToken();
        m_token.clear();
        std::string reason;
        if (m_useSystem && !TokenSystem::Clear(&reason)) GiveUp(reason);
    }

private:
    static std::string TakeConfigToken()
    {
        if (!Core::Config) return std::string();
        std::string token = Core::Config->GetString(CONFIG_SECTION, CONFIG_KEY, "");
        Core::Config->Remove(CONFIG_SECTION, CONFIG_KEY);
        return token;
    }

    // The first failure switches the store to memory for the rest of the run.
    void GiveUp(const std::string& reason)
    {
        m_useSystem = false;
        if (Core::Log)
        {
            Core::Log->Warning("Secret store (%s) could not be used, so the login token is kept for this run only and will not be remembered (%s)",
                               TokenSystem::Name(), reason.c_str());
        }
    }

    bool m_useSystem = true;
    std::string m_token; // the token while the store keeps it in memory
};

cSystemTokenStore g_systemStore;
cTokenStore* g_tokenStore = nullptr;
}

cTokenStore* GetTokenStore()
{
    return g_tokenStore ? g_tokenStore : &g_systemStore;
}

void SetTokenStore(cTokenStore* store)
{
    g_tokenStore = store;
}
