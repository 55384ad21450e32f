#pragma once

#include "game/game_file.hpp"

// The program's own work, once start-up is done: the banner, then one game,
// every game or the syntax text, then a closing line end; or a dry run of
// one game or every game ("--check N"), which changes nothing. Help and the
// version go to standard output alone. An option never touches a game; an
// unknown one ends with the usage status.
void Main(int argumentCount, const char* const* arguments);

// Resets one game if its file exists; whether it did.
bool ResetGame(GameNumber game);
