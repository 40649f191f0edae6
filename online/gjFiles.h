// The client's local files: reading whole files, the trophy cache file and the credentials file.
#pragma once

#include <string>
#include <string_view>

// Paths relative to the working folder.
constexpr const char* GJ_CACHE_FILE = "data/gjapi_cache.dat";
constexpr const char* GJ_CACHE_HEADER = "[TROPHY]";
constexpr const char* GJ_CREDENTIALS_FILE = "../gjapi-credentials.txt";

// The longest credentials field; the character after a full field is consumed with it.
constexpr std::size_t GJ_CREDENTIAL_LENGTH = 127u;

// False when the file cannot be opened or read; the text then holds what was read.
bool ReadFileText(const char* path, std::string* text);

// The reply kept in a cache file: every line after the first, each ended with a line feed, with
// lines shorter than two characters (empty ones, a lone carriage return) left out.
std::string ExtractCachedReply(std::string_view fileText);

// Line 1 is the user name and line 2 the token, each at most 127 characters and cut at its first
// carriage return; a missing line gives an empty field.
void ParseCredentials(std::string_view fileText, std::string* name, std::string* token);

// GJ_OK with both fields read, or GJ_FILE_MISSING when the file cannot be opened.
int ReadCredentialsFile(std::string* name, std::string* token, const char* path = GJ_CREDENTIALS_FILE);
