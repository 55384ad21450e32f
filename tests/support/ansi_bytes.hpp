#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "door/ansi.hpp"

// Bytes for the ANSI interpreter's tests: fed to it, shown in a trace, and
// drawn at random.

inline void Feed(std::string_view bytes) {
  for (char c : bytes) AnsiWriteChar(static_cast<std::uint8_t>(c));
}

// ESC and every byte outside printable ASCII spelled out.
inline std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 27) text += "ESC";
    else if (byte < 32 || byte > 126) text += "\\x" + std::to_string(byte);
    else text += c;
  }
  return text;
}

// Bytes weighted towards what makes sequences, with some of every kind.
inline std::uint8_t RandomByte(std::mt19937& random) {
  static constexpr std::string_view Weighted =
      "\x1b\x1b\x1b\x1b[[[[[0123456789;;;;;ABCDHJKfmsuxy \t\b\n\r\v\f\a";
  if (random() % 8 == 0) return static_cast<std::uint8_t>(random());
  return static_cast<std::uint8_t>(Weighted[random() % Weighted.size()]);
}
