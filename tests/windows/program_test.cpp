// The built program on Windows, run as a sysop's event runs it: both streams
// to pipes, the games in a scratch directory. The console is then the plain
// stream, byte for byte as on Linux.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "calendar/extended.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"

namespace {

const std::string Banner = "Kelvor v2.40 by Ashdown\r\n";
const std::string SyntaxText =
    "SYNTAX: KELVOR game\r\n"
    " Sets all last-played dates to one day ago.\r\n"
    " game = game number to process, or 0 to process ALL games.\r\n";

std::string FileName(int game) { return (game < 10 ? "WAR0" : "WAR") + std::to_string(game) + ".DAT"; }

// A game whose timeclock, a day before the clock frozen in 1995, passes the check.
std::string Game(int variant) { return GameWithTimeclock(variant, RealLine(Days(3710, 1, 2))); }

// The game as a run under the clock frozen in 1995 leaves it: every
// last-played line one day before the frozen moment, nothing else changed.
std::string Reset(int variant) {
  std::vector<std::string> lines = SplitLines(Game(variant));
  for (int player = 1; player <= 6; ++player) lines[LastPlayedIndex(player)] = RealLine(Days(3710, 1, 2));
  return JoinLines(lines);
}

ProgramRun RunFrozen(const std::vector<std::string>& arguments, const std::string& directory,
                     const char* moment = FrozenIn1995) {
  std::vector<std::string> command = {KELVOR_FROZEN_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, {directory, {std::string("KELVOR_FROZEN_CLOCK=") + moment}});
}

// The run ended with run-time error `number`: its status, the one report
// line on standard output, and the console's last line in words.
void ExpectFailure(const ProgramRun& run, int number, const std::string& lastLine) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "Runtime error %03d at [a-z_]+\\.cpp:[0-9]+\\.\r\n", number);
  EXPECT_TRUE(std::regex_match(run.Out, std::regex(pattern))) << run.Out;
  EXPECT_EQ(run.Status, number);
  EXPECT_TRUE(run.Err.ends_with(lastLine + "\r\n")) << run.Err;
}

// Help and the version answer on standard output; everything else is console text.
TEST(WindowsProgram, TheFrameOfARun) {
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Console;
    std::string Answer;
  };
  const std::string help = Banner + SyntaxText +
                           "       KELVOR --check game\r\n Tells what that would do to each game, and changes "
                           "nothing.\r\n";
  const Case cases[] = {
      {{}, 0, Banner + SyntaxText + "\r\n", ""},
      {{"/?"}, 0, "", help},
      {{"--version"}, 0, "", Banner},
      {{"-x"}, 64, Banner + SyntaxText + "kelvor: unknown option \"-x\"\r\n", ""},
      {{"7"}, 0, Banner + "WAR07.DAT: no such game here\r\n\r\n", ""},
      {{"0"}, 0, Banner + "kelvor: no game here (no file WAR01.DAT to WAR255.DAT)\r\n\r\n", ""},
      {{"--check", "0"}, 0, Banner + "kelvor: no game here (no file WAR01.DAT to WAR255.DAT)\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments.empty() ? "no argument" : c.Arguments[0]);
    ScratchDirectory dir;
    ProgramRun run = RunKelvor(c.Arguments, {dir.Path()});
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_EQ(run.Err, c.Console);
    EXPECT_EQ(run.Out, c.Answer);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});
  }
}

// A dry run over a game that would be reset and one whose timeclock would
// stop the run changes neither.
TEST(WindowsProgram, ADryRunChangesNothing) {
  ScratchDirectory dir;
  dir.Write("WAR01.DAT", Game(1));
  const std::string ahead = GameWithTimeclock(3, RealLine(Days(3712)));
  dir.Write("WAR03.DAT", ahead);
  ProgramRun run = RunFrozen({"--check", "0"}, dir.Path());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, Banner + "WAR01.DAT: would be reset\r\nWAR03.DAT: the timeclock, 03/02/95 00:00:00, lies in the "
                              "future (today is 03/01/95 12:00:00); this game and every later one would be left as "
                              "they are: check the machine's clock first, then line 2 of the game\r\n");
  EXPECT_EQ(dir.Read("WAR01.DAT"), Game(1));
  EXPECT_EQ(dir.Read("WAR03.DAT"), ahead);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR01.DAT", "WAR03.DAT"}));
}

TEST(WindowsProgram, AnArgumentOutsideTheGamesTouchesNone) {
  for (const char* argument : {"256", "-1", "$100"}) {
    SCOPED_TRACE(argument);
    ScratchDirectory dir;
    dir.Write("WAR01.DAT", Game(1));
    ProgramRun run = RunKelvor({argument}, {dir.Path()});
    ExpectFailure(run, 201, "kelvor: the game number must be 0 to 255 (error 201)");
    EXPECT_EQ(dir.Read("WAR01.DAT"), Game(1));
  }
}

// Byte for byte: the progress, and each game's six moments one day before
// the frozen clock, everything else as it was.
TEST(WindowsProgram, ResetsTheGamesAskedFor) {
  struct Case {
    const char* Argument;
    std::vector<int> Present;
    std::vector<int> Reset;
  };
  const Case cases[] = {
      {"7", {1, 7}, {7}},
      {"0", {1, 3, 200}, {1, 3, 200}},
      {"$C8", {1, 200}, {200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argument);
    ScratchDirectory dir;
    for (int game : c.Present) dir.Write(FileName(game), Game(game));
    ProgramRun run = RunFrozen({c.Argument}, dir.Path());
    std::string progress = Banner;
    for (int game : c.Reset) progress += "Processing game #" + std::to_string(game) + "\r\n";
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, progress);
    for (int game : c.Present) {
      bool reset = std::find(c.Reset.begin(), c.Reset.end(), game) != c.Reset.end();
      EXPECT_EQ(dir.Read(FileName(game)), reset ? Reset(game) : Game(game)) << game;
    }
  }
}

// A DOS name matches in any case: a game copied as war07.dat is game 7.
TEST(WindowsProgram, AGameNamedInSmallLettersIsTheGame) {
  ScratchDirectory dir;
  dir.Write("war07.dat", Game(7));
  ProgramRun run = RunFrozen({"7"}, dir.Path());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, Banner + "Processing game #7\r\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"war07.dat"});
  EXPECT_EQ(dir.Read("war07.dat"), Reset(7));
}

TEST(WindowsProgram, EveryGameOfADirectoryOfAll255) {
  ScratchDirectory dir;
  for (int game = 1; game <= 255; ++game) dir.Write(FileName(game), Game(game));
  ProgramRun run = RunFrozen({"0"}, dir.Path());
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  for (int game = 1; game <= 255; ++game) EXPECT_EQ(dir.Read(FileName(game)), Reset(game)) << game;
  EXPECT_EQ(dir.Names().size(), 255u);
}

// What keeps the program from a game stops the run there: the games before
// it done, it and the later ones as they were, and nothing left beside them.
TEST(WindowsProgram, AGameThatCannotBeSavedStopsTheRun) {
  struct Case {
    const char* What;
    void (*Spoil)(const ScratchDirectory&);
    int Number;
    std::string Words;
  };
  const Case cases[] = {
      {"read-only",
       [](const ScratchDirectory& d) {
         SetFileAttributesW(std::filesystem::path(d.PathOf("WAR03.DAT")).c_str(), FILE_ATTRIBUTE_READONLY);
       },
       5,
       "WAR03.DAT: access denied: the file is read-only: its read-only attribute is set; attrib -r WAR03.DAT clears "
       "it, if it is to be reset (error 5)"},
      {"a directory in its place",
       [](const ScratchDirectory& d) {
         std::filesystem::remove(d.PathOf("WAR03.DAT"));
         std::filesystem::create_directory(d.PathOf("WAR03.DAT"));
       },
       5, "WAR03.DAT: access denied: it is not a regular file; move it away (error 5)"},
      {"a malformed number",
       [](const ScratchDirectory& d) {
         std::vector<std::string> lines = SampleGameLines(3);
         lines[0] = "1O5";
         d.Write("WAR03.DAT", JoinLines(lines));
       },
       106, "WAR03.DAT: line 1: the status word must be a whole number, not \"1O5\" (error 106)"},
      // The mend in a form Windows runs, not sed's.
      {"lines that end in LF alone",
       [](const ScratchDirectory& d) { d.Write("WAR03.DAT", JoinLines(SampleGameLines(3), "\n")); },
       201,
       "WAR03.DAT: from line 1 on, the lines end in LF alone, not CR LF: put CR LF back with powershell "
       "\"(Get-Content -Encoding Oem WAR03.DAT) | Set-Content -Encoding Oem WAR03.DAT\" (error 201)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory dir;
    for (int game : {1, 3, 5}) dir.Write(FileName(game), Game(game));
    c.Spoil(dir);
    const std::string spoilt = dir.Read("WAR03.DAT");
    ProgramRun run = RunFrozen({"0"}, dir.Path());
    ExpectFailure(run, c.Number, c.Words);
    EXPECT_EQ(dir.Read("WAR01.DAT"), Reset(1));
    EXPECT_EQ(dir.Read("WAR03.DAT"), spoilt);
    EXPECT_EQ(dir.Read("WAR05.DAT"), Game(5));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR01.DAT", "WAR03.DAT", "WAR05.DAT"}));
  }
}

// Another program with the game open for writing has it in use: the run
// waits for it briefly, then stops with 5, the game untouched.
TEST(WindowsProgram, AGameInUseIsWaitedForThenRefused) {
  ScratchDirectory dir;
  dir.Write("WAR03.DAT", Game(3));
  HANDLE writer = CreateFileW(std::filesystem::path(dir.PathOf("WAR03.DAT")).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  ProgramRun run = RunFrozen({"3"}, dir.Path());
  CloseHandle(writer);
  ExpectFailure(run, 5, "WAR03.DAT: access denied: in use: someone else holds it locked; run kelvor again when no caller is on (error 5)");
  EXPECT_EQ(dir.Read("WAR03.DAT"), Game(3));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR03.DAT"});
}

TEST(WindowsProgram, RefusesAGameWhoseTimeclockLiesAheadOrTooFarBack) {
  ExpectTheTimeclockCases(RunFrozen);
}

}  // namespace
