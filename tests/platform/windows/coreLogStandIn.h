// The Windows platform test's stand-in for the engine log: warning lines are kept in memory.
#pragma once

#include <string>

// Every warning written since the last clear, one line each.
std::string coreStandInWarnings();
void coreStandInClearWarnings();
