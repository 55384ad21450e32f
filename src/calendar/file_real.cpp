#include "calendar/file_real.hpp"

#include "runtime/runtime.hpp"

namespace {

constexpr int DroppedBits = 64 - 40;
constexpr std::uint64_t CarryOut = std::uint64_t{1} << 40;

}  // namespace

Extended FileReal::Widen() const { return Extended::FromParts(negative_, significand_, exponent_); }

Narrowed NarrowChecked(Extended value, std::source_location where) {
  if (value == Extended{}) return {};
  std::uint64_t significand = value.Significand() >> DroppedBits;
  std::int32_t exponent = value.Exponent() + DroppedBits;
  // The bit below the kept ones alone decides, so a tie rounds away from zero.
  if ((value.Significand() >> (DroppedBits - 1) & 1) != 0 && ++significand == CarryOut) {
    significand >>= 1;
    ++exponent;
  }
  if (exponent < FileReal::MinExponent) return {};
  if (exponent > FileReal::MaxExponent) return {{}, FailureOf(FloatingPointOverflow, where)};
  FileReal narrowed;
  narrowed.negative_ = value.Negative();
  narrowed.significand_ = significand;
  narrowed.exponent_ = exponent;
  return {narrowed, {}};
}

FileReal NarrowToFileReal(Extended value, std::source_location where) {
  Narrowed narrowed = NarrowChecked(value, where);
  if (narrowed.Failed) FailProgram(narrowed.Failed);
  return narrowed.Value;
}
