// The online service's trophy ids as the game's rules name them, by the game's trophy index
// (also the order the game shows them in); the first four are the secret ones. Written here, not
// taken from the game, so that a test holds the game to them.
#pragma once

constexpr int SERVICE_TROPHY_IDS[15] = {4666, 4635, 8325, 8327, 8326, 4665, 4637, 8328, 8329, 4636, 4667, 8330, 4638, 8331, 4671};
constexpr int SERVICE_SECRET_TROPHIES = 4;
