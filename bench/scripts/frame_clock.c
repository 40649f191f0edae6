// A preloaded library that times the frames of any SDL2 program from outside: after every
// SDL_GL_SwapWindow it writes one line "monotonic_ns realtime_ns slept_ns thread_cpu_ns" to the
// file named by FRAME_CLOCK_FILE. slept_ns adds up what the swapping thread spent in nanosleep
// and clock_nanosleep since the previous swap (a held frame rate, SDL_Delay), so the frame's
// own work is the interval minus that; thread_cpu_ns is that thread's CPU clock. When
// FRAME_CLOCK_CURSOR_FILE names a file, every SDL_ShowCursor that shows or hides the cursor
// writes "shown realtime_ns" there (1 shown, 0 hidden): the game hides it for exactly the time
// of play, which tells play from the pages without reading the screen or the game's log.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;

static FILE* s_out;
static pthread_t s_swapThread;
static int s_hasSwapThread;
static uint64_t s_slept;
static unsigned s_frames;

static uint64_t Now(clockid_t clock)
{
    struct timespec time;
    clock_gettime(clock, &time);
    return (uint64_t)time.tv_sec * 1000000000u + (uint64_t)time.tv_nsec;
}

static int IsSwapThread(void)
{
    return s_hasSwapThread && pthread_equal(pthread_self(), s_swapThread);
}

static void Flush(void)
{
    if (s_out) fflush(s_out);
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*real)(SDL_Window*);
    if (!real) real = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);

    if (!s_hasSwapThread)
    {
        const char* path = getenv("FRAME_CLOCK_FILE");
        s_out = path ? fopen(path, "w") : NULL;
        s_swapThread = pthread_self();
        s_hasSwapThread = 1;
        atexit(Flush);
    }
    if (!IsSwapThread() || !s_out) return;

    fprintf(s_out, "%llu %llu %llu %llu\n", (unsigned long long)Now(CLOCK_MONOTONIC), (unsigned long long)Now(CLOCK_REALTIME),
            (unsigned long long)s_slept, (unsigned long long)Now(CLOCK_THREAD_CPUTIME_ID));
    s_slept = 0u;
    // Lines reach the file within a second at 60 frames a second, whatever ends the program.
    if (++s_frames % 60u == 0u) fflush(s_out);
}

int SDL_ShowCursor(int toggle)
{
    static int (*real)(int);
    static FILE* s_cursor;
    static int s_opened;
    if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "SDL_ShowCursor");
    const int result = real(toggle);
    // -1 only asks for the state.
    if (toggle == 0 || toggle == 1)
    {
        if (!s_opened)
        {
            const char* path = getenv("FRAME_CLOCK_CURSOR_FILE");
            s_cursor = path ? fopen(path, "w") : NULL;
            s_opened = 1;
        }
        if (s_cursor)
        {
            fprintf(s_cursor, "%d %llu\n", toggle, (unsigned long long)Now(CLOCK_REALTIME));
            fflush(s_cursor);
        }
    }
    return result;
}

int nanosleep(const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(const struct timespec*, struct timespec*);
    if (!real) real = (int (*)(const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "nanosleep");
    if (!IsSwapThread()) return real(request, remaining);
    const uint64_t start = Now(CLOCK_MONOTONIC);
    const int result = real(request, remaining);
    s_slept += Now(CLOCK_MONOTONIC) - start;
    return result;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remaining)
{
    static int (*real)(clockid_t, int, const struct timespec*, struct timespec*);
    if (!real) real = (int (*)(clockid_t, int, const struct timespec*, struct timespec*))dlsym(RTLD_NEXT, "clock_nanosleep");
    if (!IsSwapThread()) return real(clock, flags, request, remaining);
    const uint64_t start = Now(CLOCK_MONOTONIC);
    const int result = real(clock, flags, request, remaining);
    s_slept += Now(CLOCK_MONOTONIC) - start;
    return result;
}
