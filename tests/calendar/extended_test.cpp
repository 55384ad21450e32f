#include "calendar/extended.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include "calendar/random_cases.hpp"

std::ostream& operator<<(std::ostream& out, Extended value) {
  return out << (value.Negative() ? "-" : "+") << "0x" << std::hex << value.Significand() << std::dec << "p"
             << value.Exponent();
}

namespace {

using Random = std::mt19937_64;
constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

// Whether long double is the coprocessor's extended format, which the
// software one must match bit for bit.
constexpr bool HostHasCoprocessorFormat =
    std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::max_exponent == 16384;

long double ToLongDouble(Extended value) {
  long double magnitude = std::ldexp(static_cast<long double>(value.Significand()), value.Exponent());
  return value.Negative() ? -magnitude : magnitude;
}

struct HostValue {
  Extended Value;
  bool Normal;  // false for a denormal, infinity or NaN
};

HostValue FromLongDouble(long double value) {
  std::uint64_t significand;
  std::uint16_t signAndExponent;
  unsigned char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&signAndExponent, bytes + sizeof significand, sizeof signAndExponent);
  int biased = signAndExponent & 0x7FFF;
  if (significand == 0 && biased == 0) return {Extended{}, true};
  bool normal = biased != 0 && biased != 0x7FFF;
  return {Extended::FromParts(signAndExponent >> 15 != 0, significand, biased - 16383 - 63), normal};
}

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
      bits &= ~std::uint64_t{0} << Uniform(random, 0, 63);
      break;
    default:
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
  Extended a = RandomValue(random, -16000, 16000);
  static constexpr std::int32_t Spreads[][2] = {{0, 0}, {-2, 2}, {-70, 70}, {62, 66}, {-200, 200}};
  const std::int32_t* spread = Spreads[random() % 5];
  std::int32_t exponent = a.Exponent() + Uniform(random, spread[0], spread[1]);
  std::uint64_t significand = RandomSignificand(random);
  if (random() % 4 == 0) {
    significand = a.Significand() + static_cast<std::uint64_t>(Uniform(random, -1000, 1000));
    exponent = a.Exponent();
  }
  return {a, Extended::FromParts(random() % 2 == 0, significand, exponent)};
}

// Exponents keep every product and quotient inside the normal range.
Operands ProductOperands(Random& random) {
  return {RandomValue(random, -8000, 8000), RandomValue(random, -8000, 8000)};
}

using SoftOperation = Extended (*)(Extended, Extended);
using HostOperation = long double (*)(long double, long double);
using PickOperands = Operands (*)(Random&);

void ExpectSameAsCoprocessor(SoftOperation soft, HostOperation host, PickOperands pick) {
  if (!HostHasCoprocessorFormat)
    GTEST_SKIP() << "long double is not the 64-bit-significand extended format here";
  Random random(20261222);
  long cases = RandomCases(2'000'000);
  int failures = 0;
  for (long i = 0; i < cases && failures < 10; ++i) {
    Operands operands = pick(random);
    HostValue expected = FromLongDouble(host(ToLongDouble(operands.A), ToLongDouble(operands.B)));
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

Extended Power(std::int32_t exponent) { return Extended::FromParts(false, 1, exponent); }

TEST(ExtendedTest, ExactResultsAndTheOneZero) {
  Extended three = Extended::FromInteger(3), seven = Extended::FromInteger(-7);
  EXPECT_EQ(three * seven, Extended::FromInteger(-21));
  EXPECT_EQ(seven / seven, Extended::FromInteger(1));
  EXPECT_EQ(Extended::FromInteger(86400) / Extended::FromInteger(2), Extended::FromInteger(43200));
  EXPECT_EQ(seven - seven, Extended{});
  EXPECT_EQ(-(seven - seven), Extended{});
  EXPECT_EQ(-Extended{}, Extended{});
  EXPECT_EQ(Extended{} * seven, Extended{});
  EXPECT_FALSE(-Extended{} < Extended{});
  EXPECT_EQ(Extended::FromInteger(INT32_MIN), -Power(31));
  EXPECT_EQ(Extended::FromParts(true, 0, 12345), Extended{});
}

TEST(ExtendedTest, ResultsBelowTheNormalRangeBecomeZero) {
  Extended smallest = Power(-16382);
  EXPECT_EQ(smallest.Exponent(), Extended::MinExponent);
  EXPECT_EQ(smallest / Extended::FromInteger(2), Extended{});
  EXPECT_EQ(smallest * Power(-1), Extended{});
  EXPECT_EQ(-smallest * smallest, Extended{});
  EXPECT_EQ(Extended::FromParts(false, 1, -16383), Extended{});
  EXPECT_EQ(smallest * Extended::FromInteger(1), smallest);
}

TEST(ExtendedTest, ResultsAboveTheRangeEndWithAnOverflowError) {
  Extended largest = Extended::FromParts(false, ~std::uint64_t{0}, Extended::MaxExponent);
  EXPECT_EQ(largest - largest, Extended{});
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

}  // namespace
