#pragma once

#include <bit>
#include <cstdint>

// An unsigned 128-bit integer as two 64-bit halves, with only the steps that
// Extended's arithmetic takes: 32-bit ARM and MSVC have no native 128-bit
// type, and every build must give the same bits.
class UInt128 {
 public:
  constexpr UInt128() = default;
  explicit constexpr UInt128(std::uint64_t low) : low_(low) {}
  constexpr UInt128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  constexpr std::uint64_t High() const { return high_; }
  constexpr std::uint64_t Low() const { return low_; }

  friend constexpr bool operator==(UInt128, UInt128) = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

constexpr UInt128 operator+(UInt128 a, UInt128 b) {
  std::uint64_t low = a.Low() + b.Low();
  std::uint64_t carry = low < a.Low() ? 1 : 0;
  return {a.High() + b.High() + carry, low};
}

constexpr UInt128 operator-(UInt128 a, UInt128 b) {
  std::uint64_t borrow = a.Low() < b.Low() ? 1 : 0;
  return {a.High() - b.High() - borrow, a.Low() - b.Low()};
}

// For 0 <= count < 128, as with the built-in shifts.
constexpr UInt128 operator<<(UInt128 value, int count) {
  if (count >= 64) return {value.Low() << (count - 64), 0};
  if (count == 0) return value;
  return {value.High() << count | value.Low() >> (64 - count), value.Low() << count};
}

constexpr UInt128 operator>>(UInt128 value, int count) {
  if (count >= 64) return UInt128(value.High() >> (count - 64));
  if (count == 0) return value;
  return {value.High() >> count, value.Low() >> count | value.High() << (64 - count)};
}

constexpr int BitLength(UInt128 value) {
  if (value.High() != 0) return 128 - std::countl_zero(value.High());
  return 64 - std::countl_zero(value.Low());
}

UInt128 FullProduct(std::uint64_t a, std::uint64_t b);

struct QuotientAndRemainder {
  std::uint64_t Quotient;
  std::uint64_t Remainder;
};

// numerator / divisor for a divisor with its top bit set and a numerator
// whose high half is below it, so that the quotient fits 64 bits.
QuotientAndRemainder DivideByNormalized(UInt128 numerator, std::uint64_t divisor);
