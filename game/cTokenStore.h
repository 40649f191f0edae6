// The saved login token is a credential: it lives in the desktop's secret store where one
// answers, otherwise in memory for this run only. It is never written to "config.ini".
#pragma once

#include <string>

class cTokenStore
{
public:
    virtual ~cTokenStore() = default;

    // The saved token, or "" when none is kept.
    virtual std::string Load() = 0;
    virtual void Save(const std::string& token) = 0;
    virtual void Clear() = 0;
};

// The game's store. Tests put in their own; nullptr restores the game's.
cTokenStore* GetTokenStore();
void SetTokenStore(cTokenStore* store);
