#include "door/console.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/signals.hpp"

namespace {

// The characters of a screen row between two columns, for compact expectations.
std::string RowText(int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += static_cast<char>(ConsoleCell(column, row).Char);
  return text;
}

void Write(std::string_view text) {
  for (char c : text) ConsoleWriteChar(static_cast<std::uint8_t>(c));
}

TEST(Console, StartsWithTheWholeScreenAndTheNormalAttribute) {
  ConsoleStartDetached(80, 25);
  EXPECT_EQ(ConsoleAttribute(), 0x07);
  EXPECT_EQ(ConsoleCell(80, 25), (ScreenCell{' ', 0x07}));
  ConsoleSetCursor(80, 25);
  EXPECT_EQ(ConsoleCursorColumn(), 80);
  EXPECT_EQ(ConsoleCursorRow(), 25);
}

TEST(Console, WritesWrapAtTheRightEdgeAndScrollBelowTheBottom) {
  ConsoleStartDetached(10, 3);
  Write("top");
  ConsoleSetCursor(9, 3);
  ConsoleSetBackground(1);
  Write("abc");  // a and b fill row 3, c wraps and scrolls
  EXPECT_EQ(RowText(1, 1, 10), "          ");
  EXPECT_EQ(RowText(2, 9, 10), "ab");
  EXPECT_EQ(RowText(3, 1, 2), "c ");
  EXPECT_EQ(ConsoleCell(5, 3), (ScreenCell{' ', 0x17}));  // the new row in the current attribute
  EXPECT_EQ(ConsoleCursorColumn(), 2);
  EXPECT_EQ(ConsoleCursorRow(), 3);
}

TEST(Console, ControlCharactersMoveWithoutShowing) {
  ConsoleStartDetached(10, 3);
  ConsoleSetCursor(5, 1);
  Write("\a");
  EXPECT_EQ(ConsoleCursorColumn(), 5);
  Write("\b\b");
  EXPECT_EQ(ConsoleCursorColumn(), 3);
  Write("\r\b");
  EXPECT_EQ(ConsoleCursorColumn(), 1);  // never past the left edge
  Write("x\n");
  EXPECT_EQ(ConsoleCursorColumn(), 2);
  EXPECT_EQ(ConsoleCursorRow(), 2);
  EXPECT_EQ(RowText(1, 1, 5), "x    ");
  ConsoleNewLine();
  ConsoleNewLine();  // the second one scrolls
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 3);
  EXPECT_EQ(RowText(1, 1, 1), " ");
}

TEST(Console, WindowsBoundTheCursorTheClearsAndTheScrolling) {
  ConsoleStartDetached(10, 5);
  for (int row = 1; row <= 5; ++row) {
    ConsoleSetCursor(1, row);
    Write(std::string(row == 5 ? 9 : 10, static_cast<char>('0' + row)));
  }
  ConsoleSetWindow(0, 1, 4, 2);  // refused: left edge outside the screen
  ConsoleSetWindow(3, 4, 2, 5);  // refused: left beyond right
  ConsoleSetWindow(3, 2, 6, 6);  // refused: below the screen
  EXPECT_EQ(ConsoleCursorColumn(), 10);
  ConsoleSetWindow(3, 2, 6, 4);
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 1);
  ConsoleSetCursor(5, 1);  // outside the window: ignored
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  ConsoleSetCursor(2, 3);
  ConsoleSetForeground(14);
  Write("ab\n");  // the line feed at the bottom scrolls the window's columns only
  EXPECT_EQ(RowText(1, 1, 10), "1111111111");
  EXPECT_EQ(RowText(2, 1, 10), "2233332222");
  EXPECT_EQ(RowText(3, 1, 10), "334ab43333");
  EXPECT_EQ(RowText(4, 1, 10), "44    4444");
  Write("z");  // at the right edge: wraps to the left edge and scrolls again
  EXPECT_EQ(RowText(3, 1, 10), "33   z3333");
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 3);
  ConsoleSetCursor(2, 2);
  ConsoleClearLineEnd();
  EXPECT_EQ(RowText(3, 1, 10), "33    3333");
  EXPECT_EQ(ConsoleCursorColumn(), 2);
  ConsoleClearWindow();
  EXPECT_EQ(RowText(2, 1, 10), "22    2222");
  EXPECT_EQ(ConsoleCell(3, 2), (ScreenCell{' ', 0x0E}));
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(RowText(5, 1, 10), "555555555 ");
}

TEST(Console, ColoursKeepTheOtherBitsOfTheAttribute) {
  ConsoleStartDetached(80, 25);
  ConsoleSetBackground(4);
  EXPECT_EQ(ConsoleAttribute(), 0x47);
  ConsoleSetForeground(9 + 16);  // 16 and above blink
  EXPECT_EQ(ConsoleAttribute(), 0xC9);
  ConsoleSetBackground(8 + 2);  // only three background bits
  EXPECT_EQ(ConsoleAttribute(), 0xA9);
  ConsoleSetForeground(3);
  EXPECT_EQ(ConsoleAttribute(), 0x23);
}

// In a death test's child: a new session whose controlling terminal is a
// pseudo-terminal that nobody reads, standard error on it, blocking as a
// shell gives it. The descriptor returned is another of its own, for filling.
int TakeUnreadTerminal() {
  setsid();
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::_Exit(2);
  int console = open(ptsname(master), O_RDWR);
  int filler = open(ptsname(master), O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (console < 0 || filler < 0 || dup2(console, STDERR_FILENO) < 0) std::_Exit(3);
  setenv("TERM", "xterm", 1);
  return filler;
}

// Full for good: the terminal moves what was written on to its other side
// a little later, which makes room again, so the filling goes on until a
// while brings no more room.
void FillTerminal(int terminal) {
  const std::string block(4096, 'x');
  for (bool roomMade = true; roomMade;) {
    roomMade = false;
    while (write(terminal, block.data(), block.size()) > 0) roomMade = true;
    usleep(50000);
  }
}

// A break that finds the terminal full cuts the console's output short: the
// console stops at once, even in an operation that writes no text.
TEST(ConsoleOnAFullTerminal, ABreakThatCutsTheOutputShortStopsAtOnce) {
  EXPECT_EXIT(
      {
        alarm(20);  // a hang guard: waiting for room would never end
        int terminal = TakeUnreadTerminal();
        ConsoleStart();
        FillTerminal(terminal);
        BreakSignalRaised = 1;
        ConsoleSetCursor(10, 10);
        std::_Exit(0);
      },
      testing::ExitedWithCode(255), "");
}

}  // namespace
