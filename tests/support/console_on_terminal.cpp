/*
 * Works out what a terminal should show for a console cell, then holds a whole terminal screen
 * against the console cell by cell, and last the cursor. The first differing cell ends the
 * comparison, so a shifted screen gives one message and not thousands.
 */
#include "support/console_on_terminal.hpp"

#include <gtest/gtest.h>

#include "door/code_page.hpp"
#include "door/console.hpp"

namespace {

// The PC has blue in bit 0 and red in bit 2, ANSI the other way round, so the table swaps them and
// bit 3, brightness, is kept: 12 becomes 1 + 8 = 9.
int TerminalColour(int pc) {
  constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return AnsiOfPc[pc & 7] + (pc & 8);
}

}  // namespace

VtermScreen::Cell ExpectedTerminalCell(ScreenCell cell) {
  const bool defaultColours = (cell.Attribute & 0x7F) == 0x07;
  return {
      .Glyph = DecodeUtf8(CodePageGlyph(cell.Char)),
      .Foreground = defaultColours ? VtermScreen::DefaultColour : TerminalColour(cell.Attribute & 0x0F),
      .Background = defaultColours ? VtermScreen::DefaultColour : TerminalColour((cell.Attribute >> 4) & 7),
      .Blink = (cell.Attribute & 0x80) != 0,
      .Bold = false,
      .Reverse = false,
  };
}

void ExpectTerminalShowsConsole(const VtermScreen& terminal) {
  for (int row = 1; row <= ConsoleScreenRows(); ++row) {
    for (int column = 1; column <= ConsoleScreenColumns(); ++column) {
      const ScreenCell cell = ConsoleCell(column, row);
      const VtermScreen::Cell expected = ExpectedTerminalCell(cell);
      const VtermScreen::Cell shown = terminal.CellAt(column, row);
      ASSERT_EQ(shown, expected) << "column " << column << ", row " << row << ": byte " << int{cell.Char}
                                 << ", attribute " << int{cell.Attribute};
    }
  }
  const Window window = ConsoleWindow();
  // The console counts its cursor from 1 within the window: column 1 in a window whose Left is 5
  // is terminal column 5.
  EXPECT_EQ(terminal.CursorColumn(), window.Left + ConsoleCursorColumn() - 1);
  EXPECT_EQ(terminal.CursorRow(), window.Top + ConsoleCursorRow() - 1);
}
