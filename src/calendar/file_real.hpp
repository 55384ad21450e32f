#pragma once

#include <cstdint>
#include <source_location>

#include "calendar/extended.hpp"
#include "runtime/failure.hpp"

// The real of the game file and of every moment: zero, or ±m × 2^q with a
// 40-bit m (2^39 <= m < 2^40) and -167 <= q <= 87.
class FileReal {
 public:
  static constexpr std::int32_t MinExponent = -167;
  static constexpr std::int32_t MaxExponent = 87;

  constexpr FileReal() = default;  // zero
  Extended Widen() const;          // exact
  friend bool operator==(const FileReal&, const FileReal&) = default;

 private:
  friend struct Narrowed NarrowChecked(Extended value, std::source_location where);

  bool negative_ = false;
  std::uint64_t significand_ = 0;  // m; 0 for zero
  std::int32_t exponent_ = 0;      // q
};

// Keeps the top 40 bits, ties away from zero; below 2^-128 gives zero, above
// the largest file real fails with run-time error 205 at `where`.
struct Narrowed {
  FileReal Value;
  Failure Failed;
};
Narrowed NarrowChecked(Extended value, std::source_location where = std::source_location::current());
// The same for a value that cannot be too large: one that is ends the program.
FileReal NarrowToFileReal(Extended value, std::source_location where = std::source_location::current());
