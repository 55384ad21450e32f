#pragma once

#include <cstdint>
#include <source_location>

#include "host/files.hpp"
#include "runtime/failure.hpp"

// Where reading stands in a file's own lines, for telling a sysop where a
// fault lies: a CR, and an LF not after a CR, each end a line, as an editor
// counts them.
constexpr int TokenShown = 20;
struct ReadingPlace {
  int Line = 1;                  // the line of the next byte
  std::uint8_t Previous = '\n';  // the byte last consumed; a line end before the first
  int TokenLine = 0;             // where the last number's token began
  char Token[TokenShown] = {};   // its first bytes
  int TokenLength = 0;
  bool TokenCut = false;         // it had more
  bool PastEnd = false;          // a read wanted a value after the file's last byte
  int RunOnLine = 0;             // a line skipped on to the file's end through LF line ends; 0: none
  int LostReturnLine = 0;        // a line of CR LF lines that ends in LF alone; 0: none
  // Whether the file holds a CR anywhere (the game's own save ends every
  // line in CR LF, and would leave a lone LF among them); -1: not yet looked.
  int AnyCarriageReturn = -1;
};

// The field of a game's layout that a load had in hand when it failed, and
// where it stood in the file: what the words of a fault of the contents need.
struct LoadFault {
  int Field = 0;       // its line in the layout; 0: no field in hand
  int FieldAtEnd = 0;  // the field being read when the file's end was first passed; 0: not yet
  bool WholeNumber = false;
  bool Malformed = false;  // the number was malformed too, and read as 0
  std::int32_t Low = 0;
  std::int32_t High = 0;
  ReadingPlace Reading;
};

// A failure of the work on the games, as its words tell it: the run-time
// error, the host's cause where it named this error's, the game concerned,
// and for a load the field and where in the file it stood. It is handed up
// as the result of each call to the run's one end, which tells it from this
// alone.
struct [[nodiscard]] GameFailure : Failure {
  GameFailure() = default;
  // A failure below the games (a real too large, a range) as the games' own.
  GameFailure(const Failure& error) : Failure(error) {}  // NOLINT(google-explicit-constructor)

  FileFailure Cause = FileFailure::None;
  int Game = 0;           // 0: none; the words name the program
  bool AtTheEnd = false;  // the end's own sync of the games' directory
  bool ByBreak = false;   // a break ended the wait that failed: the run ends as the break
  LoadFault Load;
};

// The failure of a host call that answered `cause`, with its number.
GameFailure HostFailure(FileFailure cause, std::source_location where = std::source_location::current());
// The same, of `game`, whose words then tell the cause.
GameFailure FailureWithCause(FileFailure cause, int game,
                             std::source_location where = std::source_location::current());
