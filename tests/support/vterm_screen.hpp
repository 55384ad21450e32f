#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "door/presenter.hpp"

struct VTerm;
struct VTermScreen;

// What a real terminal shows for the bytes written to it: a libvterm terminal
// of a fixed size, read back cell by cell. Columns and rows count from 1, as
// the console's do. Use it as the ByteSink of a presenter.
class VtermScreen final : public ByteSink {
 public:
  static constexpr int DefaultColour = -1;

  struct Cell {
    char32_t Glyph;  // U+0020 for a cell nothing was drawn in
    int Foreground;  // palette index 0-255, or DefaultColour
    int Background;
    bool Blink;
    bool Bold;
    bool Reverse;
    friend bool operator==(const Cell&, const Cell&) = default;
  };

  VtermScreen(int columns, int rows);
  ~VtermScreen() override;
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Write(std::string_view bytes) override;

  Cell CellAt(int column, int row) const;
  // A row's characters, trailing blanks removed; any beyond ASCII shows as '?'.
  std::string RowText(int row) const;
  int CursorColumn() const;
  int CursorRow() const;
  // Bells rung and lines scrolled off the top into the scrollback so far.
  int Bells() const { return events_.Bells; }
  int ScrolledOffLines() const { return events_.ScrolledOff; }

 private:
  struct Events {
    int Bells = 0;
    int ScrolledOff = 0;
  };

  VTerm* terminal_;
  VTermScreen* screen_;
  Events events_;
};

// How gtest shows a cell that differs.
void PrintTo(const VtermScreen::Cell& cell, std::ostream* out);

// The one character of a UTF-8 text, such as a code page glyph.
char32_t DecodeUtf8(std::string_view text);
