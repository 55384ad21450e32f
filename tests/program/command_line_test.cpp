// The built program's frame: banner, syntax text, the argument's checks,
// the probe of each game, the run-time error report and the break.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Starts the built program in scratch directories and compares its exit status, its two output
// streams and the game files it leaves. Console text is expected on standard error and the
// run-time error report on standard output, so most tests check the streams separately. The break
// tests preload a shim that environment variables steer; one of them first logs a run to learn at
// which file operation the signal should come.
const std::string Banner = "Kelvor v2.40 by Ashdown\r\n";
const std::string ArgumentWords = "kelvor: the game number must be 0 to 255 (error 201)\r\n";
const std::string SyntaxText =
    "SYNTAX: KELVOR game\r\n"
    " Sets all last-played dates to one day ago.\r\n"
    " game = game number to process, or 0 to process ALL games.\r\n";

TEST(Program, WithoutAnArgumentShowsTheSyntaxOnTheConsoleOnly) {
  // No argument, an empty one and blank ones all count as none given. The first element spells out
  // its type because the loop cannot deduce one from bare braces.
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {""}, {" ", "\t"}}) {
    ScratchDirectory directory;
    ProgramRun run = RunKelvor(arguments, {directory.Path()});
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, Banner + SyntaxText + "\r\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST(Program, AnArgumentOutsideTheGamesEndsWithRangeCheckError) {
  // 65536 would become 0, which means all games, if it were cut to 16 bits; $100 is hexadecimal
  // for 256, one past the last game.
  for (const char* argument : {"256", "-1", "65536", "$100", "99999999999"}) {
    ScratchDirectory directory;
    // A valid game lies ready so that the last check can show the refused argument left it
    // unchanged.
    WriteWholeFile(directory.PathOf("WAR01.DAT"), JoinLines(SampleGameLines()));
    ProgramRun run = RunKelvor({argument}, {directory.Path()});
    EXPECT_EQ(run.Status, 201) << argument;
    EXPECT_EQ(run.Err, Banner + ArgumentWords) << argument;
    // The pattern takes any line number, so edits that move code within reset.cpp do not break the
    // test.
    EXPECT_THAT(run.Out, testing::MatchesRegex("Runtime error 201 at reset\\.cpp:[0-9]+\\.\r\n")) << argument;
    EXPECT_EQ(ReadWholeFile(directory.PathOf("WAR01.DAT")), JoinLines(SampleGameLines())) << argument;
  }
}

TEST(Program, TheReportFollowsARedirectedStandardOutputAndTheConsoleDoesNot) {
  ScratchDirectory directory;
  ProgramRun run = RunProgram({"sh", "-c", KelvorCommandLine("256 > report.txt")},
                              {directory.Path()});
  EXPECT_EQ(run.Status, 201);
  EXPECT_EQ(run.Err, Banner + ArgumentWords);
  EXPECT_THAT(ReadWholeFile(directory.PathOf("report.txt")),
              testing::MatchesRegex("Runtime error 201 at reset\\.cpp:[0-9]+\\.\r\n"));
}

struct ProbeCase {
  const char* Argument;
  std::vector<int> Present;
  std::string Progress;  // the console text between the banner and the end
};

TEST(Program, LogsTheProgressOfEachGameThatExistsOnALineOfItsOwn) {
  // Digits count up to the first other character, so 12abc is game 12, and $ starts a hexadecimal
  // number, so $A is game 10. A word without a number, such as abc, acts as 0 and takes all games
  // present.
  const ProbeCase cases[] = {
      {"0", {1, 3, 200}, "Processing game #1\r\nProcessing game #3\r\nProcessing game #200\r\n"},
      {"12abc", {10, 12}, "Processing game #12\r\n"},
      {"$A", {10, 12}, "Processing game #10\r\n"},
      {"7", {1, 3}, "WAR07.DAT: no such game here\r\n\r\n"},
      {"abc", {5}, "Processing game #5\r\n"},
  };
  for (const ProbeCase& c : cases) {
    ScratchDirectory directory;
    for (int game : c.Present) {
      // File names have at least two digits: game 7 is WAR07.DAT, game 200 is WAR200.DAT.
      std::string name = (game < 10 ? "WAR0" : "WAR") + std::to_string(game) + ".DAT";
      WriteWholeFile(directory.PathOf(name), JoinLines(SampleGameLines(game)));
    }
    ProgramRun run = RunKelvor({c.Argument}, {directory.Path()});
    EXPECT_EQ(run.Status, 0) << c.Argument << run.Out;
    EXPECT_EQ(run.Err, Banner + c.Progress) << c.Argument;
  }
}

// Finds the index of a counted file operation in a logged run.
long OperationIndex(const std::string& log, const std::string& operation) {
  // The leading space and the newline make the match cover the whole operation, not a part of a
  // longer one.
  size_t at = log.find(" " + operation + "\n");
  if (at == std::string::npos) return -1;
  size_t start = log.rfind('\n', at);
  // The index opens the line: in "1 open WAR01.DAT\n17 open WAR02.DAT\n" the second operation
  // matches at 19, the newline before it is at 16, and stol reads 17. On the log's first line
  // there is no newline before it, so reading starts at 0.
  return std::stol(log.substr(start == std::string::npos ? 0 : start + 1));
}

TEST(Program, ABreakStopsRightAfterTheNextConsoleText) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDirectory directory;
    WriteWholeFile(directory.PathOf("WAR01.DAT"), JoinLines(SampleGameLines(1)));
    WriteWholeFile(directory.PathOf("WAR03.DAT"), JoinLines(SampleGameLines(3)));
    std::string log = directory.PathOf("operations.log");
    RunKelvor({"0"}, {directory.Path(), {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SHIM_LOG=" + log}});
    // Game 2 does not exist, yet its probe is a counted operation between games 1 and 3. A signal
    // there finds game 1 finished, and the next console text is game 3's progress.
    long probeOfGame2 = OperationIndex(ReadWholeFile(log), "open WAR02.DAT");
    ASSERT_GT(probeOfGame2, 0);
    // The logging run has already reset both games; they are put back so the second run starts
    // from the same files and its operations count the same.
    WriteWholeFile(directory.PathOf("WAR01.DAT"), JoinLines(SampleGameLines(1)));
    WriteWholeFile(directory.PathOf("WAR03.DAT"), JoinLines(SampleGameLines(3)));

    ProgramRun run = RunKelvor({"0"}, {directory.Path(),
                                       {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SIGNAL=" + std::to_string(signal),
                                        "KELVOR_FAULT_AT=" + std::to_string(probeOfGame2)}});
    EXPECT_EQ(run.Status, 255) << signal;
    EXPECT_EQ(run.Err, Banner + "Processing game #1\r\nProcessing game #3^C\r\n") << signal;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(ReadWholeFile(directory.PathOf("WAR01.DAT")), JoinLines(SampleGameLines(1))) << "game 1 is done";
    EXPECT_EQ(ReadWholeFile(directory.PathOf("WAR03.DAT")), JoinLines(SampleGameLines(3))) << "game 3 is never loaded";
  }
}

// An ignored signal stays ignored across exec, so the shell's empty trap reaches the program that
// takes its place. Signal 2 is SIGINT, sent here at the first counted operation, and the run still
// has to finish its game.
TEST(Program, ABreakSignalIgnoredAtStartStaysIgnored) {
  ScratchDirectory directory;
  WriteWholeFile(directory.PathOf("WAR01.DAT"), JoinLines(SampleGameLines(1)));
  // The shim goes to the program alone, not to the shell that starts it.
  ProgramRun run = RunProgram({"sh", "-c", "trap '' INT; exec " + KelvorCommandLine("0", {"LD_PRELOAD=" KELVOR_FAULT_SHIM})},
                              {directory.Path(), {"KELVOR_SIGNAL=2", "KELVOR_FAULT_AT=1"}});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Err, Banner + "Processing game #1\r\n");
}

// A break that comes once the end has begun, just as the program puts the
// break signal's disposition back, is held off: the status stays the run's own.
TEST(Program, ABreakAsTheEndPutsTheDispositionsBackLeavesTheStatusItsOwn) {
  struct EndCase {
    const char* Argument;
    int Status;
  };
  // One normal end and one through the run-time error; a break that still took effect would show
  // as status 255 instead.
  for (EndCase c : {EndCase{"0", 0}, EndCase{"256", 201}}) {
    ScratchDirectory directory;
    WriteWholeFile(directory.PathOf("WAR01.DAT"), JoinLines(SampleGameLines(1)));
    ProgramRun run = RunKelvor({c.Argument}, {directory.Path(), {"LD_PRELOAD=" KELVOR_FAULT_SHIM,
                                                                 "KELVOR_RAISE_AFTER_DEFAULT=2"}});
    EXPECT_EQ(run.Status, c.Status) << c.Argument;
  }
}

}  // namespace
