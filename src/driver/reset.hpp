#pragma once

#include <cstdint>

#include "game/game_file.hpp"
#include "runtime/failure.hpp"

// The program's own work, once start-up is done: the banner, then one game,
// every game or the syntax text, then a closing line end; or a dry run of
// one game or every game ("--check N"), which changes nothing. Help and the
// version go to standard output alone. An option never touches a game; an
// unknown one ends with the usage status. The first failure ends the work
// and is its result.
Failure Main(int argumentCount, const char* const* arguments);

// Resets one game if its file exists, handled with `ids`: whether it did,
// or why it failed.
Presence ResetGame(GameNumber game, const HeldIds& ids);

// The end of the run: with `status`, or with the failure's report and then
// its words, told from the failure alone.
[[noreturn]] void EndRun(std::uint8_t status, const Failure& failure = {});
