// The game's own models: the rock, the drinks with their straws and glasses, the bear, the light
// beam and the unit cube and square, built from the tool's shapes.
#pragma once

#include <string>
#include <vector>

#include "tools/md5mesh/toolMesh.h"

// The rock's farthest vertex from its centre. The game rests the rock on the floor with it
// (centre height = radius x size - 20), so the model is scaled to exactly this radius; twice it
// times the rock's size matches the width of the rock's ground shadow (2.344 x size).
constexpr float TOOL_ROCK_RADIUS = 1.172f;

struct toolGameModel final
{
    std::string file;   // file name in the game's model folder
    std::string shader; // one token: the texture the model is made for
    toolMesh mesh;
};

// Every model in a fixed order; the same call always gives the same vertices.
std::vector<toolGameModel> MakeGameModels();
