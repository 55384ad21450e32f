#pragma once

#include "game/game_file.hpp"

// The program's own work, once start-up is done: the banner, then one game,
// every game, or the syntax text, then a closing line end.
void Main(int argumentCount, const char* const* arguments);

// Resets one game if its file exists.
void ResetGame(GameNumber game);
