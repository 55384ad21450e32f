#pragma once

#include <cstdint>
#include <optional>

#include "game/game_failure.hpp"
#include "game/game_file.hpp"
#include "runtime/runtime.hpp"

// How the run ends, handed up from where its end was found to the one place
// that ends it: the status, or the failure whose report and words end it
// (its number is the status). A game number out of range is told as the
// command line's fault.
struct RunEnd {
  std::uint8_t Status = NormalEnd;
  GameFailure Failed;
  bool GameNumberRefused = false;
};

// The program's own work, once start-up is done: the banner, then one game,
// every game or the syntax text, then a closing line end; or a dry run of
// one game or every game ("--check N"), which changes nothing. Help and the
// version go to standard output alone. An option never touches a game; an
// unknown one ends with the usage status. The first failure, or a game's
// implausible timeclock, ends the work; how is its result.
RunEnd Main(int argumentCount, const char* const* arguments);

// One game's visit: whether its file was there, and how the run ends with
// it, where it does.
struct Visit {
  bool Present = false;
  std::optional<RunEnd> Ends;
};

// Resets one game if its file exists, handled with `ids`. An implausible
// timeclock stops it, the door told and shut down, and ends the run with 0.
Visit ResetGame(GameNumber game, const HeldIds& ids);

// The run's one end: a failure that a break caused ends as the break; any
// other has its report and then its words, told from the failure alone.
[[noreturn]] void EndRun(const RunEnd& end);
