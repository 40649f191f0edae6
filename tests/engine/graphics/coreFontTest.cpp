// Tests of fonts: loading from memory, bad files, text surfaces and the heights opened on demand.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include "engine/foundation/coreFile.h"
#include "engine/graphics/coreFont.h"
#include "tests/support/coreTestSupport.h"

namespace
{
// A freely licensed font of the Debian package fonts-dejavu-core.
constexpr const char* FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::mutex s_opensLock;
std::vector<int> s_opens;   // the height of every font opened, in order

std::vector<int> Opens()
{
    const std::lock_guard lock(s_opensLock);
    return s_opens;
}

coreTestEngine::Options Window()
{
    coreTestEngine::Options options;
    options.system = true;
    return options;
}

class coreFontTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(FONT_PATH)) << "install fonts-dejavu-core";
        const std::lock_guard lock(s_opensLock);
        s_opens.clear();
    }

    coreTestEngine m_engine = coreTestEngine(Window());
};
}

// Every font the engine opens passes here first, so the tests can count the opened heights.
extern "C" TTF_Font* TTF_OpenFontRW(SDL_RWops* source, int freeSource, int height)
{
    using Open = TTF_Font* (*)(SDL_RWops*, int, int);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "TTF_OpenFontRW"));
    {
        const std::lock_guard lock(s_opensLock);
        s_opens.push_back(height);
    }
    return real(source, freeSource, height);
}

TEST_F(coreFontTest, LoadsFromMemoryAtHeightOne)
{
    coreFile file(FONT_PATH);
    coreFont font;
    ASSERT_EQ(font.Load(&file), CORE_OK);
    EXPECT_EQ(Opens(), std::vector<int>{1});
    EXPECT_EQ(font.GetName(), FONT_PATH);
    EXPECT_EQ(font.GetSize(), static_cast<std::uint32_t>(std::filesystem::file_size(FONT_PATH)));
    EXPECT_EQ(file.GetData(), nullptr);   // the font took the file's buffer
    EXPECT_NE(m_engine.GetLog().Lines().find(std::string("Font <span class=\"data\">&#40;") + FONT_PATH + "&#41;</span> loaded"), std::string::npos);

    EXPECT_EQ(font.Load(&file), CORE_BAD_STATE);
    EXPECT_EQ(font.Unload(), CORE_OK);
    EXPECT_EQ(font.Unload(), CORE_BAD_STATE);
    EXPECT_NE(m_engine.GetLog().Lines().find(std::string("Font <span class=\"data\">&#40;") + FONT_PATH + "&#41;</span> unloaded"), std::string::npos);
}

TEST_F(coreFontTest, BadFilesFailWithTheirCodes)
{
    coreFont font;
    EXPECT_EQ(font.Load(nullptr), CORE_BAD_ARGUMENT);
    coreFile missing((m_engine / "missing.ttf").c_str());
    EXPECT_EQ(font.Load(&missing), CORE_FAILED_FILE);
    EXPECT_EQ(m_engine.GetLog().Lines().find("Font <span class=\"data\">&#40;" + m_engine / "missing.ttf"), std::string::npos);

    // An empty file gives no text at any height: it is warned about like a missing one.
    coreWriteText(m_engine / "empty.ttf", "");
    coreFile empty((m_engine / "empty.ttf").c_str());
    EXPECT_EQ(font.Load(&empty), CORE_FAILED_FILE);
    EXPECT_NE(m_engine.GetLog().Lines().find("<span class=\"warning\">Font <span class=\"data\">&#40;" + m_engine / "empty.ttf" + "&#41;</span> could not be loaded</span>"), std::string::npos);

    // Not a font: the warning at height 1, and the font stays half-loaded until it is unloaded.
    const std::string path = m_engine / "text.ttf";
    coreWriteText(path, "this is no font at all");
    coreFile text(path.c_str());
    EXPECT_EQ(font.Load(&text), CORE_BAD_DATA);
    EXPECT_NE(m_engine.GetLog().Lines().find("<span class=\"warning\">Font <span class=\"data\">&#40;" + path + ":1&#41;</span> could not be loaded</span>"), std::string::npos);
    EXPECT_EQ(font.CreateText("x", 20), nullptr);
    EXPECT_EQ(font.Load(&text), CORE_BAD_STATE);
    EXPECT_EQ(font.Unload(), CORE_OK);
    EXPECT_EQ(m_engine.GetLog().Lines().find("unloaded"), std::string::npos);   // it never had a name
}

TEST_F(coreFontTest, TextIsWhiteOnBlackAndEmptyTextIsOneSpace)
{
    coreFile file(FONT_PATH);
    coreFont font;
    ASSERT_EQ(font.Load(&file), CORE_OK);

    SDL_Surface* text = font.CreateText("Vellunor", 24);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->format->BitsPerPixel, 8);
    ASSERT_NE(text->format->palette, nullptr);
    const SDL_Color background = text->format->palette->colors[0], foreground = text->format->palette->colors[text->format->palette->ncolors - 1];
    EXPECT_EQ(background.r + background.g + background.b, 0);
    EXPECT_EQ(foreground.r + foreground.g + foreground.b, 3 * 255);
    SDL_FreeSurface(text);

    SDL_Surface* space = font.CreateText(" ", 24);
    SDL_Surface* empty = font.CreateText("", 24);
    SDL_Surface* none = font.CreateText(nullptr, 24);
    ASSERT_NE(space, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_GT(empty->w, 0);
    EXPECT_EQ(empty->w, space->w);
    EXPECT_EQ(empty->h, space->h);
    EXPECT_EQ(none->w, space->w);
    SDL_FreeSurface(space);
    SDL_FreeSurface(empty);
    SDL_FreeSurface(none);

    SDL_Surface* glyph = font.CreateGlyph('A', 24);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->format->BitsPerPixel, 8);
    SDL_FreeSurface(glyph);
}

// Each height is opened once, when it is first rendered; unloading closes them all, and the
// next load starts again with height 1 only.
TEST_F(coreFontTest, HeightsAreOpenedOnceOnDemand)
{
    coreFile file(FONT_PATH);
    coreFont font;
    ASSERT_EQ(font.Load(&file), CORE_OK);
    for (const int height : {20, 30, 20, 30, 20})
    {
        SDL_Surface* surface = font.CreateText("Hg", height);
        ASSERT_NE(surface, nullptr);
        SDL_FreeSurface(surface);
    }
    SDL_FreeSurface(font.CreateGlyph('H', 30));
    EXPECT_EQ(Opens(), (std::vector<int>{1, 20, 30}));

    EXPECT_EQ(font.Unload(), CORE_OK);
    coreFile again(FONT_PATH);
    ASSERT_EQ(font.Load(&again), CORE_OK);
    EXPECT_EQ(Opens(), (std::vector<int>{1, 20, 30, 1}));
    SDL_FreeSurface(font.CreateText("Hg", 20));
    EXPECT_EQ(Opens(), (std::vector<int>{1, 20, 30, 1, 20}));

    // A taller height renders a taller line.
    SDL_Surface* small = font.CreateText("Hg", 12);
    SDL_Surface* large = font.CreateText("Hg", 48);
    EXPECT_LT(small->h, large->h);
    SDL_FreeSurface(small);
    SDL_FreeSurface(large);
}
