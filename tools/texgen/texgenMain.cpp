// vellunor_texgen: draws the game's textures into a folder, and writes preview sheets of the
// textures and the models.
#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include "tools/texgen/texgenPreview.h"
#include "tools/texgen/texgenTextures.h"

namespace
{
constexpr const char* USAGE =
    "usage: vellunor_texgen textures FONT FOLDER            (every texture of the game)\n"
    "       vellunor_texgen sheet FONT TEXTURES OUTPUT.png  (all textures on one page)\n"
    "       vellunor_texgen models FONT MODELS TEXTURES OUTPUT.png  (every model, drawn)\n"
    "FONT is the game's font file; folders must exist.\n";

// Returns the exit code along with printing, so callers can report and leave in one statement.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "vellunor_texgen: %s\n", message.c_str());
    return 1;
}

int WriteTextures(const std::string& font, const std::string& folder)
{
    // Stops at the first texture that cannot be saved; those written before it stay in the folder.
    for (const texgenTexture& texture : GameTextures())
    {
        const std::string error = DrawTexture(texture, font).Save(folder + "/" + texture.file, texture.isOpaque);
        if (!error.empty()) return Fail(error);
    }
    return 0;
}
}

int main(int argc, char** argv)
{
    // Every command needs at least a font and one path; the exact count is checked per command
    // below, so a surplus argument also ends in the usage text.
    if (argc < 4)
    {
        std::fputs(USAGE, stderr);
        return 1;
    }
    const std::string command = argv[1], font = argv[2];
    if (TTF_Init() != 0) return Fail(std::string("SDL_ttf could not start (SDL: ") + TTF_GetError() + ")");
    // Text is drawn with the font at every use; a missing font must stop the build, not give
    // logos without words.
    TTF_Font* check = TTF_OpenFont(font.c_str(), 12);
    if (!check)
    {
        TTF_Quit();
        return Fail("the font " + font + " could not be opened (SDL: " + TTF_GetError() + ")");
    }
    TTF_CloseFont(check);

    // Starts as failure, so an unknown command or a wrong argument count prints the usage and
    // still returns 1.
    int result = 1;
    std::string error;
    if (command == "textures" && argc == 4)
        result = WriteTextures(font, argv[3]);
    else if (command == "sheet" && argc == 5)
        result = (error = WriteTextureSheet(font, argv[3], argv[4])).empty() ? 0 : Fail(error);
    else if (command == "models" && argc == 6)
        result = (error = WriteModelSheet(font, argv[3], argv[4], argv[5])).empty() ? 0 : Fail(error);
    else
        std::fputs(USAGE, stderr);
    // Reached by success and failure alike, since the commands hand back a code instead of
    // exiting.
    TTF_Quit();
    return result;
}
