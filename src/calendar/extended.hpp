#pragma once

#include <cstdint>

// A binary floating-point value with a 64-bit significand and the exponent
// range of the PC coprocessor's extended format, computed in software so
// that every host gives the same bits. Every operation rounds to nearest,
// ties to even.
class Extended {
 public:
  constexpr Extended() = default;  // zero
  static Extended FromInteger(std::int32_t value);

  friend Extended operator+(Extended a, Extended b);
  friend Extended operator-(Extended a, Extended b);
  friend Extended operator*(Extended a, Extended b);
  friend Extended operator/(Extended a, Extended b);
  friend Extended operator-(Extended a);
  friend bool operator==(Extended a, Extended b);
  friend bool operator<(Extended a, Extended b);
  friend bool operator>(Extended a, Extended b) { return b < a; }
  friend bool operator<=(Extended a, Extended b) { return !(b < a); }
  friend bool operator>=(Extended a, Extended b) { return !(a < b); }
};
