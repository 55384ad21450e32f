#pragma once

#include "game/game_file.hpp"
#include "runtime/failure.hpp"

// Each is handed the ids the game is handled with.

// Fills the global Game from the game's file: the current 127-line layout or
// an older, shorter one. A malformed or out-of-range line fails, with the
// words of the fault in the file.
Failure LoadGame(GameNumber game, const HeldIds& ids, HeldGame& held);

// Writes the global Game back in the current layout. The file is replaced
// whole when the save succeeds and left as it was when it fails. Nothing is
// written, and GameChanged told, when the file changed on the disk since it
// was loaded.
struct SaveResult {
  bool GameChanged = false;
  Failure Failed;
};
SaveResult SaveGame(GameNumber game, const HeldIds& ids, HeldGame& held);
