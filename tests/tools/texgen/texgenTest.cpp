// Tests of the texture generator and the game's font: every texture decodes with the engine's
// image decoder at its intended size and depth, the soft effects fade out before their edges,
// and the font has every character the game prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/foundation/coreImage.h"
#include "tests/support/coreTestSupport.h"
#include "tools/texgen/texgenTextures.h"

namespace
{
// SDL_ttf for the test program's length.
class TextLibrary final
{
public:
    TextLibrary() { EXPECT_EQ(TTF_Init(), 0); }
    ~TextLibrary() { TTF_Quit(); }
};

struct Decoded
{
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<std::uint8_t> alpha; // empty for 24-bit images
};

// Writes the texture as the tool does and reads it back through the engine's decoder.
Decoded WriteAndDecode(const texgenTexture& texture, const coreTestFolder& folder)
{
    const std::string path = folder / texture.file;
    EXPECT_EQ(DrawTexture(texture, VELLUNOR_GAME_FONT_SOURCE).Save(path, texture.isOpaque), "");
    const std::vector<std::uint8_t> bytes = coreReadBytes(path);
    SDL_Surface* surface = coreDecodeImage(bytes.data(), bytes.size(), "png");
    Decoded decoded;
    if (!surface) return decoded;
    decoded.width = surface->w;
    decoded.height = surface->h;
    decoded.bits = surface->format->BitsPerPixel;
    if (decoded.bits == 32)
    {
        SDL_Surface* pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        for (int y = 0; y < pixels->h; ++y)
            for (int x = 0; x < pixels->w; ++x) decoded.alpha.push_back(static_cast<const std::uint8_t*>(pixels->pixels)[static_cast<std::size_t>(y) * pixels->pitch + 4u * x + 3u]);
        SDL_FreeSurface(pixels);
    }
    SDL_FreeSurface(surface);
    return decoded;
}
}

TEST(texgen, EveryTextureDecodesAtItsSizeAndDepth)
{
    TextLibrary text;
    coreTestFolder folder;
    // Name: width and height. The 42 textures the game registers, then the bear's and the ones
    // the game loads directly (window icon, cursors).
    const std::map<std::string, std::pair<int, int>> expected = {
        {"background.png", {256, 256}},
        {"background_norm.png", {256, 256}},
        {"button_full_score.png", {96, 96}},
        {"button_full_trophy.png", {96, 96}},
        {"button_ok.png", {96, 96}},
        {"button_cancel.png", {96, 96}},
        {"button_login.png", {96, 96}},
        {"button_move.png", {96, 96}},
        {"button_jump.png", {96, 96}},
        {"button_pause.png", {96, 96}},
        {"button_play.png", {96, 96}},
        {"button_score.png", {108, 108}},
        {"button_time.png", {108, 108}},
        {"button_trophy.png", {108, 108}},
        {"button_config.png", {108, 108}},
        {"button_scroll.png", {96, 96}},
        {"button_logout.png", {96, 96}},
        {"default_black.png", {16, 16}},
        {"drink_mojito.png", {256, 256}},
        {"drink_sunrise.png", {256, 256}},
        {"drink_citrus.png", {128, 128}},
        {"drink_blue.png", {256, 256}},
        {"drink_cola.png", {256, 256}},
        {"drink_cola_glass.png", {256, 256}},
        {"effect_shadow.png", {128, 128}},
        {"effect_particle.png", {64, 64}},
        {"effect_wave.png", {256, 256}},
        {"game_logo.png", {768, 384}},
        {"gamejolt_logo.png", {736, 92}},
        {"gamejolt_jolt.png", {72, 72}},
        {"google_controller.png", {256, 128}},
        {"icon_power.png", {54, 54}},
        {"icon_speed.png", {54, 54}},
        {"icon_load.png", {54, 54}},
        {"icon_audio_1.png", {54, 54}},
        {"icon_audio_2.png", {54, 54}},
        {"icon_success.png", {64, 64}},
        {"icon_trophy.png", {128, 128}},
        {"tolvik_logo.png", {512, 256}},
        {"rock.png", {256, 256}},
        {"trophy_1.png", {96, 96}},
        {"trophy_2.png", {96, 96}},
        {"bear.png", {128, 128}},
        {"game_icon.png", {64, 64}},
        {"default_cursor_low.png", {32, 32}},
        {"default_cursor.png", {48, 48}},
    };
    std::set<std::string> names;
    for (const texgenTexture& texture : GameTextures())
    {
        names.insert(texture.file);
        const Decoded decoded = WriteAndDecode(texture, folder);
        ASSERT_NE(expected.find(texture.file), expected.end()) << texture.file;
        EXPECT_EQ(decoded.width, expected.at(texture.file).first) << texture.file;
        EXPECT_EQ(decoded.height, expected.at(texture.file).second) << texture.file;
        EXPECT_EQ(decoded.bits, texture.isOpaque ? 24 : 32) << texture.file;
    }
    EXPECT_EQ(names.size(), expected.size());
}

// Effects are drawn as sprites on squares: their alpha must reach zero before the square's edge
// or the square shows, and they must have a visible body.
TEST(texgen, SoftEffectsFadeOutBeforeTheirEdges)
{
    TextLibrary text;
    coreTestFolder folder;
    for (const texgenTexture& texture : GameTextures())
    {
        if (texture.file.rfind("effect_", 0) != 0) continue;
        const Decoded decoded = WriteAndDecode(texture, folder);
        ASSERT_EQ(decoded.alpha.size(), static_cast<std::size_t>(decoded.width * decoded.height)) << texture.file;
        int strongest = 0;
        for (int y = 0; y < decoded.height; ++y)
            for (int x = 0; x < decoded.width; ++x)
            {
                const int alpha = decoded.alpha[static_cast<std::size_t>(y) * decoded.width + x];
                strongest = std::max(strongest, alpha);
                if (x == 0 || y == 0 || x == decoded.width - 1 || y == decoded.height - 1)
                {
                    EXPECT_EQ(alpha, 0) << texture.file << " at " << x << ", " << y;
                }
            }
        EXPECT_GT(strongest, 200) << texture.file;
    }
}

TEST(texgen, LogosCarryTheirWords)
{
    TextLibrary text;
    // Text drawn with the game's font covers a good part of its box; a font that could not be
    // opened would draw nothing.
    texgenCanvas canvas(400, 100);
    EXPECT_GT(canvas.Text(VELLUNOR_GAME_FONT_SOURCE, "Vellunor", coreVector2(200.0f, 50.0f), 60.0f, 380.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f)), 150.0f);
    int covered = 0;
    for (int y = 0; y < canvas.GetHeight(); ++y)
        for (int x = 0; x < canvas.GetWidth(); ++x) covered += canvas.At(x, y).w > 0.5f;
    EXPECT_GT(covered, 2000);
    EXPECT_EQ(canvas.Text("/nonexistent/font.ttf", "Vellunor", coreVector2(200.0f, 50.0f), 60.0f, 380.0f, texgenColor(1.0f, 1.0f, 1.0f, 1.0f)), 0.0f);
}

// The menu lays labels, buttons and box edges beside or over the logos (intro, options page,
// guest dialog). Each picture must leave those places clear, or it covers them: it is drawn
// after them, over the same spot. Places are in the menu's units (the window's height, y up),
// worked out from the menu's layout numbers; a label's place is its text's size in the font at
// the label's height (on an 800-pixel window, rendered at 0.95 of the height).
TEST(texgen, LogosLeaveTheMenusNeighboursClear)
{
    TextLibrary text;
    struct sArea
    {
        std::string what;
        float left, bottom, right, top;
    };
    const auto label = [](const char* what, int height, float x, float y)
    {
        const int pixels = static_cast<int>(static_cast<float>(height) * 0.95f);
        TTF_Font* font = TTF_OpenFont(VELLUNOR_GAME_FONT_SOURCE, pixels);
        int width = 0, rows = 0;
        if (font) TTF_SizeUTF8(font, what, &width, &rows);
        if (font) TTF_CloseFont(font);
        EXPECT_GT(width, 0) << what;
        const float halfWidth = 0.5f * static_cast<float>(width) / 760.0f, halfHeight = 0.5f * static_cast<float>(rows) / 760.0f;
        return sArea{what, x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
    };
    // The edge of a box drawn with "2d_border_program" is 0.62 x 0.0165 wide.
    const float edge = 0.62f * 0.0165f;
    const struct
    {
        const char* page;
        const char* file;
        float x, y, width, height;
        std::vector<sArea> clear;
    } placements[] = {
        {"intro", "tolvik_logo.png", 0.0f, 0.13333f, 0.477865f, 0.2389325f, {label("MADE BY", 29, 0.0f, 0.176f), label("FOR", 29, 0.0f, -0.06667f)}},
        {"intro", "gamejolt_logo.png", 0.0f, -0.13333f, 0.682665f, 0.0853331f, {label("FOR", 29, 0.0f, -0.06667f)}},
        // x from the window's left edge.
        {"options",
         "gamejolt_logo.png",
         0.413f,
         -0.238f,
         0.6144f,
         0.0768f,
         {{"outside the left box", -1.0f, -1.0f, 0.15f + edge, 1.0f},
          {"CONFIG", 0.03f, -0.29f, 0.13f, -0.19f},
          {"log-in button", 0.63f, -0.2585f, 0.705f, -0.1835f},
          label("LOG INTO", 21, 0.413f, -0.195f)}},
        // x from the window's middle; the login box is 0.62 wide around 0.
        {"guest dialog",
         "gamejolt_logo.png",
         -0.047f,
         0.14f,
         0.6144f,
         0.0768f,
         {{"outside the login box", -1.0f, -1.0f, -0.31f + edge, 1.0f},
          {"dialog log-in button", 0.17f, 0.1195f, 0.245f, 0.1945f},
          label("OR LOG INTO", 21, -0.047f, 0.183f)}},
    };

    const std::vector<texgenTexture> textures = GameTextures();
    for (const auto& placement : placements)
    {
        const auto texture = std::find_if(textures.begin(), textures.end(), [&](const texgenTexture& entry)
                                          { return entry.file == placement.file; });
        ASSERT_NE(texture, textures.end());
        const texgenCanvas canvas = DrawTexture(*texture, VELLUNOR_GAME_FONT_SOURCE);
        std::map<std::string, int> covered;
        int drawn = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y)
            for (int x = 0; x < canvas.GetWidth(); ++x)
            {
                // Even a faint glow over a label dims it.
                if (canvas.At(x, y).w < 0.05f) continue;
                ++drawn;
                const float px = placement.x + placement.width * ((static_cast<float>(x) + 0.5f) / static_cast<float>(canvas.GetWidth()) - 0.5f);
                const float py = placement.y + placement.height * (0.5f - (static_cast<float>(y) + 0.5f) / static_cast<float>(canvas.GetHeight()));
                for (const sArea& area : placement.clear)
                    if (px > area.left && px < area.right && py > area.bottom && py < area.top) ++covered[area.what];
            }
        for (const sArea& area : placement.clear) EXPECT_EQ(covered[area.what], 0) << placement.file << " on the " << placement.page << " covers " << area.what;
        EXPECT_GT(drawn, canvas.GetWidth() * canvas.GetHeight() / 10) << placement.file;
    }
}

// The game prints ASCII only (texts, numbers, names typed in the login boxes): the font must
// have every printable ASCII character, lower case included.
TEST(texgen, GameFontHasEveryPrintedCharacter)
{
    TextLibrary text;
    TTF_Font* font = TTF_OpenFont(VELLUNOR_GAME_FONT_SOURCE, 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    std::string missing;
    for (Uint16 character = 32u; character < 127u; ++character)
    {
        if (!TTF_GlyphIsProvided(font, character)) missing.push_back(static_cast<char>(character));
    }
    EXPECT_EQ(missing, "");
    // Lower and upper case are different letters, not the same capitals.
    int lower = 0, upper = 0, height = 0;
    TTF_SizeUTF8(font, "a", &lower, &height);
    TTF_SizeUTF8(font, "A", &upper, &height);
    EXPECT_NE(lower, upper);
    TTF_CloseFont(font);
}
