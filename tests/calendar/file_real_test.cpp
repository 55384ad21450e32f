#include "calendar/file_real.hpp"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t Top40 = 0xFFFFFFFFFF000000u;
constexpr std::uint64_t Half = 0x800000u;  // the bit below the 40 kept ones

Extended Value(bool negative, std::uint64_t significand, std::int32_t exponent) {
  return Extended::FromParts(negative, significand, exponent);
}

struct NarrowingCase {
  const char* name;
  Extended input;
  Extended expected;  // widened back
};

TEST(FileRealTest, NarrowingKeepsFortyBitsRoundingTiesAwayFromZero) {
  const NarrowingCase cases[] = {
      {"exact", Value(false, 0xABCDEF1234000000u, 0), Value(false, 0xABCDEF1234000000u, 0)},
      {"below half", Value(false, 0x8000000001000000u + Half - 1, 0), Value(false, 0x8000000001000000u, 0)},
      {"tie", Value(false, 0x8000000001000000u + Half, 0), Value(false, 0x8000000002000000u, 0)},
      {"negative tie", Value(true, 0x8000000001000000u + Half, 0), Value(true, 0x8000000002000000u, 0)},
      {"tie on an even bit", Value(false, 0x8000000002000000u + Half, 0),
       Value(false, 0x8000000003000000u, 0)},
      {"carry into the exponent", Value(true, Top40 + Half, 10), Value(true, 1, 74)},
      {"smallest", Value(false, 1, -128), Value(false, 1, -128)},
      {"rounds up to the smallest", Value(false, Top40 + Half, -129 - 63), Value(false, 1, -128)},
      {"below the smallest", Value(true, Top40 + Half - 1, -129 - 63), Extended{}},
      {"far below", Value(false, 1, -5000), Extended{}},
      {"largest", Value(false, Top40 + Half - 1, 63), Value(false, Top40, 63)},
      {"zero", Extended{}, Extended{}},
  };
  for (const NarrowingCase& c : cases) EXPECT_EQ(NarrowToFileReal(c.input).Widen(), c.expected) << c.name;
}

TEST(FileRealTest, NarrowingAboveTheLargestEndsWithAnOverflowError) {
  EXPECT_EXIT(NarrowToFileReal(Value(false, Top40 + Half, 63)), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(NarrowToFileReal(Value(true, 1, 127)), testing::ExitedWithCode(205), "");
  EXPECT_EXIT(NarrowToFileReal(Value(false, 1, 16000)), testing::ExitedWithCode(205), "");
}

TEST(FileRealTest, WideningIsExactAndNarrowsBackUnchanged) {
  for (std::int32_t exponent = FileReal::MinExponent; exponent <= FileReal::MaxExponent; ++exponent) {
    for (std::uint64_t significand :
         {std::uint64_t{1} << 39, (std::uint64_t{1} << 40) - 1, std::uint64_t{0xA5A5A5A5A5}}) {
      for (bool negative : {false, true}) {
        Extended exact = Value(negative, significand, exponent);
        FileReal narrowed = NarrowToFileReal(exact);
        ASSERT_EQ(narrowed.Widen(), exact) << significand << "p" << exponent;
        ASSERT_EQ(NarrowToFileReal(narrowed.Widen()), narrowed);
      }
    }
  }
  EXPECT_EQ(FileReal{}.Widen(), Extended{});
  EXPECT_EQ(NarrowToFileReal(Extended{}), FileReal{});
}

}  // namespace
