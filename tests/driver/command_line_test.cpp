#include "driver/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::optional<ShortString> First(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "kelvor");
  return FirstArgument(static_cast<int>(arguments.size()), arguments.data());
}

TEST(FirstArgument, IsTheFirstRunOfBytesAboveBlank) {
  EXPECT_FALSE(First({}));
  EXPECT_FALSE(First({""}));
  EXPECT_FALSE(First({" \t ", ""}));
  EXPECT_EQ(*First({"7"}), "7");
  EXPECT_EQ(*First({"", "12", "13"}), "12");
  EXPECT_EQ(*First({" 3 4"}), "3");
  EXPECT_EQ(*First({"\x01" "9"}), "9");
  EXPECT_EQ(*First({"\"5\""}), "\"5\"");  // no quoting
  EXPECT_EQ(*First({"\xc3\xa9"}), "\xc3\xa9");  // bytes above 127 belong to arguments
}

TEST(FirstArgument, KeepsAtMost255Bytes) {
  std::string longArgument(300, '9');
  EXPECT_EQ(First({longArgument.c_str()})->Length(), 255);
}

}  // namespace
