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

// The game's store: the Secret Service (libsecret) where one answers, else memory for the run,
// with one warning. Its calls wait at most about two seconds, and only once per run when the
// service does not answer; main thread only. A "Game"/"Token" left in "config.ini" by older
// versions is taken out of the settings by any of the three calls, and Load returns it (and
// keeps it in the store) when no other token is kept.
// Tests put in their own store; nullptr restores the game's.
cTokenStore* GetTokenStore();
void SetTokenStore(cTokenStore* store);
