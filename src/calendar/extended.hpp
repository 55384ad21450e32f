#pragma once

#include <cstdint>

// A binary floating-point value with a 64-bit significand and the exponent
// range of the PC coprocessor's extended format, computed in software so
// that every host gives the same bits. Every operation rounds to nearest,
// ties to even.
//
// A result too large for the format ends the program with run-time error
// 205. A result too small for its normal range quietly becomes zero, with
// no denormal step between: every value the program keeps is narrowed to a
// FileReal, whose smallest magnitude 2^-128 lies thousands of binary orders
// above, so nothing it stores can tell the difference. There is one zero,
// without a sign.
class Extended {
 public:
  // value = ±significand × 2^exponent with the significand's top bit set.
  static constexpr std::int32_t MinExponent = -16445;  // smallest normal, 2^-16382
  static constexpr std::int32_t MaxExponent = 16320;   // largest below 2^16384

  constexpr Extended() = default;  // zero
  static Extended FromInteger(std::int32_t value);
  // ±significand × 2^exponent, exact for any significand, with the range
  // checks of a result.
  static Extended FromParts(bool negative, std::uint64_t significand, std::int32_t exponent);

  bool Negative() const { return negative_; }
  std::uint64_t Significand() const { return significand_; }  // 0 for zero
  std::int32_t Exponent() const { return exponent_; }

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

 private:
  // In this order the value fits two registers when passed and returned.
  std::uint64_t significand_ = 0;
  std::int32_t exponent_ = 0;
  bool negative_ = false;
};
