#include "calendar/uint128.hpp"

namespace {

constexpr std::uint64_t DigitBase = std::uint64_t{1} << 32;
constexpr std::uint64_t LowDigit = DigitBase - 1;

// One 32-bit quotient digit of (remainder × 2^32 + digit) / divisor, with
// remainder < divisor: the estimate from the divisor's high digit alone is
// at most two too large, and its low digit tells by how much.
QuotientAndRemainder DivideDigit(std::uint64_t remainder, std::uint64_t digit, std::uint64_t divisor) {
  std::uint64_t divisorHigh = divisor >> 32, divisorLow = divisor & LowDigit;
  std::uint64_t estimate = remainder / divisorHigh;
  std::uint64_t partial = remainder - estimate * divisorHigh;
  while (estimate >= DigitBase || estimate * divisorLow > (partial << 32 | digit)) {
    --estimate;
    partial += divisorHigh;
    if (partial >= DigitBase) break;
  }
  // Modulo 2^64 this is the exact remainder, which lies below the divisor.
  return {estimate, (remainder << 32 | digit) - estimate * divisor};
}

}  // namespace

// Schoolbook on 32-bit digits; the middle column, three terms below 2^32,
// cannot overflow.
UInt128 FullProduct(std::uint64_t a, std::uint64_t b) {
  std::uint64_t lowLow = (a & LowDigit) * (b & LowDigit);
  std::uint64_t lowHigh = (a & LowDigit) * (b >> 32);
  std::uint64_t highLow = (a >> 32) * (b & LowDigit);
  std::uint64_t highHigh = (a >> 32) * (b >> 32);
  std::uint64_t middle = (lowLow >> 32) + (lowHigh & LowDigit) + (highLow & LowDigit);
  return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), middle << 32 | (lowLow & LowDigit)};
}

QuotientAndRemainder DivideByNormalized(UInt128 numerator, std::uint64_t divisor) {
  QuotientAndRemainder high = DivideDigit(numerator.High(), numerator.Low() >> 32, divisor);
  QuotientAndRemainder low = DivideDigit(high.Remainder, numerator.Low() & LowDigit, divisor);
  return {high.Quotient << 32 | low.Quotient, low.Remainder};
}
