// Result codes of engine operations.
#pragma once

// CORE_PENDING is not a failure: the operation is not finished yet and is called again later.
enum coreStatus : int
{
    CORE_OK = 0,
    CORE_PENDING = 10,
    CORE_FAILED_FILE = -10,
    CORE_FAILED_SYSTEM = -30,
    CORE_BAD_STATE = -110,
    CORE_BAD_ARGUMENT = -120,
    CORE_BAD_DATA = -130
};
