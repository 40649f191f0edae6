// Helpers of the screenshot tests.
#include "tests/engine/graphics/coreScreenshotTestSupport.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/graphics/coreGL.h"

namespace coreScreenshotTest
{
// GoogleTest finds this overload by name lookup and uses it when a comparison fails. The int casts
// matter, since a uint8_t would stream as a character.
void PrintTo(const Rgb& colour, std::ostream* out)
{
    *out << "(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ")";
}

void Fill(int x, int y, int width, int height, const Rgb& colour)
{
    // glClear ignores the viewport but obeys the scissor, so without this the whole target would
    // be cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
    glClearColor(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

Image ReadPng(const std::string& path)
{
    Image image;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return image;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0u);
    SDL_FreeSurface(loaded);
    if (!converted) return image;
    image.width = converted->w;
    image.height = converted->h;
    for (int y = 0; y < converted->h; ++y)
    {
        // SDL may pad a row, so the step is the pitch while the copy takes width x 3 bytes.
        // Image::At relies on rows without gaps.
        const std::uint8_t* row = static_cast<const std::uint8_t*>(converted->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(converted->pitch);
        image.pixels.insert(image.pixels.end(), row, row + converted->w * 3);
    }
    SDL_FreeSurface(converted);
    return image;
}
}
