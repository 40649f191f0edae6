// Preview sheets of the generated data, for people to look at: every texture on one page, and
// every model drawn by a small software rasteriser from the game camera's angle.
#pragma once

#include <string>

// Both return an empty text on success, else what went wrong.
std::string WriteTextureSheet(const std::string& font, const std::string& textureFolder, const std::string& output);
std::string WriteModelSheet(const std::string& font, const std::string& modelFolder, const std::string& textureFolder, const std::string& output);
