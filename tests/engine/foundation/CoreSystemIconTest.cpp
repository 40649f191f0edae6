// Tests of the window icon, read back from the X server (SDL has no getter for it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "engine/foundation/Core.h"
#include "engine/foundation/CoreSystem.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// The icon the X server holds for the window: width, height, then one ARGB value per pixel.
std::vector<unsigned long> WindowIconProperty(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};

    Display* display = info.info.x11.display;
    Atom type = None;
    int format = 0;
    unsigned long count = 0u, remaining = 0u;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, info.info.x11.window, icon, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success) return {};

    // Format 32 comes as longs, whatever their size, and Xlib may extend their sign.
    std::vector<unsigned long> values;
    for (unsigned long i = 0u; data && format == 32 && i < count; ++i) values.push_back(reinterpret_cast<unsigned long*>(data)[i] & 0xFFFFFFFFu);
    if (data) XFree(data);
    return values;
}
}

TEST(CoreSystem, WindowIconFromAFileAndFilesThatGiveNone)
{
    coreTestEngine::Options options;
    options.system = true;
    options.resourceManager = true;
    coreTestEngine engine(options);
    ASSERT_EQ(WindowIconProperty(Core::System->GetWindow()), std::vector<unsigned long>());

    // Three by two pixels, so width and height cannot be mixed up; one pixel differs.
    const std::string png = engine / "icon.png";
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(image, nullptr);
    SDL_FillRect(image, nullptr, 0xFF204060u);
    const SDL_Rect corner = {2, 1, 1, 1};
    SDL_FillRect(image, &corner, 0x80FF0000u);
    ASSERT_EQ(IMG_SavePNG(image, png.c_str()), 0);
    SDL_FreeSurface(image);

    Core::System->SetWindowIcon(png.c_str());
    const std::vector<unsigned long> expected = {3u, 2u, 0xFF204060u, 0xFF204060u, 0xFF204060u, 0xFF204060u, 0xFF204060u, 0x80FF0000u};
    EXPECT_EQ(WindowIconProperty(Core::System->GetWindow()), expected);

    // A file that does not decode, a missing and an empty one keep the icon there is. The empty
    // one is warned about like the missing one (whose warning comes from the file).
    coreWriteText(engine / "broken.png", "not an image at all");
    coreWriteText(engine / "empty.png", "");
    Core::System->SetWindowIcon((engine / "broken.png").c_str());
    Core::System->SetWindowIcon((engine / "missing.png").c_str());
    Core::System->SetWindowIcon((engine / "empty.png").c_str());
    EXPECT_EQ(WindowIconProperty(Core::System->GetWindow()), expected);
    EXPECT_NE(engine.GetLog().Lines().find("<span class=\"warning\">Icon <span class=\"data\">&#40;" + engine / "empty.png" + "&#41;</span> could not be loaded</span>"), std::string::npos);
    EXPECT_NE(engine.GetLog().Lines().find("File <span class=\"data\">&#40;" + engine / "missing.png" + "&#41;</span> could not be opened"), std::string::npos);
    EXPECT_EQ(engine.GetLog().Lines().find("Icon <span class=\"data\">&#40;" + engine / "missing.png"), std::string::npos);
}
