#pragma once

#include <optional>
#include <string_view>

#include "calendar/file_real.hpp"
#include "runtime/short_string.hpp"

// The 23-character real form of the game file, e.g. " 5.47950000000000E+0003".
ShortString RealText(FileReal value);

// A real token of the game file; no value when its syntax is bad. An empty
// token is bad here too: that the channel reads it as 0.0 is the channel's
// rule. Too large a value fails with run-time error 205.
struct TokenReal {
  std::optional<FileReal> Value;
  Failure Failed;
};
TokenReal TokenToReal(std::string_view token);

// The correctly rounded powers by which a token is scaled: 10^0..10^7, then
// 10^8, 10^16, ..., 10^4096 (index 8 + i holds 10^(8 × 2^i)).
inline constexpr int PowerOfTenCount = 18;
Extended PowerOfTen(int index);
