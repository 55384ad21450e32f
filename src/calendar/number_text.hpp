#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/short_string.hpp"

struct IntegerConversion {
  std::int32_t Value;
  // 0 on success, else the 1-based position of the first character not used.
  std::uint16_t ErrorPosition;
};

// Optional blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing after them.
IntegerConversion TextToInteger(std::string_view text);

// The value of the longest leading part of `text` that converts; 0 for none.
std::int32_t LeadingNumber(std::string_view text);

ShortString IntText(std::int32_t value);

// The last two characters of a longer text, "0" before a single one.
ShortString TwoDigits(std::string_view text);
