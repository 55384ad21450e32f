#include "calendar/number_text.hpp"

#include <gtest/gtest.h>

namespace {

struct ConversionCase {
  const char* Text;
  std::int32_t Value;
  std::uint16_t ErrorPosition;
};

TEST(TextToInteger, ConvertsOrNamesTheFirstUnusedCharacter) {
  const ConversionCase cases[] = {
      {"12", 12, 0},          {"  12", 12, 0},       {"12abc", 0, 3},       {"", 0, 1},
      {"-", 0, 2},            {"+", 0, 2},            {"$1F", 31, 0},        {"$1f", 31, 0},
      {"2684354560", 0, 10},  {"2147483647", 2147483647, 0},            {"2147483648", 0, 10},
      {"-2147483647", -2147483647, 0},               {"-2147483648", 0, 11}, {"$FFFFFFFF", -1, 0},
      {"$100000000", 0, 10},  {"-$10", -16, 0},       {"$", 0, 2},           {"$G", 0, 2},
      {"   ", 0, 4},          {"\t12", 0, 1},         {"12 ", 0, 3},         {"x9", 0, 1},
      {"007", 7, 0},          {"+5", 5, 0},           {"--5", 0, 2},         {"$7FFFFFFF", 2147483647, 0},
  };
  for (const ConversionCase& c : cases) {
    IntegerConversion result = TextToInteger(c.Text);
    EXPECT_EQ(result.Value, c.Value) << '"' << c.Text << '"';
    EXPECT_EQ(result.ErrorPosition, c.ErrorPosition) << '"' << c.Text << '"';
  }
}

TEST(LeadingNumber, TakesTheLongestConvertingPrefix) {
  const std::pair<const char*, std::int32_t> cases[] = {
      {"12", 12},   {"12abc", 12}, {"07", 7},           {"x9", 0},     {"", 0},
      {"-", 0},     {"-1", -1},    {"$A", 10},          {"$100", 256}, {"256", 256},
      {"65536", 65536}, {"2147483648", 214748364}, {" 5x", 5}, {"$1G", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << '"' << text << '"';
}

TEST(IntText, WritesPlainDecimal) {
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-5), "-5");
  EXPECT_EQ(IntText(255), "255");
  EXPECT_EQ(IntText(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntText(2147483647), "2147483647");
}

TEST(TwoDigits, CutsOrPads) {
  EXPECT_EQ(TwoDigits("5"), "05");
  EXPECT_EQ(TwoDigits("12"), "12");
  EXPECT_EQ(TwoDigits("1999"), "99");
  EXPECT_EQ(TwoDigits(""), "");
}

}  // namespace
