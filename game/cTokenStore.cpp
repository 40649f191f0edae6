// The game's token store: the desktop's Secret Service through libsecret, or memory for the run.
//
// The store is used at start-up, login and logout only, on the main thread. Each call to the
// service is made asynchronously on a main context of the store's own and waited for at most
// TOKEN_SERVICE_TIMEOUT_MS, then cancelled: a locked keyring that asks for its password or a
// service that hangs costs at most that once, since the first failure switches the store to
// memory for the rest of the run (with one warning). Without a session bus, or on a bus where
// no Secret Service answers, the call fails at once.
#include "game/cTokenStore.h"

#include <cstring>
#include <utility>

#include <libsecret/secret.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/coreConfig.h"
#include "engine/foundation/coreLog.h"

namespace
{
// The longest the store waits for one answer of the Secret Service.
constexpr guint TOKEN_SERVICE_TIMEOUT_MS = 2000u;
// After cancelling, the call normally ends at once; one that does not is left behind.
constexpr guint TOKEN_CANCEL_GRACE_MS = 250u;

constexpr const char* TOKEN_ATTRIBUTE = "game";
constexpr const char* TOKEN_GAME = "vellunor";
constexpr const char* TOKEN_LABEL = "Vellunor login token";

// The older place of the saved token, read once and removed.
constexpr const char* CONFIG_SECTION = "Game";
constexpr const char* CONFIG_KEY = "Token";

// The game's own schema: its items are found by the game's name alone.
const SecretSchema* TokenSchema()
{
    static const SecretSchema schema = []
    {
        SecretSchema value = {};
        value.name = "org.vellunor.LoginToken";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0].name = TOKEN_ATTRIBUTE;
        value.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return value;
    }();
    return &schema;
}

enum class TokenCall
{
    Lookup,
    Store,
    Clear
};

// One asynchronous call. Owned by the waiting store until it ends; a call abandoned after its
// grace time is owned by its own callback, which deletes it.
struct sPendingCall
{
    TokenCall m_kind;
    bool m_done = false;
    bool m_abandoned = false;
    gchar* m_secret = nullptr; // a lookup's answer, freed with secret_password_free
    GError* m_error = nullptr;
};

void FreeCall(sPendingCall* call)
{
    if (call->m_secret) secret_password_free(call->m_secret);
    if (call->m_error) g_error_free(call->m_error);
    delete call;
}

void OnCallDone(GObject*, GAsyncResult* result, gpointer data)
{
    sPendingCall* call = static_cast<sPendingCall*>(data);
    switch (call->m_kind)
    {
    case TokenCall::Lookup:
        call->m_secret = secret_password_lookup_finish(result, &call->m_error);
        break;
    case TokenCall::Store:
        secret_password_store_finish(result, &call->m_error);
        break;
    // Nothing to clear is no error.
    case TokenCall::Clear:
        secret_password_clear_finish(result, &call->m_error);
        break;
    }
    call->m_done = true;
    if (call->m_abandoned) FreeCall(call);
}

gboolean OnDeadline(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

class cSecretTokenStore final : public cTokenStore
{
public:
    std::string Load() override
    {
        std::string token;
        if (m_useService)
        {
            std::string found;
            if (Call(TokenCall::Lookup, nullptr, &found)) token = std::move(found);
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
        if (m_useService && Call(TokenCall::Store, token.c_str(), nullptr)) return;
        m_token = token;
    }

    void Clear() override
    {
        TakeConfigToken();
        m_token.clear();
        if (m_useService) Call(TokenCall::Clear, nullptr, nullptr);
    }

private:
    static std::string TakeConfigToken()
    {
        if (!Core::Config) return std::string();
        std::string token = Core::Config->GetString(CONFIG_SECTION, CONFIG_KEY, "");
        Core::Config->Remove(CONFIG_SECTION, CONFIG_KEY);
        return token;
    }

    // Runs one call to the service and waits for it within the time limit. False when the
    // service could not do it: the store then keeps the token in memory for the run.
    bool Call(TokenCall kind, const char* secret, std::string* found)
    {
        if (!m_context) m_context = g_main_context_new();
        g_main_context_push_thread_default(m_context);

        sPendingCall* call = new sPendingCall{kind};
        GCancellable* cancellable = g_cancellable_new();
        switch (kind)
        {
        case TokenCall::Lookup:
            secret_password_lookup(TokenSchema(), cancellable, OnCallDone, call, TOKEN_ATTRIBUTE, TOKEN_GAME, nullptr);
            break;
        case TokenCall::Store:
            secret_password_store(TokenSchema(), SECRET_COLLECTION_DEFAULT, TOKEN_LABEL, secret, cancellable, OnCallDone, call, TOKEN_ATTRIBUTE, TOKEN_GAME, nullptr);
            break;
        case TokenCall::Clear:
            secret_password_clear(TokenSchema(), cancellable, OnCallDone, call, TOKEN_ATTRIBUTE, TOKEN_GAME, nullptr);
            break;
        }

        const bool timedOut = WaitFor(call, TOKEN_SERVICE_TIMEOUT_MS);
        if (timedOut) g_cancellable_cancel(cancellable);
        if (timedOut && WaitFor(call, TOKEN_CANCEL_GRACE_MS)) call->m_abandoned = true;
        g_object_unref(cancellable);
        g_main_context_pop_thread_default(m_context);

        if (call->m_abandoned)
        {
            GiveUp("it did not answer in time");
            return false;
        }
        if (timedOut || call->m_error)
        {
            GiveUp(timedOut ? "it did not answer in time" : call->m_error->message);
            FreeCall(call);
            return false;
        }
        if (found) *found = call->m_secret ? call->m_secret : "";
        FreeCall(call);
        return true;
    }

    // Iterates the store's context until the call ends or the time is up; true when it is up.
    bool WaitFor(sPendingCall* call, guint milliseconds)
    {
        bool expired = false;
        GSource* deadline = g_timeout_source_new(milliseconds);
        g_source_set_callback(deadline, OnDeadline, &expired, nullptr);
        g_source_attach(deadline, m_context);
        while (!call->m_done && !expired) g_main_context_iteration(m_context, TRUE);
        g_source_destroy(deadline);
        g_source_unref(deadline);
        return !call->m_done;
    }

    void GiveUp(const char* reason)
    {
        m_useService = false;
        if (Core::Log)
        {
            Core::Log->Warning("Secret store (Secret Service) could not be used, so the login token is kept for this run only and will not be remembered (%s)",
                               reason);
        }
    }

    GMainContext* m_context = nullptr; // never freed: an abandoned call may still run on it
    bool m_useService = true;
    std::string m_token; // the token while the store keeps it in memory
};

cSecretTokenStore g_secretStore;
cTokenStore* g_tokenStore = nullptr;
}

cTokenStore* GetTokenStore()
{
    return g_tokenStore ? g_tokenStore : &g_secretStore;
}

void SetTokenStore(cTokenStore* store)
{
    g_tokenStore = store;
}
