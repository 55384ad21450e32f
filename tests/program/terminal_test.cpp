// The built program in a real terminal of 80 x 25.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/tmux_session.hpp"

namespace {

// A hang guard, never a measure: what the terminal shows comes a little later.
template <class Condition>
void WaitUntil(Condition done) {
  for (int waited = 0; waited < 500 && !done(); ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool Shows(const TmuxSession& session, const std::string& text) {
  std::vector<std::string> rows = session.Rows();
  return std::any_of(rows.begin(), rows.end(),
                     [&](const std::string& row) { return row.find(text) != std::string::npos; });
}

void ExpectEveryGame(const GameSet& games, GameShape shape) {
  for (int game : games.Games()) EXPECT_EQ(games.ShapeOf(game), shape) << "game " << game;
}

TEST(ProgramInTerminal, ShowsTheSyntaxTextFromTheCursorOn) {
  ScratchDirectory directory;
  TmuxSession session("printf 'before\\n'; " + KelvorCommandLine(""), directory.Path());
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
  TmuxSession session("for i in $(seq 30); do echo line$i; done; " + KelvorCommandLine("7"),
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
  const std::string command =
      "trap : INT; " +
      KelvorCommandLine("0", {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT_AT=1", "KELVOR_PAUSE_FILE=" + pause});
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
// one that was not typed (which the terminal itself would flush), and also
// when the console goes to a log: the next command in the terminal reads
// nothing of them.
TEST(ProgramInTerminal, ABreakDropsTheKeysTypedAhead) {
  for (const char* console : {"", " 2>console.log"}) {
    SCOPED_TRACE(console);
    ScratchDirectory directory;
    directory.Write("WAR01.DAT", JoinLines(SampleGameLines(1)));
    const std::string pause = directory.PathOf("paused");
    const std::string pidFile = directory.PathOf("pid");
    // The program keeps the pid of the shell that writes it down.
    const std::string command =
        "sh -c 'echo $$ > " + pidFile + "; exec " +
        KelvorCommandLine("0", {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT_AT=1", "KELVOR_PAUSE_FILE=" + pause}) +
        console + "'; status=$?; bash -c 'read -t 1 typed; echo \"typed [$typed]\"'; "
                                "(exit $status)";
    TmuxSession session(command, directory.Path(), [&](TmuxSession& running) {
      WaitUntil([&] { return std::filesystem::exists(pause); });
      running.SendKeys("xyzzy Enter");
      WaitUntil([&] { return Shows(running, "xyzzy"); });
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
}

// Each game's progress takes the place of the last on the terminal.
TEST(ProgramInTerminal, TheProgressOfEachGameOverwritesTheLastOnOneRow) {
  GameSet games({1, 3, 200});
  TmuxSession session(KelvorCommandLine("0"), games.Path());
  EXPECT_EQ(session.ExitStatus(), 0);
  std::vector<std::string> rows = session.Rows();
  EXPECT_EQ(rows[0], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[1], "Processing game #200");
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(session.CursorRow(), 3);
  ExpectEveryGame(games, GameShape::New);
}

// A BBS in a terminal draws its own full screen, then runs its nightly
// event, whose console goes to a log or nowhere: the BBS's screen and its
// cursor stay as they were.
TEST(ProgramInTerminal, ABbsScreenStaysAsItWasAroundItsNightlyEvent) {
  struct Event {
    const char* Redirection;
    std::string Logged;
  };
  const Event events[] = {
      {"2>>kelvor-console.log >>kelvor-errors.log",
       "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3\r\n"},
      {">/dev/null 2>&1", ""},
  };
  for (const Event& event : events) {
    SCOPED_TRACE(event.Redirection);
    GameSet games({1, 3});
    WriteWholeFile(games.Path() + "/event.sh", "cd '" + games.Path() + "' || exit 1\n" + KelvorCommandLine("0 ") +
                                                    event.Redirection + "\n");
    WriteWholeFile(games.Path() + "/bbs.sh",
                   "printf '\\033[H\\033[2J'\n"
                   "for line in $(seq 24); do printf 'BBS line %02d\\r\\n' $line; done\n"
                   "printf 'BBS line 25\\033[12;10H'\n"
                   "sh event.sh\n");
    TmuxSession session("sh bbs.sh", games.Path());
    EXPECT_EQ(session.ExitStatus(), 0);
    std::vector<std::string> rows = session.Rows();
    ASSERT_EQ(rows.size(), 25u);
    for (int line = 1; line <= 25; ++line) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "BBS line %02d", line);
      EXPECT_EQ(rows[static_cast<size_t>(line - 1)], expected);
    }
    EXPECT_EQ(session.CursorColumn(), 10);
    EXPECT_EQ(session.CursorRow(), 12);
    EXPECT_EQ(ReadWholeFile(games.Path() + "/kelvor-console.log"), event.Logged);
    EXPECT_EQ(ReadWholeFile(games.Path() + "/kelvor-errors.log"), "");
    ExpectEveryGame(games, GameShape::New);
  }
}

// `kelvor 0 &` from an interactive shell is a job in the background: it
// never stops for the terminal and does all its games. With tostop set, it
// keeps its console text off the terminal instead; its report, the run's
// result, still goes to the terminal.
TEST(ProgramInTerminal, ARunInTheBackgroundOfAnInteractiveShellRunsToItsEnd) {
  for (bool tostop : {false, true}) {
    SCOPED_TRACE(tostop ? "tostop" : "-tostop");
    GameSet games({1, 3, 200});
    const std::string kelvor = KelvorCommandLine("");
    const std::string command = std::string("bash --norc --noprofile -i -c '") + (tostop ? "stty tostop; " : "") +
                                kelvor + " 0 & wait $!; done=$?; " + kelvor + " 256 & wait $!; refused=$?; " +
                                "stty -tostop; echo $done $refused > statuses'";
    TmuxSession session(command, games.Path());
    EXPECT_EQ(ReadWholeFile(games.Path() + "/statuses"), "0 201\n");
    ExpectEveryGame(games, GameShape::New);
    EXPECT_EQ(Shows(session, "Kelvor v2.40 by Ashdown"), !tostop);
    EXPECT_TRUE(Shows(session, "Runtime error 201 at reset.cpp"));
    EXPECT_FALSE(Shows(session, "Stopped"));
  }
}

// Over a slow link the terminal's every reply and key arrives late. A line
// typed ahead of the run reaches the next command whole, nothing of a reply
// reaches it, and the terminal's modes are as they were.
TEST(ProgramInTerminal, OverASlowLinkNoTypedLineIsLostAndNoReplyLeaks) {
  GameSet games({1, 3});
  const std::string ready = games.Path() + "/ready";
  const std::string shell = "touch ready; while [ -e ready ]; do sleep 0.05; done; modes=$(stty -g); " +
                            KelvorCommandLine("0") +
                            "; [ \"$modes\" = \"$(stty -g)\" ] && echo modes kept; "
                            "read -t 5 -r typed; echo \"typed [$typed]\"; read -t 1 -r rest; echo \"rest [$rest]\"";
  TmuxSession session(ShellWords(TargetCommand(KELVOR_PTY_RELAY)) + " 250 bash --norc --noprofile -c '" + shell + "'",
                      games.Path(), [&](TmuxSession& running) {
                        WaitUntil([&] { return std::filesystem::exists(ready); });
                        running.SendKeys("xyzzy Enter");
                        WaitUntil([&] { return Shows(running, "xyzzy"); });  // the echo, a quarter second on
                        std::filesystem::remove(ready);
                      });
  EXPECT_EQ(session.ExitStatus(), 0);
  EXPECT_TRUE(Shows(session, "modes kept"));
  EXPECT_TRUE(Shows(session, "typed [xyzzy]"));
  EXPECT_TRUE(Shows(session, "rest []"));
  EXPECT_FALSE(Shows(session, "^[")) << "a cursor report, echoed";
  ExpectEveryGame(games, GameShape::New);
}

// A terminal that never answers (script's, with nobody at its other end):
// the explanation lines and a run that makes no absolute move of the cursor
// never ask it where its cursor is, as the column is counted, and neither
// does the corruption stop, whose moves stay on the cursor's row.
TEST(ProgramOnASilentTerminal, NeverAsksWhereTheCursorIs) {
  enum class Odd { None, DirectoryForGameOne, GameThreeAheadOfAnyClock };
  struct Run {
    const char* What;
    std::vector<int> Games;
    Odd Oddity;
    const char* Argument;
    int Status;
    const char* Shown;
  };
  const Run runs[] = {
      {"a run over every game", {1, 3}, Odd::None, "0", 0, "Processing game #3"},
      {"a game number out of range", {}, Odd::None, "300", 201, "kelvor: "},
      {"a missing game", {}, Odd::None, "7", 0, "WAR07.DAT: no such game here"},
      {"no game at all", {}, Odd::None, "0", 0, "kelvor: no game here"},
      {"a run-time error of a game", {}, Odd::DirectoryForGameOne, "1", 5, "WAR01.DAT: "},
      {"the corruption stop", {}, Odd::GameThreeAheadOfAnyClock, "3", 0, "Inform Sysop!"},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.What);
    GameSet games(run.Games);
    if (run.Oddity == Odd::DirectoryForGameOne) std::filesystem::create_directory(games.Path() + "/WAR01.DAT");
    if (run.Oddity == Odd::GameThreeAheadOfAnyClock) {
      std::vector<std::string> game = SampleGameLines(3);
      game[TimeclockLine - 1] = " 9.9999000000000000E+0005";
      WriteWholeFile(games.Path() + "/WAR03.DAT", JoinLines(game));
    }
    ProgramRun ran = RunProgram({"script", "-qec", KelvorCommandLine(run.Argument), "/dev/null"},
                                {games.Path(), {"TERM=xterm"}});
    EXPECT_EQ(ran.Status, run.Status) << ran.Out;
    EXPECT_NE(ran.Out.find(run.Shown), std::string::npos) << ran.Out;
    EXPECT_EQ(ran.Out.find("\x1b[6n"), std::string::npos) << "the cursor asked for";
  }
}

}  // namespace
