// The console's text where there is no terminal: a log with one line for
// each line of text and each game's progress.
#include "door/plain_presenter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "door/console.hpp"
#include "support/captured_bytes.hpp"

namespace {

struct LogCase {
  const char* Name;
  std::function<void()> Run;
  std::string Logged;
};

TEST(PlainPresenter, EachLineAndEachCarriageReturnOverTextEndsALine) {
  const LogCase cases[] = {
      {"a run's progress",
       [] {
         ConsoleWriteLine("Kelvor v2.40 by Ashdown");
         ConsoleWriteText("\rProcessing game #1");
         ConsoleWriteText("\rProcessing game #3");
         ConsoleWriteLine("");
       },
       "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3\r\n"},
      {"a break after the progress",
       [] {
         ConsoleWriteText("\rProcessing game #1");
         ConsoleWriteText("^C\r\n");
       },
       "Processing game #1^C\r\n"},
      {"returns on an empty line, one after another", [] { ConsoleWriteText("\r\r\rx\r\r\n"); }, "x\r\n"},
      {"empty lines", [] { ConsoleWriteText("a\r\n\r\n\n"); }, "a\r\n\r\n\r\n"},
      {"a line feed alone", [] { ConsoleWriteText("ab\ncd"); }, "ab\r\ncd"},
      {"a line of its own, after text and on an empty line",
       [] {
         ConsoleWriteText("\rProcessing game #3");
         ConsoleStartLogLine();
         ConsoleWriteText("message\r\n");
         ConsoleStartLogLine();
         ConsoleWriteText("reason");
       },
       "Processing game #3\r\nmessage\r\nreason"},
      {"characters one by one, a backspace and a bell among them",
       [] {
         for (char c : std::string_view("no\b\ax\r\n")) ConsoleWriteChar(static_cast<std::uint8_t>(c));
       },
       "no\b\ax\r\n"},
  };
  for (const LogCase& c : cases) {
    Captured log;
    PlainPresenter plain(log);
    ConsoleStartPresenting(plain, 80, 25, 1, 1);
    c.Run();
    EXPECT_EQ(log.text, c.Logged) << c.Name;
  }
  ConsoleStartDetached(80, 25);
}

// The next run's banner, appended to the same log, starts a line of its own.
TEST(PlainPresenter, ARunWhoseTextStopsMidLineEndsThatLine) {
  for (const char* last : {"\rProcessing game #5", "Processing game #5\r\n"}) {
    Captured log;
    PlainPresenter plain(log);
    ConsoleStartPresenting(plain, 80, 25, 1, 1);
    ConsoleWriteText(last);
    plain.Finish();
    EXPECT_EQ(log.text, "Processing game #5\r\n") << last;
  }
  ConsoleStartDetached(80, 25);
}

}  // namespace
