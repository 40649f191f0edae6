// Result codes of the online client; every operation returns exactly one of them.
#pragma once

// The values are bits so that a caller can test several codes with one mask.
constexpr int GJ_OK = 0;
constexpr int GJ_WRONG_STATE = 1;     // the call does not fit the client's state
constexpr int GJ_BAD_ARGUMENT = 2;    // a missing or invalid argument, or a reply with nothing in it
constexpr int GJ_API_FAILED = 4;      // a transfer failed or the service refused the request
constexpr int GJ_DECLINED = 8;        // refused here without asking the service
constexpr int GJ_NO_USER = 16;        // nobody is logged in
constexpr int GJ_NO_DATA = 32;        // nothing cached, or nothing matched
constexpr int GJ_NO_NETWORK = 64;     // no answer at all, or no transfer could be started
constexpr int GJ_FILE_MISSING = 128;  // the credentials file cannot be opened
