/*
 * Checks the software extended arithmetic in three ways. Where the host's long double has the same
 * format, random operands go through both and the results must be equal. Hand-picked cases then
 * fix the single zero, the ends of the range and the errors that end the program. Last, a
 * generator that draws alike on every host feeds a million operations into one digest, which
 * covers hosts that have nothing to compare with. In all of them a value is its significand times
 * two to its exponent, so the exponent belongs to the lowest bit, not the top one.
 */
#include "calendar/extended.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include "calendar/file_real.hpp"
#include "calendar/random_cases.hpp"

// Stands outside the unnamed namespace so that the test library finds it by argument-dependent
// lookup when it prints a failed comparison. The stream goes back to decimal before the exponent.
std::ostream& operator<<(std::ostream& out, Extended value) {
  return out << (value.Negative() ? "-" : "+") << "0x" << std::hex << value.Significand() << std::dec << "p"
             << value.Exponent();
}

namespace {

using Random = std::mt19937_64;
// The bit that is set in a normalized significand.
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

// Whether long double is the coprocessor's extended format, which the
// software one must match bit for bit.
constexpr bool HostHasCoprocessorFormat =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

long double ToLongDouble(Extended value) {
  // Exact where long double has 64 significand bits: the conversion rounds nothing, and ldexp only
  // moves the exponent.
  long double magnitude = std::ldexp(static_cast<long double>(value.Significand()), value.Exponent());
  return value.Negative() ? -magnitude : magnitude;
}

struct HostValue {
  Extended Value;
  bool Normal;  // false for a denormal, infinity or NaN
};

// Takes the long double apart by its bytes: eight of significand, lowest first, then two of sign
// and exponent. Call it only where HostHasCoprocessorFormat holds, as its callers do by skipping
// first; another format has other bytes there.
HostValue FromLongDouble(long double value) {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + sizeof significand, sizeof signAndExponent);
  int biased = signAndExponent & 0x7FFF;
  // The sign is not looked at, so the host's minus zero also becomes the one zero that Extended
  // has.
  if (significand == 0 && biased == 0) return {Extended{}, true};
  bool normal = biased != 0 && biased != 0x7FFF;
  // 16383 is the format's bias, and 63 more moves the exponent from the top bit to the lowest. 1.0
  // is stored as 16383 with only the top bit set, and comes out as 2^63 times 2^-63.
  return {Extended::FromParts(signAndExponent >> 15 != 0, significand, biased - 16383 - 63), normal};
}

// Both ends are included.
std::int32_t Uniform(Random& random, std::int32_t low, std::int32_t high) {
  return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

// Random bits, often with a run of low zeros, or only a few low bits under
// the top one, so that exact results, exact ties and borrows across a power
// of two are common.
std::uint64_t RandomSignificand(Random& random) {
  std::uint64_t bits = random();
  switch (random() % 3) {
    case 0:
      break;
    case 1:
      // The shift stops at 63, since one of 64 is undefined. A shift of 60 keeps the top four bits
      // alone.
      bits &= ~std::uint64_t{0} << Uniform(random, 0, 63);
      break;
    default:
      // A shift of 0 makes the mask 0, which leaves only the top bit: an exact power of two.
      bits &= (std::uint64_t{1} << Uniform(random, 0, 8)) - 1;
      break;
  }
  return bits | TopBit;
}

Extended RandomValue(Random& random, std::int32_t lowExponent, std::int32_t highExponent) {
  return Extended::FromParts(random() % 2 == 0, RandomSignificand(random),
                             Uniform(random, lowExponent, highExponent));
}

struct Operands {
  Extended A;
  Extended B;
};

// Neighbours in magnitude, equal exponents, near-equal significands (deep
// cancellation), operands that just overlap and ones too far apart to.
Operands SumOperands(Random& random) {
  // These bounds keep sums normal even after cancellation. The lowest exponent drawn is -16200,
  // and an exact difference is a multiple of the lower operand's lowest bit, so it is zero or at
  // least 2^-16200, well above 2^-16382.
  Extended a = RandomValue(random, -16000, 16000);
  // A significand has 64 bits, so distances of 62 to 66 put one operand right at the other's last
  // bit, where rounding is decided.
  static constexpr std::int32_t Spreads[][2] = {{0, 0}, {-2, 2}, {-70, 70}, {62, 66}, {-200, 200}};
  const std::int32_t* spread = Spreads[random() % 5];
  std::int32_t exponent = a.Exponent() + Uniform(random, spread[0], spread[1]);
  std::uint64_t significand = RandomSignificand(random);
  if (random() % 4 == 0) {
    // A negative step becomes a huge unsigned number, and adding it wraps round to a subtraction.
    // The sum may lose its top bit; FromParts takes such a significand too, as it takes the 1 in
    // Power.
    significand = a.Significand() + static_cast<std::uint64_t>(Uniform(random, -1000, 1000));
    exponent = a.Exponent();
  }
  return {a, Extended::FromParts(random() % 2 == 0, significand, exponent)};
}

// Exponents keep every product and quotient inside the normal range.
Operands ProductOperands(Random& random) {
  // A product lies below 2^16128, as 16000 + 128, and a quotient below 2^16001.
  return {RandomValue(random, -8000, 8000), RandomValue(random, -8000, 8000)};
}

using SoftOperation = Extended (*)(Extended, Extended);
using HostOperation = long double (*)(long double, long double);
using PickOperands = Operands (*)(Random&);

// Runs `soft` and `host` on the same operands and compares whole values, not nearness. A skip or a
// failed ASSERT leaves only this function, so a test should do nothing after calling it.
void ExpectSameAsCoprocessor(SoftOperation soft, HostOperation host, PickOperands pick) {
  if (!HostHasCoprocessorFormat)
    GTEST_SKIP() << "long double is not the 64-bit-significand extended format here";
  Random random(20261222);
  long cases = RandomCases(2'000'000);
  int failures = 0;
  // Ten mismatches are enough to show a pattern; a broken operation would otherwise report up to
  // millions.
  for (long i = 0; i < cases && failures < 10; ++i) {
    Operands operands = pick(random);
    HostValue expected = FromLongDouble(host(ToLongDouble(operands.A), ToLongDouble(operands.B)));
    // A denormal or infinite result has no counterpart in Extended, so operands that give one are
    // an error in the picker, not in the arithmetic.
    ASSERT_TRUE(expected.Normal) << "operands must keep the result normal: " << operands.A << ", "
                                 << operands.B;
    Extended result = soft(operands.A, operands.B);
    if (!(result == expected.Value)) {
      ++failures;
      ADD_FAILURE() << operands.A << " and " << operands.B << " give " << result << ", the coprocessor "
                    << expected.Value;
    }
  }
}

TEST(ExtendedTest, SumsAgreeWithTheCoprocessor) {
  ExpectSameAsCoprocessor([](Extended a, Extended b) { return a + b; },
                          [](long double a, long double b) { return a + b; }, SumOperands);
}

TEST(ExtendedTest, DifferencesAgreeWithTheCoprocessor) {
  ExpectSameAsCoprocessor([](Extended a, Extended b) { return a - b; },
                          [](long double a, long double b) { return a - b; }, SumOperands);
}

TEST(ExtendedTest, ProductsAgreeWithTheCoprocessor) {
  ExpectSameAsCoprocessor([](Extended a, Extended b) { return a * b; },
                          [](long double a, long double b) { return a * b; }, ProductOperands);
}

TEST(ExtendedTest, QuotientsAgreeWithTheCoprocessor) {
  ExpectSameAsCoprocessor([](Extended a, Extended b) { return a / b; },
                          [](long double a, long double b) { return a / b; }, ProductOperands);
}

TEST(ExtendedTest, IntegersAndComparisonsAgreeWithTheCoprocessor) {
  if (!HostHasCoprocessorFormat)
    GTEST_SKIP() << "long double is not the 64-bit-significand extended format here";
  Random random(1985);
  long cases = RandomCases(2'000'000) / 4;
  for (long i = 0; i < cases; ++i) {
    auto integer = static_cast<std::int32_t>(random());
    // Adds -1, 0 or 1, so that less, equal and greater all come up. The sum is unsigned because
    // the largest integer plus one must wrap, not overflow.
    auto neighbour = static_cast<std::int32_t>(static_cast<std::uint32_t>(integer) + random() % 3 - 1);
    ASSERT_EQ(Extended::FromInteger(integer), FromLongDouble(integer).Value) << integer;
    const Operands pairs[] = {SumOperands(random),
                              {Extended::FromInteger(integer), Extended::FromInteger(neighbour)},
                              {Extended{}, Extended::FromInteger(neighbour)}};
    for (const Operands& pair : pairs) {
      long double a = ToLongDouble(pair.A), b = ToLongDouble(pair.B);
      ASSERT_EQ(pair.A < pair.B, a < b) << pair.A << ", " << pair.B;
      ASSERT_EQ(pair.A > pair.B, a > b) << pair.A << ", " << pair.B;
      ASSERT_EQ(pair.A <= pair.B, a <= b) << pair.A << ", " << pair.B;
      ASSERT_EQ(pair.A == pair.B, a == b) << pair.A << ", " << pair.B;
    }
  }
}

// Two to the `exponent`. The significand 1 is not normalized, so FromParts has to shift it up and
// lower the exponent by 63 to match.
Extended Power(std::int32_t exponent) { return Extended::FromParts(false, 1, exponent); }

TEST(ExtendedTest, ExactResultsAndTheOneZero) {
  Extended three = Extended::FromInteger(3), seven = Extended::FromInteger(-7);
  EXPECT_EQ(three * seven, Extended::FromInteger(-21));
  EXPECT_EQ(seven / seven, Extended::FromInteger(1));
  EXPECT_EQ(Extended::FromInteger(86400) / Extended::FromInteger(2), Extended::FromInteger(43200));
  // Zero has no sign: neither a cancelled difference nor a negation may give a second zero that
  // compares as different or less.
  EXPECT_EQ(seven - seven, Extended{});
  EXPECT_EQ(-(seven - seven), Extended{});
  EXPECT_EQ(-Extended{}, Extended{});
  EXPECT_EQ(Extended{} * seven, Extended{});
  EXPECT_FALSE(-Extended{} < Extended{});
  // The magnitude, 2^31, does not fit in a signed 32-bit integer, so the conversion cannot simply
  // negate the value.
  EXPECT_EQ(Extended::FromInteger(INT32_MIN), -Power(31));
  EXPECT_EQ(Extended::FromParts(true, 0, 12345), Extended{});
}

TEST(ExtendedTest, ResultsBelowTheNormalRangeBecomeZero) {
  // 2^-16382 is the smallest normal value. The coprocessor would go on below it with denormals;
  // here anything smaller is zero, while the bound itself must survive a multiplication by 1.
  Extended smallest = Power(-16382);
  EXPECT_EQ(smallest.Exponent(), Extended::MinExponent);
  EXPECT_EQ(smallest / Extended::FromInteger(2), Extended{});
  EXPECT_EQ(smallest * Power(-1), Extended{});
  EXPECT_EQ(-smallest * smallest, Extended{});
  EXPECT_EQ(Extended::FromParts(false, 1, -16383), Extended{});
  EXPECT_EQ(smallest * Extended::FromInteger(1), smallest);
}

TEST(ExtendedTest, ResultsAboveTheRangeEndWithAnOverflowError) {
  // All 64 bits are set, so half a unit of the lowest bit is a tie that rounds to even, carries
  // through every bit and reaches 2^16384.
  Extended largest = Extended::FromParts(false, ~std::uint64_t{0}, Extended::MaxExponent);
  EXPECT_EQ(largest - largest, Extended{});
  // A run-time error ends the whole process with its number as the status, so each such case runs
  // in a child process of its own.
  EXPECT_EXIT(largest + largest, testing::ExitedWithCode(205), "");
  EXPECT_EXIT(-largest * Extended::FromInteger(2), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(largest / Power(-1), testing::ExitedWithCode(205), "");
  // Rounding up to 2^16384 overflows too.
  EXPECT_EXIT(largest + Power(Extended::MaxExponent - 1), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(Extended::FromParts(false, 1, 16384), testing::ExitedWithCode(205), "");
}

TEST(ExtendedTest, DivisionByZeroEndsWithTheDivideError) {
  EXPECT_EXIT(Extended::FromInteger(1) / Extended{}, testing::ExitedWithCode(200), "");
}

// SplitMix64 with plain modulo draws: unlike the standard distributions, the
// same sequence on every standard library.
class PortableRandom {
 public:
  explicit PortableRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    // The state moves on by a fixed odd step, modulo 2^64; the lines below only mix a copy of it.
    std::uint64_t z = state_ += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    // Both ends are included. high - low is worked out in 32 bits and must fit there; the widest
    // range drawn below is 32000.
    return low + static_cast<std::int32_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
  }

 private:
  std::uint64_t state_;
};

// The bit patterns of RandomSignificand: exact results, ties and borrows.
std::uint64_t PortableSignificand(PortableRandom& random) {
  std::uint64_t bits = random.Next();
  // How many numbers are drawn depends on the case: two for the first, three for the others. One
  // draw more or less shifts all that follow, and with them the digest.
  switch (random.Below(3)) {
    case 0:
      break;
    case 1:
      bits &= ~std::uint64_t{0} << random.Below(64);
      break;
    default:
      bits &= (std::uint64_t{1} << random.Below(9)) - 1;
      break;
  }
  return bits | TopBit;
}

// Each draw a statement of its own: the order in which a call's arguments
// are evaluated differs between compilers.
Extended PortableValue(PortableRandom& random, std::int32_t lowExponent, std::int32_t highExponent) {
  bool negative = random.Below(2) == 0;
  std::uint64_t significand = PortableSignificand(random);
  // Only one draw is left inside the call, so the order of evaluation no longer matters.
  return Extended::FromParts(negative, significand, random.Between(lowExponent, highExponent));
}

// Neighbours in magnitude, operands that just overlap or lie far apart, and
// near-equal ones for deep cancellation.
Operands PortableSumOperands(PortableRandom& random) {
  Extended a = PortableValue(random, -16000, 16000);
  std::int32_t spread = random.Below(2) == 0 ? 2 : 130;
  if (random.Below(4) != 0) return {a, PortableValue(random, a.Exponent() - spread, a.Exponent() + spread)};
  bool negative = random.Below(2) == 0;
  // Takes 0 to 999 off the significand, so that a difference of the two can cancel nearly all of
  // its bits.
  return {a, Extended::FromParts(negative, a.Significand() - random.Below(1000), a.Exponent())};
}

// The lower bound lets some products fall below the normal range.
Operands PortableProductOperands(PortableRandom& random) {
  // Two draws in one statement are in order here: a braced list is evaluated from left to right,
  // unlike a call's arguments. Two factors at -8300 multiply to at most 2^-16472, which has to
  // become zero.
  return {PortableValue(random, -8300, 8000), PortableValue(random, -8300, 8000)};
}

// Products of file-real size, some too small to keep; the widened result
// stands for the narrowed one.
Extended PortableNarrowing(PortableRandom& random) {
  Operands factors{PortableValue(random, -130, -1), PortableValue(random, -130, -1)};
  return NarrowToFileReal(factors.A * factors.B).Widen();
}

// Any 32-bit integer, small ones as often as large.
Extended PortableInteger(PortableRandom& random) {
  std::uint64_t bits = random.Next();
  // A shift of up to 32 leaves all 32 bits random, the sign included; one of 60 leaves a number
  // from 0 to 15.
  return Extended::FromInteger(static_cast<std::int32_t>(bits >> random.Below(64)));
}

// Draws the operation first, then its operands. The order of the cases is part of the expected
// digest.
Extended PortableOperation(PortableRandom& random) {
  Operands operands;
  switch (random.Below(6)) {
    case 0:
      operands = PortableSumOperands(random);
      return operands.A + operands.B;
    case 1:
      operands = PortableSumOperands(random);
      return operands.A - operands.B;
    case 2:
      operands = PortableProductOperands(random);
      return operands.A * operands.B;
    case 3:
      operands = PortableProductOperands(random);
      return operands.A / operands.B;
    case 4:
      return PortableInteger(random);
    default:
      return PortableNarrowing(random);
  }
}

// FNV-1a over the sign, significand and exponent, byte by byte.
class BitDigest {
 public:
  // Each value adds 13 bytes. They are taken by shifting, lowest first, and not from memory, so
  // the host's byte order does not count. A negative exponent goes in as its 32-bit two's
  // complement.
  void Add(Extended value) {
    AddBytes(value.Negative() ? 1 : 0, 1);
    AddBytes(value.Significand(), 8);
    AddBytes(static_cast<std::uint32_t>(value.Exponent()), 4);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  void AddBytes(std::uint64_t bits, int count) {
    for (int i = 0; i < count; ++i, bits >>= 8) hash_ = (hash_ ^ (bits & 0xFF)) * 0x100000001B3u;
  }
  std::uint64_t hash_ = 0xCBF29CE484222325u;
};

// The same bits on every host, whether or not it has the coprocessor's
// format to compare with.
TEST(ExtendedTest, AMillionOperationsGiveTheSameDigestOnEveryHost) {
  PortableRandom random(0x4B454C564F52u);
  BitDigest digest;
  for (int i = 0; i < 1'000'000; ++i) digest.Add(PortableOperation(random));
  // One wrong bit in a result is meant to show here, but not which operation gave it. Changing the
  // seed, the count or any of the portable draws calls for a new expected value.
  EXPECT_EQ(digest.Value(), 0xAC42F7DD8AB65B70u) << std::hex << digest.Value();
}

}  // namespace
