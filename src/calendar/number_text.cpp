#include "calendar/number_text.hpp"

namespace {

constexpr std::int64_t DecimalLimit = std::int64_t{1} << 31;
constexpr std::uint32_t LargestBeforeDecimalDigit = 268435455;
constexpr std::uint32_t LargestBeforeHexDigit = 0x0FFFFFFF;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int DecimalDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

IntegerConversion Failed(size_t unused) { return {0, static_cast<std::uint16_t>(unused + 1)}; }

}  // namespace

IntegerConversion TextToInteger(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  bool hexadecimal = at < text.size() && text[at] == '$';
  if (hexadecimal) ++at;

  std::uint32_t magnitude = 0;
  size_t firstDigit = at;
  for (; at < text.size(); ++at) {
    int digit = hexadecimal ? HexDigit(text[at]) : DecimalDigit(text[at]);
    if (digit < 0) break;
    if (hexadecimal) {
      if (magnitude > LargestBeforeHexDigit) return Failed(at);
      magnitude = magnitude << 4 | static_cast<std::uint32_t>(digit);
    } else {
      std::int64_t next = std::int64_t{magnitude} * 10 + digit;
      if (magnitude > LargestBeforeDecimalDigit || next >= DecimalLimit) return Failed(at);
      magnitude = static_cast<std::uint32_t>(next);
    }
  }
  if (at == firstDigit || at < text.size()) return Failed(at);
  // Hexadecimal takes all 32 bits as a signed value, so $FFFFFFFF is -1.
  std::int32_t value = static_cast<std::int32_t>(magnitude);
  return {negative ? static_cast<std::int32_t>(0u - magnitude) : value, 0};
}

std::int32_t LeadingNumber(std::string_view text) {
  IntegerConversion whole = TextToInteger(text);
  if (whole.ErrorPosition == 0) return whole.Value;
  std::string_view leading = text.substr(0, whole.ErrorPosition - 1u);
  return leading.empty() ? 0 : TextToInteger(leading).Value;
}

ShortString IntText(std::int32_t value) {
  char digits[11];
  int length = 0;
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[length++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  ShortString text;
  if (value < 0) text.Append('-');
  while (length > 0) text.Append(digits[--length]);
  return text;
}

ShortString TwoDigits(std::string_view text) {
  if (text.size() > 2) return text.substr(text.size() - 2);
  if (text.size() == 1) return ShortString("0") + text;
  return text;
}
