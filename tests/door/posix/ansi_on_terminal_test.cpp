// The ANSI interpreter's screen model drawn on a terminal emulator
// (libvterm): what the model holds is what a terminal shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "door/ansi.hpp"
#include "door/console.hpp"
#include "door/terminal_presenter.hpp"
#include "support/ansi_bytes.hpp"
#include "support/console_on_terminal.hpp"
#include "support/vterm_screen.hpp"

namespace {

// The text interpreted into the model and drawn on a terminal emulator.
class PresentedScreen {
 public:
  PresentedScreen() {
    ConsoleStartPresenting(presenter_, 80, 25, 1, 1);
    AnsiReset();
  }
  const VtermScreen& Terminal() const { return terminal_; }

 private:
  VtermScreen terminal_{80, 25};
  TerminalPresenter presenter_{terminal_};
};

TEST(AnsiOnTerminal, ShowsWhatTheModelHolds) {
  const std::string_view texts[] = {
      "\x1b[2J\x1b[1;33;44m Welcome \x1b[0m to the \x1b[5;31mwar\x1b[m room\r\n",
      "\x1b[7mreversed\x1b[32mand again\x1b[0m\x1b[10;10H\x1b[1;37;41mhere\x1b[K",
      "\x1b[5;10H\x1b[123A\x1b\x1b\x1bx\x1b[[\x1b[12x",
      "\x1b[4;1Haaa\x1b[5;1H\x1b[36mbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\x1b[5;10H\x1b[0J",
      "\x1b[25;1H\x1b[44mscroll\n\x1b[45mme\r\nup\ttab\b\b\x1b[1;80Hx\t\x1b[3;1H\b",
      "\xc9\xcd\xcd\xbb\r\n\xba\xdb\xb0\xba\r\n\xc8\xcd\xcd\xbc\x01\x02\x7f",
  };
  for (std::string_view text : texts) {
    SCOPED_TRACE(Printable(text));
    PresentedScreen screen;
    Feed(text);
    ExpectTerminalShowsConsole(screen.Terminal());
  }
}

TEST(AnsiOnTerminal, LiteralEscShowsAsAnArrowGlyph) {
  PresentedScreen screen;
  Feed("\x1bx");
  EXPECT_EQ(screen.Terminal().CellAt(1, 1).Glyph, U'\u2190');
  EXPECT_EQ(screen.Terminal().CellAt(2, 1).Glyph, U'x');
}

TEST(AnsiOnTerminal, BellRingsAndWritesNothing) {
  PresentedScreen screen;
  Feed("a\ab");
  EXPECT_EQ(screen.Terminal().Bells(), 1);
  EXPECT_EQ(screen.Terminal().CellAt(2, 1).Glyph, U'b');
}

TEST(AnsiOnTerminal, RandomInputShowsWhatTheModelHolds) {
  std::mt19937 random(19851);
  for (int round = 0; round < 40; ++round) {
    PresentedScreen screen;
    std::string input;
    for (int i = 0; i < 2000; ++i) {
      std::uint8_t byte = RandomByte(random);
      if (byte == '\a') byte = 'b';  // each bell waits for its tone
      input += static_cast<char>(byte);
      AnsiWriteChar(byte);
    }
    SCOPED_TRACE(Printable(input));
    ExpectTerminalShowsConsole(screen.Terminal());
  }
}

}  // namespace
