// Settings supplied with the build (the CMake cache variables of the same names), never written
// in the code: the service's scheme and host, and the game's private key for signing requests.
#pragma once

// For example "https://api.gamejolt.com", without a trailing "/".
extern const char* const GJ_SERVICE_ROOT;
// 32 lowercase hexadecimal digits, or empty in a build without a key: every request then fails.
extern const char* const GJ_PRIVATE_KEY;
