// The platform's secret store under the game's token store: the Secret Service on Linux, the
// Credential Manager on Windows. Each call returns false, with the reason, when the store could
// not be used; nothing is kept then. Main thread only.
#pragma once

#include <string>

namespace TokenSystem
{
// The store's name for the log.
const char* Name();
// The kept token, or "" when none is kept.
bool Load(std::string* token, std::string* reason);
bool Save(const std::string& token, std::string* reason);
// Nothing to remove is no failure.
bool Clear(std::string* reason);
}
