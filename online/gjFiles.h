// The client's local files: reading whole files, the trophy cache file and the credentials file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Paths relative to the working folder.
constexpr const char* GJ_CACHE_FILE = "data/gjapi_cache.dat";
constexpr const char* GJ_CACHE_HEADER = "[TROPHY]";
constexpr const char* GJ_CREDENTIALS_FILE = "../gjapi-credentials.txt";

// The longest credentials field; the character after a full field is consumed with it.
constexpr std::size_t GJ_CREDENTIAL_LENGTH = 127u;

// False when the file cannot be opened or read; the text then holds what was read. Only a
// regular file is read: a folder, a FIFO or a device (whose opening may wait for ever) is false
// at once.
bool ReadFileText(const char* path, std::string* text);

// Opens the file for appending, made when missing; only a regular file (a FIFO, whose opening
// may wait for ever, a folder or a device is none at once). The caller closes the file.
std::FILE* OpenFileForAppending(const char* path);

// Creates a new, empty file for writing under a name of its own: the prefix, "-", the process
// number, "-" and a count. Whatever exists under a name (a file, a folder, a symbolic link) is
// never opened or followed; the next name is tried. None when no file can be created; the name
// goes to the output. The caller closes the file.
std::FILE* CreateTemporaryFile(const std::string& prefix, std::string* name);

// Removes what cut-short saves left beside the file: "<path>.tmp" and "<path>.tmp-" followed by
// digits and dashes. A link goes, not what it names; a folder of such a name is left alone.
void RemoveTemporaryFiles(const char* path);

// The reply kept in a cache file: every line after the first, each ended with a line feed, with
// lines shorter than two characters (empty ones, a lone carriage return) left out.
std::string ExtractCachedReply(std::string_view fileText);

// Line 1 is the user name and line 2 the token, each at most 127 characters and cut at its first
// carriage return; a missing line gives an empty field.
void ParseCredentials(std::string_view fileText, std::string* name, std::string* token);

// GJ_OK with both fields read, or GJ_FILE_MISSING when the file cannot be opened.
int ReadCredentialsFile(std::string* name, std::string* token, const char* path = GJ_CREDENTIALS_FILE);
