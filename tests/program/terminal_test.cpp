// The built program in a real terminal of 80 x 25.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/game_fixture.hpp"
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
  EXPECT_EQ(rows[20], "line30");
  EXPECT_EQ(rows[21], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[22], "WAR07.DAT: no such game here");
  EXPECT_EQ(rows[23], "");
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(session.CursorRow(), 25);
}

// The terminal echoes the ^C typed there; the program's own ^C then takes its
// place, so the sysop sees it once.
TEST(ProgramInTerminal, ABreakTypedInTheTerminalShowsItsCaretCOnce) {
  ScratchDirectory directory;
  directory.Write("WAR01.DAT", JoinLines(SampleGameLines(1)));
  const std::string pause = directory.PathOf("paused");
  // The shell running the command outlives the break; the program gets the
  // default disposition back when it starts.
  const std::string command = std::string("trap : INT; env 'LD_PRELOAD=") + KELVOR_FAULT_SHIM + "' KELVOR_FAULT_AT=1 'KELVOR_PAUSE_FILE=" +
                              pause + "' " + KELVOR_BINARY + " 0";
  TmuxSession session(command, directory.Path(), [&pause](TmuxSession& running) {
    // The program now waits in the probe of game 1, before any progress text.
    for (int waited = 0; waited < 500 && !std::filesystem::exists(pause); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running.SendKeys("C-c");
    // The terminal echoes the key as it sends the signal.
    for (int waited = 0; waited < 500 && running.Rows()[1].find("^C") == std::string::npos; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::filesystem::remove(pause);
  });
  EXPECT_EQ(session.ExitStatus(), 255);
  std::vector<std::string> rows = session.Rows();
  EXPECT_EQ(rows[0], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[1], "Processing game #1^C");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(directory.Read("WAR01.DAT"), JoinLines(SampleGameLines(1)));
}

// Keys typed ahead while the program works are dropped by a break, also by
// one that was not typed (which the terminal itself would flush): the next
// command in the terminal reads nothing of them.
TEST(ProgramInTerminal, ABreakDropsTheKeysTypedAhead) {
  ScratchDirectory directory;
  directory.Write("WAR01.DAT", JoinLines(SampleGameLines(1)));
  const std::string pause = directory.PathOf("paused");
  const std::string pidFile = directory.PathOf("pid");
  // The program keeps the pid of the shell that writes it down.
  const std::string command = "sh -c 'echo $$ > " + pidFile + "; exec env LD_PRELOAD=" + KELVOR_FAULT_SHIM +
                              " KELVOR_FAULT_AT=1 KELVOR_PAUSE_FILE=" + pause + " " + KELVOR_BINARY +
                              " 0'; status=$?; bash -c 'read -t 1 typed; echo \"typed [$typed]\"'; "
                              "(exit $status)";
  TmuxSession session(command, directory.Path(), [&](TmuxSession& running) {
    for (int waited = 0; waited < 500 && !std::filesystem::exists(pause); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    running.SendKeys("xyzzy Enter");
    auto echoed = [&running] {
      std::vector<std::string> rows = running.Rows();
      return std::any_of(rows.begin(), rows.end(),
                         [](const std::string& row) { return row.find("xyzzy") != std::string::npos; });
    };
    for (int waited = 0; waited < 500 && !echoed(); ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(std::stoi(ReadWholeFile(pidFile)), SIGINT);
    std::filesystem::remove(pause);
  });
  EXPECT_EQ(session.ExitStatus(), 255);
  std::vector<std::string> rows = session.Rows();
  auto typed =
      std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.starts_with("typed ["); });
  ASSERT_NE(typed, rows.end());
  EXPECT_EQ(*typed, "typed []");
  EXPECT_EQ(directory.Read("WAR01.DAT"), JoinLines(SampleGameLines(1)));
}

}  // namespace
