#pragma once

#include <cstdint>

#include "game/game_failure.hpp"
#include "game/text_file.hpp"
#include "runtime/short_string.hpp"

// The load in progress, kept so that a failure inside it can be told in the
// words of the file: the field of the layout being read, counted in the
// order LoadGame reads them, and where in the file's own lines it stood.
class LoadTrace {
 public:
  explicit LoadTrace(const TextFile& file) : file_(file) {}

  // The next field: a name, a flag or a real.
  void NextField();
  // The next field: a whole number from `low` to `high`.
  void NextField(std::int32_t low, std::int32_t high);

  // Where the load stands now; `malformed`: the number in hand was malformed.
  LoadFault Fault(bool malformed) const;

 private:
  void Advance(bool wholeNumber, std::int32_t low, std::int32_t high);

  const TextFile& file_;
  LoadFault fault_;
};

// What was wrong with the file when a load ended with the failure: "line
// 12: player 2's counter 1 must be a whole number, not "x"". Empty when no
// field of a load was in hand, or when the fault is not in the file's
// contents.
ShortString LoadFaultWords(const GameFailure& failure);
