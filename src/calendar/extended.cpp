#include "calendar/extended.hpp"

#include <bit>
#include <utility>

#include "runtime/runtime.hpp"

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

int BitLength(Wide value) {
  auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(value));
}

struct Rounded {
  std::uint64_t Significand;
  std::int32_t Exponent;
};

// Rounds wide × 2^exponent to 64 bits, ties to even. `sticky` stands for a
// nonzero part below the last bit of `wide`; callers pass it only when
// `wide` has more than 64 bits, so it always lies below the rounding bit.
Rounded RoundToSignificand(Wide wide, std::int32_t exponent, bool sticky) {
  int excess = BitLength(wide) - 64;
  if (excess <= 0) return {static_cast<std::uint64_t>(wide), exponent};
  auto kept = static_cast<std::uint64_t>(wide >> excess);
  Wide rest = wide & ((Wide{1} << excess) - 1);
  Wide half = Wide{1} << (excess - 1);
  bool roundUp = rest > half || (rest == half && (sticky || (kept & 1) != 0));
  exponent += excess;
  if (roundUp && ++kept == 0) {
    kept = TopBit;
    ++exponent;
  }
  return {kept, exponent};
}

Extended Result(bool negative, Wide wide, std::int32_t exponent, bool sticky) {
  Rounded rounded = RoundToSignificand(wide, exponent, sticky);
  return Extended::FromParts(negative, rounded.Significand, rounded.Exponent);
}

bool IsZero(Extended value) { return value.Significand() == 0; }

bool MagnitudeLess(Extended a, Extended b) {
  if (IsZero(a) || IsZero(b)) return IsZero(a) && !IsZero(b);
  if (a.Exponent() != b.Exponent()) return a.Exponent() < b.Exponent();
  return a.Significand() < b.Significand();
}

// The smaller operand lined up under the larger one's significand, which
// stands at bits 126..63; what falls off the end only counts as sticky.
struct Aligned {
  Wide Bits;
  bool Sticky;
};

Aligned AlignBelow(std::uint64_t significand, std::int32_t shift) {
  if (shift <= 63) return {Wide{significand} << (63 - shift), false};
  if (shift >= 127) return {0, true};
  int dropped = shift - 63;
  bool sticky = (significand & ((std::uint64_t{1} << dropped) - 1)) != 0;
  return {significand >> dropped, sticky};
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
  if (normalized > MaxExponent) FailProgram(FloatingPointOverflow);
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
  Wide larger = Wide{a.significand_} << 63;
  Aligned smaller = AlignBelow(b.significand_, a.exponent_ - b.exponent_);
  Wide sum;
  if (a.negative_ == b.negative_) {
    sum = larger + smaller.Bits;
  } else {
    // A sticky remainder takes one unit off and stays sticky: the exact
    // difference lies strictly between sum and sum + 1.
    sum = larger - smaller.Bits - (smaller.Sticky ? 1 : 0);
    if (sum == 0) return {};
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
  Wide product = Wide{a.significand_} * b.significand_;
  return Result(a.negative_ != b.negative_, product, a.exponent_ + b.exponent_, false);
}

Extended operator/(Extended a, Extended b) {
  // The program divides only by constants other than zero; should a zero
  // divisor ever reach here, it ends the run as the coprocessor's divide
  // fault would, rather than inventing a value.
  if (IsZero(b)) FailProgram(DivisionByZero);
  if (IsZero(a)) return {};
  Wide numerator = Wide{a.significand_} << 64;
  Wide quotient = numerator / b.significand_;
  // One more quotient bit, so that a quotient below 2^64 still carries its
  // rounding bit; what remains after it is the sticky part.
  Wide remainder = (numerator % b.significand_) << 1;
  bool nextBit = remainder >= b.significand_;
  if (nextBit) remainder -= b.significand_;
  Wide bits = quotient << 1 | (nextBit ? 1 : 0);
  return Result(a.negative_ != b.negative_, bits, a.exponent_ - b.exponent_ - 65, remainder != 0);
}

bool operator==(Extended a, Extended b) {
  return a.negative_ == b.negative_ && a.significand_ == b.significand_ && a.exponent_ == b.exponent_;
}

bool operator<(Extended a, Extended b) {
  if (a.negative_ != b.negative_) return a.negative_;
  return a.negative_ ? MagnitudeLess(b, a) : MagnitudeLess(a, b);
}
