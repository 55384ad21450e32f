#pragma once

#include <cstdint>
#include <source_location>

#include "calendar/extended.hpp"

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
  friend FileReal NarrowToFileReal(Extended value, std::source_location where);

  bool negative_ = false;
  std::uint64_t significand_ = 0;  // m; 0 for zero
  std::int32_t exponent_ = 0;      // q
};

// Keeps the top 40 bits, ties away from zero; below 2^-128 gives zero, above
// the largest file real ends the program with run-time error 205.
FileReal NarrowToFileReal(Extended value, std::source_location where = std::source_location::current());
