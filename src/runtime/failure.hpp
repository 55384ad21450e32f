#pragma once

#include <cstdint>
#include <source_location>

// What ended the run, made where the answer came and handed up as the result
// of each call to the end of the program: the run-time error's number and
// the source place of the failed check, which its report gives.
struct [[nodiscard]] Failure {
  std::uint8_t Number = 0;  // 0: nothing failed
  std::source_location Place;

  explicit operator bool() const { return Number != 0; }
};
