// The console on a terminal, bound in the test's place of standard error:
// it draws its text from wherever the terminal's cursor is, asks where that
// is only when an operation needs to know, and then only when the asking
// can disturb nobody.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/console.hpp"
#include "host/signals.hpp"
#include "support/shared_door_records.hpp"
#include "support/simulated_pc.hpp"
#include "support/terminal_double.hpp"

namespace {

using Events = std::vector<std::string>;

// A shell's screen: its lines, and the cursor on the row below the last.
void ShowShellLines(TerminalDouble& terminal, int lines) {
  for (int line = 1; line <= lines; ++line) terminal.Screen.Write("shell line " + std::to_string(line) + "\r\n");
}

void ShowARun() {
  ConsoleWriteLine("Kelvor v2.40 by Ashdown");
  ConsoleWriteText("\rProcessing game #1");
  ConsoleWriteText("\rProcessing game #3");
  ConsoleWriteLine("");
}

class ConsoleOnATerminal : public testing::Test {
 protected:
  ConsoleOnATerminal() { EventLog::Shared().Clear(); }
  ~ConsoleOnATerminal() override { ConsoleStartDetached(80, 25); }
};

// The text goes where the cursor was, the rows below it are never touched.
TEST_F(ConsoleOnATerminal, DrawsARunFromTheCursorOnWithoutAsking) {
  TerminalDouble terminal;
  ShowShellLines(terminal, 6);
  terminal.Screen.Write("\x1b[3;1H");
  terminal.TypedLines = "ls\r";
  ConsoleStart();
  ShowARun();
  EXPECT_EQ(terminal.Queries(), 0);
  EXPECT_EQ(EventLog::Shared().Events(), Events{});
  EXPECT_EQ(terminal.Unread(), "ls\r");
  EXPECT_EQ(terminal.Screen.RowText(2), "shell line 2");
  EXPECT_EQ(terminal.Screen.RowText(3), "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(terminal.Screen.RowText(4), "Processing game #3");
  EXPECT_EQ(terminal.Screen.RowText(5), "shell line 5");
  EXPECT_EQ(terminal.Screen.RowText(6), "shell line 6");
  EXPECT_EQ(terminal.Screen.CursorRow(), 5);
  EXPECT_EQ(terminal.Screen.CursorColumn(), 1);
}

// Text needs no position, nor a column counted from a carriage return, nor
// a move along the cursor's own row; an operation that reads the row or
// sets a position elsewhere asks, once (a position set must not land on a
// line of the sysop's), and from then on the console draws where the
// terminal says it is.
TEST_F(ConsoleOnATerminal, AsksWhereTheCursorIsOnlyWhenAnOperationNeedsIt) {
  struct Need {
    const char* Name;
    std::function<void()> Operation;
    int Queries;
  };
  const Need needs[] = {
      {"text, returns and line feeds", [] { ConsoleWriteText("a\rb\nc\r\n\b"); }, 0},
      {"a cursor placed", [] { ConsoleSetCursor(5, 5); }, 1},
      {"a window set", [] { ConsoleSetWindow(1, 2, 80, 20); }, 1},
      {"a window cleared", [] { ConsoleClearWindow(); }, 1},
      {"the column read, counted since the line's start", [] { ConsoleWriteText("ab\bc"), ConsoleCursorColumn(); }, 0},
      {"the cursor's row read twice", [] { ConsoleCursorRow(), ConsoleCursorRow(); }, 1},
      {"the line's end cleared from a counted column", [] { ConsoleClearLineEnd(); }, 0},
      {"a column set on the cursor's own row", [] { ConsoleSetCursor(5, ConsoleScreenRows()); }, 0},
  };
  for (const Need& need : needs) {
    TerminalDouble terminal;
    ShowShellLines(terminal, 6);
    ConsoleStart();
    ConsoleWriteLine("Kelvor v2.40 by Ashdown");
    need.Operation();
    EXPECT_EQ(terminal.Queries(), need.Queries) << need.Name;
    EXPECT_EQ(terminal.Unread(), "") << need.Name;
  }
  TerminalDouble terminal;
  ShowShellLines(terminal, 6);
  ConsoleStart();
  ConsoleWriteLine("Kelvor v2.40 by Ashdown");
  EXPECT_EQ(ConsoleCursorRow(), 8);
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  ConsoleWriteText("located");
  EXPECT_EQ(terminal.Screen.RowText(8), "located");
  EXPECT_EQ(EventLog::Shared().Events().back(), "terminal normal mode");
}

// Where asking could disturb someone, the console keeps its own guess (the
// last row) and asks again later.
TEST_F(ConsoleOnATerminal, NeverAsksFromTheBackgroundOrOverInputThatWaits) {
  struct Obstacle {
    const char* Name;
    std::function<void(TerminalDouble&)> Arrange;
    Events Calls;
  };
  const Obstacle obstacles[] = {
      {"in the background", [](TerminalDouble& t) { t.Foreground = false; }, {}},
      {"a line typed ahead", [](TerminalDouble& t) { t.TypedLines = "ls\r"; }, {}},
      // Line editing hides it until the modes change.
      {"a line being typed",
       [](TerminalDouble& t) { t.TypedPartly = "ls -l"; },
       {"terminal reply mode", "terminal normal mode"}},
      {"input that cannot be read", [](TerminalDouble& t) { t.Readable = false; }, {}},
  };
  for (const Obstacle& obstacle : obstacles) {
    EventLog::Shared().Clear();
    TerminalDouble terminal;
    ShowShellLines(terminal, 6);
    obstacle.Arrange(terminal);
    const std::string waiting = terminal.Unread();
    ConsoleStart();
    ConsoleWriteLine("Kelvor v2.40 by Ashdown");
    EXPECT_EQ(ConsoleCursorRow(), 25) << obstacle.Name;
    EXPECT_EQ(terminal.Queries(), 0) << obstacle.Name;
    EXPECT_EQ(EventLog::Shared().Events(), obstacle.Calls) << obstacle.Name;
    EXPECT_EQ(terminal.Unread(), waiting) << obstacle.Name;
    terminal.Foreground = terminal.Readable = true;
    terminal.TypedLines = terminal.TypedPartly = "";
    EXPECT_EQ(ConsoleCursorRow(), 8) << obstacle.Name << ", once it is gone";
  }
}

// Over a slow link the reply takes a while, and keys typed meanwhile travel
// with it: the reply is waited for seconds, read whole and not a byte
// further, so that none of it reaches the shell and the keys behind it do.
TEST_F(ConsoleOnATerminal, WaitsForASlowReplyAndTakesNothingBehindIt) {
  struct Link {
    int Delay;
    const char* Before;  // typed while the question travels
  };
  for (Link link : {Link{250, ""}, Link{2000, ""}, Link{4500, ""}, Link{250, "x"}, Link{2000, "\x1b[A"}}) {
    SCOPED_TRACE(std::to_string(link.Delay) + " ms, " + std::to_string(std::string(link.Before).size()));
    TerminalDouble terminal;
    ShowShellLines(terminal, 6);
    terminal.ReplyDelay = link.Delay;
    terminal.TypedDuringReply = link.Before;
    terminal.TypedAfterReply = "pwd\r";
    ConsoleStart();
    ConsoleWriteLine("Kelvor v2.40 by Ashdown");
    EXPECT_EQ(ConsoleCursorRow(), 8);
    EXPECT_EQ(terminal.Unread(), "pwd\r");
  }
}

// A terminal that does not answer costs one wait: it is not asked again.
TEST_F(ConsoleOnATerminal, AsksATerminalThatNeverAnswersOnlyOnce) {
  TerminalDouble terminal;
  terminal.ReplyDelay = TerminalDouble::Never;
  ConsoleStart();
  ConsoleWriteLine("Kelvor v2.40 by Ashdown");
  EXPECT_EQ(ConsoleCursorRow(), 25);
  EXPECT_EQ(ConsoleCursorColumn(), 1);
  ConsoleClearLineEnd();
  EXPECT_EQ(terminal.Queries(), 1);
}

// A break drops the keys typed ahead on the terminal, but only Kelvor's
// own: in the background they belong to the job in the foreground.
TEST_F(ConsoleOnATerminal, ABreakDropsTheKeysTypedAheadOnlyFromTheForeground) {
  ForkDeathTestsSharingTheDoorRecords();
  for (bool foreground : {true, false}) {
    EventLog::Shared().Clear();
    TerminalDouble terminal;
    terminal.Foreground = foreground;
    terminal.TypedLines = "ls\r";
    EXPECT_EXIT(
        {
          ConsoleStart();
          BreakSignalRaised = 1;
          ConsoleWriteText("\rProcessing game #1");
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EQ(EventLog::Shared().Events(), foreground ? Events{"terminal discard input"} : Events{})
        << foreground;
  }
}

// The terminal echoes a break key typed just as a text went out; the
// console's own "^C" then takes the echo's place, so it shows once.
TEST_F(ConsoleOnATerminal, TheCaretCOfABreakTakesThePlaceOfTheTerminalsEcho) {
  GTEST_FLAG_SET(death_test_style, "fast");
  TerminalDouble terminal;
  EXPECT_EXIT(
      {
        ConsoleStart();
        ConsoleWriteLine("Kelvor v2.40 by Ashdown");
        BreakSignalRaised = 1;
        terminal.EchoAfterNextWrite = "^C";
        ConsoleWriteText("\rProcessing game #3");
      },
      testing::ExitedWithCode(255), "");
  VtermScreen shown(80, 25);
  shown.Write(terminal.Written());
  EXPECT_EQ(shown.RowText(1), "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(shown.RowText(2), "Processing game #3^C");
  EXPECT_EQ(shown.CursorRow(), 3);
}

}  // namespace
