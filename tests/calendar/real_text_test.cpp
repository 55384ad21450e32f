#include "calendar/real_text.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "calendar/random_cases.hpp"

namespace {

FileReal Real(bool negative, std::uint64_t significand, std::int32_t exponent) {
  return NarrowToFileReal(Extended::FromParts(negative, significand, exponent));
}

// What the channel hands over: the form without its leading blank.
std::string_view TokenOf(const ShortString& text) {
  std::string_view token = text.View();
  return token[0] == ' ' ? token.substr(1) : token;
}

struct FormCase {
  const char* name;
  FileReal value;
  const char* text;
};

TEST(RealTextTest, WritesTheTwentyThreeCharacterForm) {
  const FormCase cases[] = {
      {"zero", FileReal{}, " 0.00000000000000E+0000"},
      {"one", Real(false, 1, 0), " 1.00000000000000E+0000"},
      {"minus one", Real(true, 1, 0), "-1.00000000000000E+0000"},
      {"a half", Real(false, 1, -1), " 5.00000000000000E-0001"},
      {"5479.5", Real(false, 10959, -1), " 5.47950000000000E+0003"},
      {"nearest to 5479.123456", Real(false, 735395501696, -27), " 5.47912345600128E+0003"},
      {"largest", Real(false, (std::uint64_t{1} << 40) - 1, 87), " 1.70141183460314E+0038"},
      {"smallest", Real(false, 1, -128), " 2.93873587705572E-0039"},
      {"negative ten", Real(true, 10, 0), "-1.00000000000000E+0001"},
      // Exactly ...734|4997...: the sixteenth of 18 rounded digits is 5, so
      // the form rounds up where 15 rounded digits would not.
      {"rounded through 18 digits", Real(true, 1054167718333, -114), "-5.07563293785974E-0023"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(RealText(c.value).View(), c.text) << c.name;
}

struct TokenCase {
  const char* token;
  const char* text;  // the form of the result; nullptr for a bad token
};

TEST(RealTextTest, ReadsTokens) {
  const TokenCase cases[] = {
      {".5", " 5.00000000000000E-0001"},
      {"5.", " 5.00000000000000E+0000"},
      {"1e3", " 1.00000000000000E+0003"},
      {"+7", " 7.00000000000000E+0000"},
      {"-0", " 0.00000000000000E+0000"},
      {"-2.5E-1", "-2.50000000000000E-0001"},
      {"0.1", " 1.00000000000023E-0001"},
      {"5479.123456", " 5.47912345600128E+0003"},
      {"0.3333333333333333333333333333333333333333333333333333333333333", " 3.33333333333485E-0001"},
      {"123456789012345678901234567890", " 1.23456789012385E+0029"},
      {"1E$10", " 1.00000000000000E+0016"},  // the exponent is in the integer syntax
      {"1.70141183460315E+0038", " 1.70141183460314E+0038"},
      {"3E-39", " 2.99999999999964E-0039"},
      {"2.9E-39", " 0.00000000000000E+0000"},  // below the smallest file real
      {"1E-4998", " 0.00000000000000E+0000"},
      {"0E4998", " 0.00000000000000E+0000"},
      // Only a sign must not stand alone: the digits are optional.
      {".", " 0.00000000000000E+0000"},
      {"-E5", " 0.00000000000000E+0000"},
      {"1E", nullptr},
      {"1E+", nullptr},
      {"1E4999", nullptr},
      {"1e-4999", nullptr},
      {"", nullptr},
      {"+", nullptr},
      {"-", nullptr},
      {"12abc", nullptr},
      {"1.2.3", nullptr},
      {"1,5", nullptr},
      {"++1", nullptr},
      {"1E5x", nullptr},
      {"$10", nullptr},
  };
  for (const TokenCase& c : cases) {
    std::optional<FileReal> value = TokenToReal(c.token).Value;
    if (c.text == nullptr) {
      EXPECT_FALSE(value.has_value()) << c.token;
    } else {
      ASSERT_TRUE(value.has_value()) << c.token;
      EXPECT_EQ(RealText(*value).View(), c.text) << c.token;
    }
  }
}

TEST(RealTextTest, TokensTooLargeFailWithAnOverflowError) {
  const char* tokens[] = {
      "1E4998",  // overflows while scaling
      "999999999999999999999999999999999999999999999999999999999999E4900",
      "999999999999999999999999999999999999999999999999999999999999E4000",  // only the narrowing
      "1.70141183460470E+0038",
      "-1E39",
  };
  for (const char* token : tokens) {
    TokenReal real = TokenToReal(token);
    EXPECT_FALSE(real.Value.has_value()) << token;
    EXPECT_EQ(real.Failed.Number, 205) << token;
  }
}

TEST(RealTextTest, EveryFileRealSurvivesItsFormUnchanged) {
  std::mt19937_64 random(38);
  long cases = RandomCases(300'000);
  constexpr std::int32_t Exponents = FileReal::MaxExponent - FileReal::MinExponent + 1;
  for (long i = 0; i < cases; ++i) {
    std::uint64_t significand = random() >> 24 | std::uint64_t{1} << 39;
    if (i % 8 == 0) significand &= ~std::uint64_t{0} << (random() % 40);  // short decimal forms too
    auto exponent = static_cast<std::int32_t>(FileReal::MinExponent + i % Exponents);
    FileReal value = Real(random() % 2 == 0, significand, exponent);
    ShortString text = RealText(value);
    ASSERT_EQ(text.Length(), 23) << text.View();
    std::optional<FileReal> back = TokenToReal(TokenOf(text)).Value;
    ASSERT_TRUE(back.has_value()) << text.View();
    ASSERT_EQ(*back, value) << text.View() << " reads back as " << RealText(*back).View();
  }
}

// Exact powers of ten, as little-endian 32-bit limbs.
using Integer = std::vector<std::uint32_t>;

void MultiplyByTen(Integer& value) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : value) {
    carry += std::uint64_t{limb} * 10;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry != 0) value.push_back(static_cast<std::uint32_t>(carry));
}

bool Bit(const Integer& value, long index) {
  return index >= 0 && (value[static_cast<std::size_t>(index / 32)] >> (index % 32) & 1) != 0;
}

// The integer rounded to a 64-bit significand, ties to even.
Extended Rounded(const Integer& value) {
  long top = static_cast<long>(value.size()) * 32 - 1;
  while (!Bit(value, top)) --top;
  std::uint64_t significand = 0;
  for (long i = top; i > top - 64; --i) significand = significand << 1 | (Bit(value, i) ? 1 : 0);
  long roundBit = top - 64;
  bool below = false;
  for (long i = roundBit - 1; i >= 0 && !below; --i) below = Bit(value, i);
  auto exponent = static_cast<std::int32_t>(top - 63);
  if (Bit(value, roundBit) && (below || (significand & 1) != 0) && ++significand == 0) {
    significand = std::uint64_t{1} << 63;
    ++exponent;
  }
  return Extended::FromParts(false, significand, exponent);
}

TEST(RealTextTest, PowersOfTenAreTheCorrectlyRoundedExactOnes) {
  Integer power{1};
  int index = 0;
  for (int exponent = 0; exponent <= 4096; ++exponent, MultiplyByTen(power)) {
    bool tabled = exponent < 8 || (exponent % 8 == 0 && (exponent & (exponent - 1)) == 0);
    if (tabled) {
      EXPECT_EQ(PowerOfTen(index++), Rounded(power)) << "10^" << exponent;
    }
  }
  EXPECT_EQ(index, PowerOfTenCount);
}

}  // namespace
