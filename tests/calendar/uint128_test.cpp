#include "calendar/uint128.hpp"

#include <gtest/gtest.h>

#include <ostream>

std::ostream& operator<<(std::ostream& out, UInt128 value) {
  return out << std::hex << "0x" << value.High() << ":" << value.Low() << std::dec;
}

namespace {

constexpr std::uint64_t Ones = ~std::uint64_t{0};

struct ProductCase {
  std::uint64_t A;
  std::uint64_t B;
  UInt128 Product;
};

// Carries out of every 32-bit column, and each factor's halves alone.
TEST(UInt128Test, FullProductsCarryAcrossEveryColumn) {
  const ProductCase cases[] = {
      {Ones, Ones, {0xFFFFFFFFFFFFFFFE, 0x0000000000000001}},
      {0x8000000000000000, 0x8000000000000000, {0x4000000000000000, 0x0000000000000000}},
      {0xFFFFFFFF00000001, 0xFFFFFFFF00000001, {0xFFFFFFFE00000002, 0xFFFFFFFE00000001}},
      {0x00000000FFFFFFFF, 0xFFFFFFFF00000000, {0x00000000FFFFFFFE, 0x0000000100000000}},
      {0x9E3779B97F4A7C15, 0xBF58476D1CE4E5B9, {0x7641F3080FF92329, 0xD67411C46C86742D}},
      {Ones, 1, UInt128(Ones)},
      {Ones, 0, UInt128()},
  };
  for (const ProductCase& c : cases) {
    EXPECT_EQ(FullProduct(c.A, c.B), c.Product) << std::hex << c.A << " × " << c.B;
    EXPECT_EQ(FullProduct(c.B, c.A), c.Product) << std::hex << c.B << " × " << c.A;
  }
}

struct DivisionCase {
  UInt128 Numerator;
  std::uint64_t Divisor;
  std::uint64_t Quotient;
  std::uint64_t Remainder;
};

// Quotient digits whose first estimate is right, one or two too large, or
// 2^32 or more, and corrections that stop once the partial remainder has
// outgrown a digit.
TEST(UInt128Test, DivisionsByANormalizedDivisorCorrectEveryEstimate) {
  const DivisionCase cases[] = {
      {{0xA37FFFFFFFFFFFFF, 0x9E30691C238642EA}, 0xA380000000000000, 0xFFFFFFFFFFFFFFFF, 0x41B0691C238642EA},
      {{0x5DBE44096B384309, 0x0252F615D75B1E24}, 0x82500974677FD139, 0xB828BE0992F73B40, 0x501D5A7B222FACE4},
      {{0x3F1F65A8DE527100, 0xFFFFFFFFFFFFFFFE}, 0x9413B446C0000000, 0x6D20DC51BBB26D50, 0x8EA40A23FFFFFFFE},
      {{0x12EB90A313B09D70, 0xE5BC33DD0931B73A}, 0x95A92718C4EEC4E6, 0x205D16BFFE08B810, 0x70463A58C19018DA},
      {{0xA825BA5D4A0FE75B, 0xF7108E96F770C226}, 0xA825BA5D4A0FE75D, 0xFFFFFFFFFFFFFFFE, 0x475C03518B9090E0},
      {{0xA0B26C1C9F767C41, 0xFFFFFFFFFFFFFFFF}, 0xA0B26C1C9F767C45, 0xFFFFFFFFFFFFFFFB, 0x237C1C8F1D506D58},
      {{0x97285EA7B52FA53A, 0xD1CA4DC4EDFDE416}, 0x97285EA7B52FA53C, 0xFFFFFFFFFFFFFFFE, 0x001B0B14585D2E8E},
      {{Ones - 1, Ones}, Ones, Ones, Ones - 1},
      {{0, 0x8000000000000000}, 0x8000000000000000, 1, 0},
      {UInt128(), 0x8000000000000000, 0, 0},
  };
  for (const DivisionCase& c : cases) {
    QuotientAndRemainder result = DivideByNormalized(c.Numerator, c.Divisor);
    EXPECT_EQ(result.Quotient, c.Quotient) << c.Numerator << " / " << std::hex << c.Divisor;
    EXPECT_EQ(result.Remainder, c.Remainder) << c.Numerator << " % " << std::hex << c.Divisor;
  }
}

TEST(UInt128Test, SumsAndDifferencesCarryBetweenTheHalves) {
  EXPECT_EQ(UInt128(Ones) + UInt128(1), UInt128(1, 0));
  EXPECT_EQ(UInt128(Ones, Ones) + UInt128(1), UInt128());
  EXPECT_EQ(UInt128(1, 0) - UInt128(1), UInt128(Ones));
  EXPECT_EQ(UInt128() - UInt128(1), UInt128(Ones, Ones));
  EXPECT_EQ(UInt128(5, 3) - UInt128(2, 7), UInt128(2, Ones - 3));
}

struct ShiftCase {
  int Count;
  UInt128 Left;
  UInt128 Right;
};

// Counts at and around the boundary between the halves.
TEST(UInt128Test, ShiftsMoveBitsBetweenTheHalves) {
  const UInt128 value(0x8000000000000001, 0x8000000000000001);
  const ShiftCase cases[] = {
      {0, value, value},
      {1, {0x0000000000000003, 0x0000000000000002}, {0x4000000000000000, 0xC000000000000000}},
      {63, {0xC000000000000000, 0x8000000000000000}, {0x0000000000000001, 0x0000000000000003}},
      {64, {0x8000000000000001, 0}, UInt128(0x8000000000000001)},
      {65, {0x0000000000000002, 0}, UInt128(0x4000000000000000)},
      {127, {0x8000000000000000, 0}, UInt128(1)},
  };
  for (const ShiftCase& c : cases) {
    EXPECT_EQ(value << c.Count, c.Left) << c.Count;
    EXPECT_EQ(value >> c.Count, c.Right) << c.Count;
  }
}

TEST(UInt128Test, BitLengthCountsFromTheHighestSetBit) {
  EXPECT_EQ(BitLength(UInt128()), 0);
  EXPECT_EQ(BitLength(UInt128(1)), 1);
  EXPECT_EQ(BitLength(UInt128(Ones)), 64);
  EXPECT_EQ(BitLength(UInt128(1, 0)), 65);
  EXPECT_EQ(BitLength(UInt128(Ones, 0)), 128);
}

}  // namespace
