// The calling thread's voluntary context switches, for the tests that tell a call that waited
// from one a busy machine slowed (Linux only: the Windows test program does not use it).
#pragma once

#include <sys/resource.h>

// A thread that waits (a socket, a lock, a sleep) gives up the processor and counts one; one
// that is only preempted does not. A call that took long without one was slowed by a busy
// machine, not by waiting.
inline long VoluntarySwitches()
{
    rusage usage = {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
