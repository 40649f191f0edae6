// The game's textures: each one's file name, size and drawing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/texgen/texgenCanvas.h"

struct texgenTexture final
{
    std::string file; // file name in the game's texture folder
    int width;
    int height;
    bool isOpaque; // written as 24-bit RGB instead of 32-bit RGBA
    std::function<void(texgenCanvas* canvas, const std::string& font)> draw;
};

// Every texture of the game in a fixed order; drawing is deterministic.
std::vector<texgenTexture> GameTextures();

// Draws one texture into a new canvas of its size.
texgenCanvas DrawTexture(const texgenTexture& texture, const std::string& font);
