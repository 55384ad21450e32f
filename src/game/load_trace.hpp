#pragma once

#include <cstdint>

#include "game/text_file.hpp"
#include "runtime/short_string.hpp"

// The load in progress, kept so that a failure inside it can be told in the
// words of the file: the field of the layout being read, counted in the
// order LoadGame reads them, and where in the file's own lines it stood.
class TracedLoad {
 public:
  explicit TracedLoad(const TextFile& file);
  ~TracedLoad();
  TracedLoad(const TracedLoad&) = delete;
  TracedLoad& operator=(const TracedLoad&) = delete;
};

// The next field: a name, a flag or a real.
void NextField();
// The next field: a whole number from `low` to `high`.
void NextField(std::int32_t low, std::int32_t high);

// What was wrong with the file when a load ended with `number`: "line 12:
// player 2's counter 1 must be a whole number, not "x"". Empty when no load
// is in progress, or when the fault is not in the file's contents.
ShortString LoadFaultWords(std::uint8_t number);
