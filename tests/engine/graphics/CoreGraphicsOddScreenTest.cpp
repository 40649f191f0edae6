// Screenshots of a window whose width is not a multiple of 4. Xvfb makes the window as large as
// its one screen, so this program runs only on a screen of its own (1021 x 767), once on the
// default context and once on GL 2.1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "engine/graphics/CoreGraphics.h"
#include "tests/engine/graphics/coreGLTestSupport.h"
#include "tests/engine/graphics/coreScreenshotTestSupport.h"

namespace
{
using namespace coreScreenshotTest;
}

// Any pack alignment of the context leaves the rows in place.
TEST(CoreGraphicsOddScreen, ScreenshotRowsStayInPlace)
{
    coreGLTestEngine engine;
    const int w = static_cast<int>(Core::System->GetResolution().x), h = static_cast<int>(Core::System->GetResolution().y);
    ASSERT_NE(w % 4, 0) << "the window is " << w << " wide: this program needs a screen whose width is not a multiple of 4";
    // The older context's entry really gets it.
    const char* version = std::getenv("MESA_GL_VERSION_OVERRIDE");
    if (version)
    {
        EXPECT_FLOAT_EQ(Core::Graphics->GetVersionGL(), std::strtof(version, nullptr));
    }

    const Rgb background = {20, 40, 60}, box = {200, 100, 50};
    for (const GLint alignment : {4, 8, 1})
    {
        SCOPED_TRACE(alignment);
        Fill(0, 0, w, h, background);
        Fill(w - 7, h - 5, 7, 5, box);   // top right corner
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        Core::Graphics->Screenshot("odd");
        engine.Frame();
        GLint after = 0;
        glGetIntegerv(GL_PACK_ALIGNMENT, &after);
        EXPECT_EQ(after, alignment);

        const Image image = ReadPng("odd.png");
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += image.At(x, y) != ((x >= w - 7 && y < 5) ? box : background);
        EXPECT_EQ(wrong, 0);
    }
}
