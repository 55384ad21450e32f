// What a real terminal shows when the console's presenter draws on it: random
// console operations, then every cell's glyph and colours and the cursor of
// a libvterm terminal of the same size against the screen model.
#include "door/terminal_presenter.hpp"

#include <gtest/gtest.h>

#include <random>

#include "door/console.hpp"
#include "support/console_on_terminal.hpp"

namespace {

// A random console operation, as the interpreter and the program use them.
void RandomOperation(std::mt19937& random) {
  auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const int columns = ConsoleScreenColumns();
  const int rows = ConsoleScreenRows();
  switch (pick(0, 9)) {
    case 0:
      ConsoleSetCursor(pick(0, columns + 1), pick(0, rows + 1));
      break;
    case 1: {
      int left = pick(1, columns);
      int top = pick(1, rows);
      if (pick(0, 2) == 0) ConsoleSetWindow(1, 1, columns, rows);
      else ConsoleSetWindow(left, top, pick(left - 1, columns + 1), pick(top - 1, rows + 1));
      break;
    }
    case 2:
      if (pick(0, 3) == 0) ConsoleClearWindow();
      else ConsoleClearLineEnd();
      break;
    case 3:
      ConsoleSetForeground(pick(0, 31));
      break;
    case 4:
      ConsoleSetBackground(pick(0, 15));
      break;
    case 5:
      ConsoleNewLine();
      break;
    default: {
      std::string text(static_cast<size_t>(pick(1, 120)), ' ');
      for (char& c : text) c = static_cast<char>(pick(0, 3) == 0 ? pick(0, 255) : pick(' ', '~'));
      if (pick(0, 1) == 0) ConsoleWriteText(text);
      else for (char c : text) ConsoleWriteChar(static_cast<std::uint8_t>(c));
    }
  }
}

TEST(TerminalPresenter, ATerminalShowsWhatTheModelHolds) {
  struct Size {
    int Columns;
    int Rows;
  };
  for (Size size : {Size{80, 25}, Size{40, 10}, Size{132, 43}}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      VtermScreen terminal(size.Columns, size.Rows);
      TerminalPresenter presenter(terminal);
      ConsoleStartPresenting(presenter, size.Columns, size.Rows, 1, 1);
      std::mt19937 random(seed);
      for (int step = 1; step <= 400; ++step) {
        RandomOperation(random);
        if (step % 20 != 0) continue;
        ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsConsole(terminal)) << "seed " << seed << " step " << step;
      }
    }
  }
}

// Lines that scroll off a full-width window go into the terminal's
// scrollback, as the sysop expects; a narrower window is redrawn instead.
TEST(TerminalPresenter, ScrollingTheWholeWidthKeepsTheLinesInTheScrollback) {
  VtermScreen terminal(80, 25);
  TerminalPresenter presenter(terminal);
  ConsoleStartPresenting(presenter, 80, 25, 1, 25);
  ConsoleWriteLine("first");
  ConsoleWriteLine("second");
  EXPECT_EQ(terminal.ScrolledOffLines(), 2);
  ConsoleSetWindow(1, 1, 40, 25);
  ConsoleSetCursor(1, 25);
  ConsoleWriteLine("narrow");
  EXPECT_EQ(terminal.ScrolledOffLines(), 2);
  ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsConsole(terminal));
}

// A window as wide as the screen but not as tall scrolls on the terminal
// within its own rows: the text above and below it stays where it is. Then
// the whole screen scrolls again, as the terminal's region is the whole
// screen once more.
TEST(TerminalPresenter, AFullWidthWindowScrollsOnlyItsOwnRows) {
  struct Rows {
    int Top;
    int Bottom;
  };
  for (Rows window : {Rows{3, 9}, Rows{1, 8}, Rows{4, 12}, Rows{6, 6}}) {
    SCOPED_TRACE("rows " + std::to_string(window.Top) + " to " + std::to_string(window.Bottom));
    VtermScreen terminal(40, 12);
    TerminalPresenter presenter(terminal);
    ConsoleStartPresenting(presenter, 40, 12, 1, 1);
    for (int row = 1; row <= 12; ++row) {
      ConsoleSetCursor(1, row);
      ConsoleWriteText("outside, row " + std::to_string(row));
    }
    ConsoleSetWindow(1, window.Top, 40, window.Bottom);
    for (int line = 1; line <= 15; ++line) ConsoleWriteLine("scrolled line " + std::to_string(line));
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsConsole(terminal));
    ConsoleSetWindow(1, 1, 40, 12);
    ConsoleSetCursor(1, 12);
    for (int line = 1; line <= 3; ++line) ConsoleWriteLine("whole screen " + std::to_string(line));
    ASSERT_NO_FATAL_FAILURE(ExpectTerminalShowsConsole(terminal));
  }
}

}  // namespace
