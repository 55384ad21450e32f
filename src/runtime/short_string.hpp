#pragma once

#include <cstdint>
#include <string_view>

// The length-prefixed text of the game's own run-time: at most 255 bytes,
// kept inline so that no text ever touches the heap. Appending past the
// capacity cuts silently, as every caller of the game expects.
class ShortString {
 public:
  static constexpr int Capacity = 255;

  constexpr ShortString() = default;
  constexpr ShortString(std::string_view text) { Append(text); }  // NOLINT: texts convert freely

  constexpr ShortString& Append(std::string_view text) {
    for (char c : text) Append(c);
    return *this;
  }
  constexpr ShortString& Append(char c) {
    if (length_ < Capacity) bytes_[length_++] = c;
    return *this;
  }

  // Keeps the first `count` bytes.
  constexpr void Truncate(int count) {
    if (count < length_) length_ = static_cast<std::uint8_t>(count < 0 ? 0 : count);
  }
  // Removes `count` bytes from the 0-based position `at`.
  constexpr void Erase(int at, int count) {
    if (at < 0 || at >= length_ || count <= 0) return;
    if (count > length_ - at) count = length_ - at;
    for (int i = at; i + count < length_; ++i) bytes_[i] = bytes_[i + count];
    length_ = static_cast<std::uint8_t>(length_ - count);
  }
  constexpr void Clear() { length_ = 0; }

  constexpr int Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr char operator[](int index) const { return bytes_[index]; }
  constexpr std::string_view View() const { return {bytes_, length_}; }

  friend constexpr bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
  friend constexpr ShortString operator+(ShortString a, std::string_view b) { return a.Append(b); }
  friend constexpr ShortString operator+(ShortString a, char b) { return a.Append(b); }

 private:
  char bytes_[Capacity] = {};
  std::uint8_t length_ = 0;
};
