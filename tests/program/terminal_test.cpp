// The built program in a real terminal of 80 x 25.
#include <gtest/gtest.h>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/tmux_session.hpp"

namespace {

TEST(ProgramInTerminal, ShowsTheSyntaxTextFromTheCursorOn) {
  ScratchDirectory directory;
  TmuxSession session(std::string("printf 'before\\n'; ") + KELVOR_BINARY, directory.Path());
  EXPECT_EQ(session.ExitStatus(), 0);
  std::vector<std::string> rows = session.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "before");
  EXPECT_EQ(rows[1], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[2], "SYNTAX: KELVOR game");
  EXPECT_EQ(rows[3], " Sets all last-played dates to one day ago.");
  EXPECT_EQ(rows[4], " game = game number to process, or 0 to process ALL games.");
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(session.CursorRow(), 7);
}

TEST(ProgramInTerminal, ScrollsTheTerminalWhenItStartsOnTheLastRow) {
  ScratchDirectory directory;
  TmuxSession session(std::string("for i in $(seq 30); do echo line$i; done; ") + KELVOR_BINARY + " 7",
                      directory.Path());
  std::vector<std::string> rows = session.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[21], "line30");
  EXPECT_EQ(rows[22], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(session.CursorRow(), 25);
}

}  // namespace
