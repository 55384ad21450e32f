#pragma once

#include <cstdint>
#include <span>

#include "game/game_failure.hpp"
#include "game/game_file.hpp"
#include "game/game_state.hpp"
#include "game/text_file.hpp"

// Each is handed the ids the game is handled with.

// Fills `record` from the game's file: the current 127-line layout or
// an older, shorter one. A malformed or out-of-range line fails, with the
// words of the fault in the file.
GameFailure LoadGame(GameNumber game, const HeldIds& ids, HeldGame& held, GameState& record);

// Writes `record` back in the current layout. The file is replaced
// whole when the save succeeds and left as it was when it fails. Nothing is
// written, and GameChanged told, when the file changed on the disk since it
// was loaded.
struct SaveResult {
  bool GameChanged = false;
  GameFailure Failed;
};
SaveResult SaveGame(GameNumber game, const HeldIds& ids, HeldGame& held, const GameState& record);

// The codec, which touches no file: the game's lines parsed from its bytes
// into `record`, as LoadGame reads them; `record` printed in the current
// layout into `channel`, open for writing, whose bytes no file sees before
// its close.
GameFailure ParseGame(GameNumber game, std::span<const std::uint8_t> bytes, GameState& record);
GameFailure PrintGame(GameNumber game, const GameState& record, TextFile& channel);
