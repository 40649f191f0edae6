// The online client's own error log: "gjapi_log.txt" in the working folder and a list in memory.
#pragma once

#include <string>
#include <vector>

constexpr const char* GJ_ERROR_LOG_FILE = "gjapi_log.txt";

// Appends "[hh:mm:ss] message" to the list and to the file, line breaks in the message made
// blanks; a file that cannot be written keeps the line in the list only. Main thread only, like
// the whole client.
void LogClientError(const std::string& message);

// Deletes the file while nothing has been logged in this run, so that each run starts afresh.
void ResetErrorLog();

// Every line logged in this run, oldest first.
const std::vector<std::string>& ClientErrorList();

// Forgets the lines of this run. The game never calls it: it lets tests and fuzz targets start
// from an empty list and keeps the list from growing without bound under a fuzzer.
void ClearClientErrorList();
