#include "calendar/real_text.hpp"

#include <charconv>
#include <cmath>

#include "calendar/number_text.hpp"

namespace {

constexpr int FormDigits = 15;
constexpr int ExactDigits = 18;
constexpr std::int32_t LargestExponent = 4998;

struct Power {
  std::uint64_t Significand;
  std::int32_t Exponent;
};

// Checked against exact integer powers by the tests.
constexpr Power PowersOfTen[PowerOfTenCount] = {
    {0x8000000000000000u, -63},    // 10^0
    {0xA000000000000000u, -60},    // 10^1
    {0xC800000000000000u, -57},    // 10^2
    {0xFA00000000000000u, -54},    // 10^3
    {0x9C40000000000000u, -50},    // 10^4
    {0xC350000000000000u, -47},    // 10^5
    {0xF424000000000000u, -44},    // 10^6
    {0x9896800000000000u, -40},    // 10^7
    {0xBEBC200000000000u, -37},    // 10^8
    {0x8E1BC9BF04000000u, -10},    // 10^16
    {0x9DC5ADA82B70B59Eu, 43},     // 10^32
    {0xC2781F49FFCFA6D5u, 149},    // 10^64
    {0x93BA47C980E98CE0u, 362},    // 10^128
    {0xAA7EEBFB9DF9DE8Eu, 787},    // 10^256
    {0xE319A0AEA60E91C7u, 1637},   // 10^512
    {0xC976758681750C17u, 3338},   // 10^1024
    {0x9E8B3B5DC53D5DE5u, 6740},   // 10^2048
    {0xC46052028A20979Bu, 13543},  // 10^4096
};
constexpr int FirstBitPower = 8;
constexpr int LargestPower = PowerOfTenCount - 1;
// Past this exponent a value lies beyond every file real. Steps up never
// make a value smaller, so a value past it is too large whatever follows:
// it is left for the narrowing to fail, before a step could overflow.
constexpr std::int32_t BeyondFileReals = 64;

// value × 10^power (÷ for a negative power), rounding after every step:
// the low three bits of |power| first, then one step per higher set bit.
// Beyond 10^4096 (only a token longer than the channel keeps gets there)
// each further 4096 is one more step by 10^4096.
Extended ScaleByPowerOfTen(Extended value, std::int64_t power) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(power < 0 ? -power : power);
  auto step = [&](int index) {
    if (power < 0) {
      value = value / PowerOfTen(index);
    } else if (value.Exponent() <= BeyondFileReals) {
      value = value * PowerOfTen(index);
    }
  };
  step(static_cast<int>(magnitude % 8));
  magnitude /= 8;
  for (int index = FirstBitPower; index < LargestPower; ++index, magnitude >>= 1) {
    if ((magnitude & 1) != 0) step(index);
  }
  for (; magnitude != 0; --magnitude) step(LargestPower);
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct TakenDigits {
  Extended Value;
  size_t End;
};

// Takes in the digits from `at` on as value × 10 + digit, rounding each step.
TakenDigits TakeDigits(std::string_view token, size_t at, Extended value) {
  const Extended ten = Extended::FromInteger(10);
  for (; at < token.size() && IsDigit(token[at]); ++at)
    value = value * ten + Extended::FromInteger(token[at] - '0');
  return {value, at};
}

std::optional<std::int32_t> ExponentOf(std::string_view text) {
  IntegerConversion exponent = TextToInteger(text);
  if (exponent.ErrorPosition != 0 || exponent.Value < -LargestExponent || exponent.Value > LargestExponent) {
    return std::nullopt;
  }
  return exponent.Value;
}

// The 15 digits of the form as one number, from the first 18 significant
// digits of the exact value; the sixteenth of those decides the last one.
struct FormDigitsOf {
  std::uint64_t Digits;
  int Exponent;
};

FormDigitsOf FifteenDigits(double magnitude) {
  char text[32];
  // "d.ddddddddddddddddde±XX": to_chars is exact and rounds ties to even.
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, ExactDigits - 1);
  std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
  for (int i = 2; i <= FormDigits; ++i) digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  const char* exponentSign = text + ExactDigits + 2;
  int exponent = 0;
  std::from_chars(exponentSign + 1, written.ptr, exponent);
  if (*exponentSign == '-') exponent = -exponent;
  if (text[FormDigits + 1] >= '5') ++digits;
  if (digits == 1'000'000'000'000'000) {  // a carry through all nines
    digits /= 10;
    ++exponent;
  }
  return {digits, exponent};
}

}  // namespace

Extended PowerOfTen(int index) {
  return Extended::FromParts(false, PowersOfTen[index].Significand, PowersOfTen[index].Exponent);
}

ShortString RealText(FileReal value) {
  Extended wide = value.Widen();
  FormDigitsOf form{0, 0};
  // Every file real is exactly a double: 40 bits, exponents well inside.
  if (wide.Significand() != 0)
    form = FifteenDigits(std::ldexp(static_cast<double>(wide.Significand()), wide.Exponent()));

  char digits[FormDigits];
  for (int i = FormDigits - 1; i >= 0; --i, form.Digits /= 10)
    digits[i] = static_cast<char>('0' + form.Digits % 10);
  unsigned exponent = static_cast<unsigned>(form.Exponent < 0 ? -form.Exponent : form.Exponent);

  ShortString text;
  text.Append(wide.Negative() ? '-' : ' ').Append(digits[0]).Append('.');
  text.Append({digits + 1, FormDigits - 1}).Append('E').Append(form.Exponent < 0 ? '-' : '+');
  for (unsigned unit = 1000; unit != 0; unit /= 10)
    text.Append(static_cast<char>('0' + exponent / unit % 10));
  return text;
}

TokenReal TokenToReal(std::string_view token) {
  bool negative = !token.empty() && token[0] == '-';
  size_t at = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
  if (at == token.size()) return {};

  TakenDigits digits = TakeDigits(token, at, Extended{});
  std::int64_t fractionDigits = 0;
  if (digits.End < token.size() && token[digits.End] == '.') {
    size_t fractionStart = digits.End + 1;
    digits = TakeDigits(token, fractionStart, digits.Value);
    fractionDigits = static_cast<std::int64_t>(digits.End - fractionStart);
  }
  at = digits.End;
  std::int32_t exponent = 0;
  if (at < token.size() && (token[at] == 'E' || token[at] == 'e')) {
    std::optional<std::int32_t> written = ExponentOf(token.substr(at + 1));
    if (!written) return {};
    exponent = *written;
    at = token.size();
  }
  if (at != token.size()) return {};

  Extended value = ScaleByPowerOfTen(digits.Value, exponent - fractionDigits);
  Narrowed narrowed = NarrowChecked(negative ? -value : value);
  if (narrowed.Failed) return {std::nullopt, narrowed.Failed};
  return {narrowed.Value, {}};
}
