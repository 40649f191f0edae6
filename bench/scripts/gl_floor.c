// The least CPU an SDL2 OpenGL program's main thread spends per frame here: events polled, one
// clear, one triangle, the swap and a 60 Hz hold, for 600 frames in a 1024x768 window. Run it
// like the game, e.g. with Mesa's no-op driver and the frame clock:
//   cc -O2 -o /tmp/gl_floor bench/scripts/gl_floor.c $(pkg-config --cflags --libs sdl2) -lGL
//   GALLIUM_NOOP=1 FRAME_CLOCK_FILE=/tmp/floor.frames LD_PRELOAD=/tmp/frame_clock.so /tmp/gl_floor
// and read the last column's differences: what the window system and the driver cost a frame
// before the program does anything of its own.
#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <time.h>

int main(void)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("gl_floor", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) return 1;
    SDL_GL_SetSwapInterval(0);
    const double period = 1.0 / 60.0;
    for (int frame = 0; frame < 600; ++frame)
    {
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {}
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glVertex2f(-1.0f, -1.0f);
        glVertex2f(1.0f, -1.0f);
        glVertex2f(0.0f, 1.0f);
        glEnd();
        SDL_GL_SwapWindow(window);
        const double spent = (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
        if (spent < period)
        {
            const struct timespec rest = {0, (long)((period - spent) * 1e9)};
            nanosleep(&rest, NULL);
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
