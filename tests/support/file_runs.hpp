#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/files.hpp"
#include "support/fault_costs.hpp"

// Runs of the game files as the program makes them, on either host.

inline constexpr char OldGame[] = "old game\r\n";
inline constexpr char NewGame[] = "new game, a little longer\r\n";

// A save's answer as the tests compare it: 0, the failure's number, or
// ChangedMeanwhile, which is none of them (each fits the byte of a status).
inline constexpr FileError ChangedMeanwhile = 256;
FileError AnswerOf(const SavedGame& saved);

// The game a test's last read took, which a save of its name replaces, as
// the program's own save replaces the game it loaded. It is let go as a
// game directory is entered or left: a game is never held past its
// directory's run.
HeldGame& LastRead();

// Replaces `name` through Files(); an answer as above. The host's cause
// goes into `cause` where one is given.
FileError Replace(const std::string& name, const std::string& bytes, FileFailure* cause = nullptr);
// Reads `name` whole through Files(); 0 or the first failure's number, its
// cause as above.
FileError ReadThrough(const std::string& name, std::string& bytes, FileFailure* cause = nullptr);
// Loads `name` and saves `bytes` over it, as the program does; 0 or the
// first failure's number.
FileError LoadAndSave(const std::string& name, const std::string& bytes);

// The calls of the host's file table that `work` makes when nothing fails,
// in order, with the name each was given ("" for one on an open file) and
// its row in the host's table of costs.
struct Calls {
  std::vector<std::string> Kinds;
  std::vector<std::string> Names;
  std::vector<const CallCost*> Costs;
};

// `work` saves NewGame over WAR07.DAT, which holds OldGame, in a game
// directory of its own each time. A failure at any of its calls, of any
// class the host's tests inject, up to the last rename leaves the old file
// whole and nothing beside it, and is reported, unless the documented cost
// of the call's failure is none; after the rename the new file is whole.
void ExpectAFaultAtEveryCallLeavesAWholeGame(const std::function<FileError()>& work);
// The calls `work` makes, as above, when nothing fails.
Calls CallsOf(const std::function<FileError()>& work);
