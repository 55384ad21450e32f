#pragma once

#include "game/game_file.hpp"

// Fills the global Game from the game's file: the current 127-line layout or
// an older, shorter one. A malformed or out-of-range line ends the program.
void LoadGame(GameNumber game);

// Writes the global Game back in the current layout. The file is replaced
// whole when the save succeeds and left as it was when it fails. False, and
// nothing written, when the file changed on the disk since it was loaded.
bool SaveGame(GameNumber game);
