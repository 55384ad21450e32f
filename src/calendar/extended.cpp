#include "calendar/extended.hpp"

#include <bit>
#include <utility>

#include "calendar/uint128.hpp"
#include "runtime/runtime.hpp"

namespace {


constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

struct Rounded {
  std::uint64_t Significand;
  std::int32_t Exponent;
};

// Rounds wide × 2^exponent to 64 bits, ties to even. `sticky` stands for a
// nonzero part below the last bit of `wide`; callers pass it only when
// `wide` has more than 64 bits, so it always lies below the rounding bit.
// At most 64 bits are dropped, all of them from the low half.
Rounded RoundToSignificand(UInt128 wide, std::int32_t exponent, bool sticky) {
  int excess = BitLength(wide) - 64;
  if (excess <= 0) return {wide.Low(), exponent};
  std::uint64_t kept = (wide >> excess).Low();
  std::uint64_t rest = wide.Low() & (~std::uint64_t{0} >> (64 - excess));
  std::uint64_t half = std::uint64_t{1} << (excess - 1);
  bool roundUp = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  exponent += excess;
  if (roundUp && ++kept == 0) {
    kept = TopBit;
    ++exponent;
  }
  return {kept, exponent};
}

Extended Result(bool negative, UInt128 wide, std::int32_t exponent, bool sticky) {
  Rounded rounded = RoundToSignificand(wide, exponent, sticky);
  return Extended::FromParts(negative, rounded.Significand, rounded.Exponent);
}

bool IsZero(Extended value) { return value.Significand() == 0; }

bool MagnitudeLess(Extended a, Extended b) {
  if (IsZero(a) || IsZero(b)) return IsZero(a) && !IsZero(b);
  if (a.Exponent() != b.Exponent()) return a.Exponent() < b.Exponent();
  return a.Significand() < b.Significand();
}

// Bits of an exact result, and whether a nonzero part of it lies below them.
struct StickyBits {
  UInt128 Bits;
  bool Sticky;
};

// The smaller operand lined up under the larger one's significand, which
// stands at bits 126..63; what falls off the end only counts as sticky.
StickyBits AlignBelow(std::uint64_t significand, std::int32_t shift) {
  if (shift <= 63) return {UInt128(significand) << (63 - shift), false};
  if (shift >= 127) return {UInt128(), true};
  int dropped = shift - 63;
  bool sticky = (significand & ((std::uint64_t{1} << dropped) - 1)) != 0;
  return {UInt128(significand >> dropped), sticky};
}

// dividend × 2^65 / divisor, both with their top bit set: one bit more than
// the quotient's 65 at most, so that a quotient below 2^64 still carries its
// rounding bit; what remains after it is the sticky part.
StickyBits DivideSignificands(std::uint64_t dividend, std::uint64_t divisor) {
  // The quotient's top bit first, which leaves a quotient that fits 64 bits.
  bool topBit = dividend >= divisor;
  QuotientAndRemainder lower = DivideByNormalized(UInt128(topBit ? dividend - divisor : dividend, 0), divisor);
  // Twice the remainder may not fit 64 bits; what it lacks of the divisor is
  // compared with it instead.
  std::uint64_t shortfall = divisor - lower.Remainder;
  bool nextBit = lower.Remainder >= shortfall;
  UInt128 bits = (UInt128(topBit ? 1 : 0, lower.Quotient) << 1) + UInt128(nextBit ? 1 : 0);
  return {bits, lower.Remainder != (nextBit ? shortfall : 0)};
}

}  // namespace

Extended Extended::FromInteger(std::int32_t value) {
  std::uint64_t magnitude =
      value < 0 ? 0u - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return FromParts(value < 0, magnitude, 0);
}

Extended Extended::FromParts(bool negative, std::uint64_t significand, std::int32_t exponent) {
  if (significand == 0) return {};
  int shift = std::countl_zero(significand);
  std::int64_t normalized = std::int64_t{exponent} - shift;
  if (normalized > MaxExponent) FailProgram(FailureOf(FloatingPointOverflow));
  if (normalized < MinExponent) return {};
  Extended value;
  value.negative_ = negative;
  value.significand_ = significand << shift;
  value.exponent_ = static_cast<std::int32_t>(normalized);
  return value;
}

Extended operator+(Extended a, Extended b) {
  if (IsZero(a)) return b;
  if (IsZero(b)) return a;
  if (MagnitudeLess(a, b)) std::swap(a, b);
  UInt128 larger = UInt128(a.significand_) << 63;
  StickyBits smaller = AlignBelow(b.significand_, a.exponent_ - b.exponent_);
  UInt128 sum;
  if (a.negative_ == b.negative_) {
    sum = larger + smaller.Bits;
  } else {
    // A sticky remainder takes one unit off and stays sticky: the exact
    // difference lies strictly between sum and sum + 1.
    sum = larger - smaller.Bits - UInt128(smaller.Sticky ? 1 : 0);
    if (sum == UInt128()) return {};
  }
  return Result(a.negative_, sum, a.exponent_ - 63, smaller.Sticky);
}

Extended operator-(Extended a, Extended b) { return a + -b; }

Extended operator-(Extended a) {
  if (!IsZero(a)) a.negative_ = !a.negative_;
  return a;
}

Extended operator*(Extended a, Extended b) {
  if (IsZero(a) || IsZero(b)) return {};
  UInt128 product = FullProduct(a.significand_, b.significand_);
  return Result(a.negative_ != b.negative_, product, a.exponent_ + b.exponent_, false);
}

Extended operator/(Extended a, Extended b) {
  // The program divides only by constants other than zero; should a zero
  // divisor ever reach here, it ends the run as the coprocessor's divide
  // fault would, rather than inventing a value.
  if (IsZero(b)) FailProgram(FailureOf(DivisionByZero));
  if (IsZero(a)) return {};
  StickyBits quotient = DivideSignificands(a.significand_, b.significand_);
  return Result(a.negative_ != b.negative_, quotient.Bits, a.exponent_ - b.exponent_ - 65, quotient.Sticky);
}

bool operator==(Extended a, Extended b) {
  return a.negative_ == b.negative_ && a.significand_ == b.significand_ && a.exponent_ == b.exponent_;
}

bool operator<(Extended a, Extended b) {
  if (a.negative_ != b.negative_) return a.negative_;
  return a.negative_ ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
}
