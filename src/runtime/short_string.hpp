#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

// A length-prefixed text of at most `Capacity` bytes, kept inline so that
// no text ever touches the heap. Appending past the capacity cuts silently.
template <int Capacity_>
class InlineText {
  using Count = std::conditional_t<(Capacity_ <= 255), std::uint8_t, std::uint16_t>;

 public:
  static constexpr int Capacity = Capacity_;

  constexpr InlineText() = default;
  constexpr InlineText(std::string_view text) { Append(text); }  // NOLINT: texts convert freely

  constexpr InlineText& Append(std::string_view text) {
    for (char c : text) Append(c);
    return *this;
  }
  constexpr InlineText& Append(char c) {
    if (length_ < Capacity) bytes_[length_++] = c;
    return *this;
  }

  // Keeps the first `count` bytes.
  constexpr void Truncate(int count) {
    if (count < length_) length_ = static_cast<Count>(count < 0 ? 0 : count);
  }
  // Removes `count` bytes from the 0-based position `at`.
  constexpr void Erase(int at, int count) {
    if (at < 0 || at >= length_ || count <= 0) return;
    if (count > length_ - at) count = length_ - at;
    for (int i = at; i + count < length_; ++i) bytes_[i] = bytes_[i + count];
    length_ = static_cast<Count>(length_ - count);
  }
  constexpr void Clear() { length_ = 0; }

  constexpr int Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr char operator[](int index) const { return bytes_[index]; }
  constexpr std::string_view View() const { return {bytes_, length_}; }

  friend constexpr bool operator==(const InlineText& a, std::string_view b) { return a.View() == b; }
  friend constexpr InlineText operator+(InlineText a, std::string_view b) { return a.Append(b); }
  friend constexpr InlineText operator+(InlineText a, char b) { return a.Append(b); }

 private:
  char bytes_[static_cast<std::size_t>(Capacity)] = {};
  Count length_ = 0;
};

// The text of the game's own run-time: at most 255 bytes, and every caller
// of the game expects the cut.
using ShortString = InlineText<255>;

// A line the program tells the sysop: room for more than the longest it has,
// so that none is ever cut.
using LineText = InlineText<1024>;
