// The token store's platform part on Linux: the desktop's Secret Service through libsecret.
//
// The store is used at start-up, login and logout only, on the main thread. Each call to the
// service is made asynchronously on a main context of its own and waited for at most
// TOKEN_SERVICE_TIMEOUT_MS, then cancelled: a locked keyring that asks for its password or a
// service that hangs costs at most that once, since the first failure switches the game's store
// to memory for the rest of the run. Without a session bus, or on a bus where no Secret Service
// answers, the call fails at once.
#include "game/cTokenStore_system.h"

#include <string>

#include <libsecret/secret.h>

namespace
{
// The longest the store waits for one answer of the Secret Service.
constexpr guint TOKEN_SERVICE_TIMEOUT_MS = 2000u;
// After cancelling, the call normally ends at once; one that does not is left behind.
constexpr guint TOKEN_CANCEL_GRACE_MS = 250u;

constexpr const char* TOKEN_ATTRIBUTE = "game";
constexpr const char* TOKEN_GAME = "vellunor";
constexpr const char* TOKEN_LABEL = "Vellunor login token";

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

// The context the calls run on; never freed, since an abandoned call may still run on it.
GMainContext* s_context = nullptr;

// Iterates the context until the call ends or the time is up; true when it is up.
bool WaitFor(sPendingCall* call, guint milliseconds)
{
    bool expired = false;
    GSource* deadline = g_timeout_source_new(milliseconds);
    g_source_set_callback(deadline, OnDeadline, &expired, nullptr);
    g_source_attach(deadline, s_context);
    while (!call->m_done && !expired) g_main_context_iteration(s_context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    return !call->m_done;
}

// Runs one call to the service and waits for it within the time limit.
bool Call(TokenCall kind, const char* secret, std::string* found, std::string* reason)
{
    if (!s_context) s_context = g_main_context_new();
    g_main_context_push_thread_default(s_context);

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
    g_main_context_pop_thread_default(s_context);

    if (call->m_abandoned)
    {
        *reason = "it did not answer in time";
        return false;
    }
    if (timedOut || call->m_error)
    {
        *reason = timedOut ? "it did not answer in time" : call->m_error->message;
        FreeCall(call);
        return false;
    }
    if (found) *found = call->m_secret ? call->m_secret : "";
    FreeCall(call);
    return true;
}
}

const char* TokenSystem::Name()
{
    return "Secret Service";
}

bool TokenSystem::Load(std::string* token, std::string* reason)
{
    return Call(TokenCall::Lookup, nullptr, token, reason);
}

bool TokenSystem::Save(const std::string& token, std::string* reason)
{
    return Call(TokenCall::Store, token.c_str(), nullptr, reason);
}

bool TokenSystem::Clear(std::string* reason)
{
    return Call(TokenCall::Clear, nullptr, nullptr, reason);
}
