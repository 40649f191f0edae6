// The token store's platform part on Windows: the Credential Manager, one generic credential
// named for the game in the user's store. Its calls answer at once; they fail where the user
// has no credential store (some service and guest accounts).
#include "game/cTokenStore_system.h"

#include <windows.h>
#include <wincred.h>

#include <cstdio>

namespace
{
// The credential's name; it holds the token's bytes.
wchar_t TOKEN_TARGET[] = L"Vellunor login token";

std::string Describe(const char* call, DWORD error)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%s failed with error %lu", call, static_cast<unsigned long>(error));
    return text;
}
}

const char* TokenSystem::Name()
{
    return "Windows Credential Manager";
}

bool TokenSystem::Load(std::string* token, std::string* reason)
{
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(TOKEN_TARGET, CRED_TYPE_GENERIC, 0u, &credential))
    {
        const DWORD error = GetLastError();
        if (error != ERROR_NOT_FOUND)
        {
            *reason = Describe("CredReadW", error);
            return false;
        }
        token->clear();
        return true;
    }
    token->assign(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    CredFree(credential);
    return true;
}

bool TokenSystem::Save(const std::string& token, std::string* reason)
{
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = TOKEN_TARGET;
    credential.CredentialBlobSize = static_cast<DWORD>(token.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(token.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (CredWriteW(&credential, 0u)) return true;
    *reason = Describe("CredWriteW", GetLastError());
    return false;
}

bool TokenSystem::Clear(std::string* reason)
{
    if (CredDeleteW(TOKEN_TARGET, CRED_TYPE_GENERIC, 0u)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return true;
    *reason = Describe("CredDeleteW", error);
    return false;
}
