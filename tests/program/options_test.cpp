// An argument that begins with "-" or "/" and has no digit second is an
// option, and no option touches a game or even opens the game directory:
// help shows the syntax text as no argument does, --version the banner, and
// any other option the syntax text, a line naming it and the usage status.
// Numbers keep their reading, however they begin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/shim_log.hpp"

namespace {

const std::string Banner = "Kelvor v2.40 by Ashdown";

// A game file as the disk has it: its bytes, its inode and its times.
struct Stamp {
  std::string Bytes;
  ino_t Inode;
  long long Modified;  // nanoseconds
  long long Changed;
  bool operator==(const Stamp&) const = default;
};

std::map<std::string, Stamp> Stamps(const GameSet& games) {
  std::map<std::string, Stamp> stamps;
  for (int game : games.Games()) {
    std::string path = games.Path() + "/" + GameSet::FileName(game);
    struct stat status = {};
    stat(path.c_str(), &status);
    stamps[GameSet::FileName(game)] = {ReadWholeFile(path), status.st_ino,
                                       status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec,
                                       status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
  }
  return stamps;
}

// Runs kelvor, which must touch no game and make not one file operation
// that the fault shim counts: not even the game directory's opening.
ProgramRun RunTouchingNothing(const std::vector<std::string>& arguments, const GameSet& games) {
  std::map<std::string, Stamp> before = Stamps(games);
  ProgramRun run = RunKelvor(arguments, {games.Path()});
  EXPECT_TRUE(LoggedOperations(arguments, games.Path()).empty()) << "a file operation was made";
  EXPECT_TRUE(Stamps(games) == before) << "a game was touched";
  EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
  return run;
}

// Help and the version are answers for standard output, where a pipe or
// grep takes them; the console stays empty.
TEST(Options, HelpAndVersionGoToStandardOutputAndTouchNothing) {
  GameSet games({1, 5});
  // A bare run still shows the banner and the syntax text on the console.
  std::vector<std::string> help = ConsoleLines(RunKelvor({}, {games.Path()}).Err);
  ASSERT_EQ(help.size(), 4u);
  help.push_back("       KELVOR --check game");
  help.push_back(" Tells what that would do to each game, and changes nothing.");
  struct Case {
    std::vector<std::string> Arguments;
    std::vector<std::string> Answer;
  };
  const Case cases[] = {
      {{"-h"}, help}, {{"--help"}, help}, {{"-?"}, help}, {{"/?"}, help}, {{"--help", "5"}, help},
      {{"--version"}, {Banner}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0]);
    ProgramRun run = RunTouchingNothing(c.Arguments, games);
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ConsoleLines(run.Out), c.Answer);
  }
}

TEST(Options, AnUnknownOptionIsNamedAndEndsWithTheUsageStatus) {
  GameSet games({1, 5});
  const std::vector<std::string> syntax = ConsoleLines(RunKelvor({}, {games.Path()}).Err);
  for (const char* option : {"-v", "--verbose", "-x", "/h", "/help", "-", "/", "--", "-$A", "--0"}) {
    SCOPED_TRACE(option);
    ProgramRun run = RunTouchingNothing({option, "5"}, games);
    EXPECT_EQ(run.Status, 64);
    EXPECT_EQ(run.Out, "");
    std::vector<std::string> expected = syntax;
    expected.push_back(std::string("kelvor: unknown option \"") + option + "\"");
    EXPECT_EQ(ConsoleLines(run.Err), expected);
  }
}

// A digit second makes a number of it, read as ever: -1 is out of range,
// -0 is 0 and so every game. Only the first argument counts.
TEST(Options, NumbersKeepTheirReading) {
  GameSet games({1, 5});
  ProgramRun negative = RunKelvor({"-1"}, {games.Path()});
  ExpectReport(negative, 201);
  EXPECT_EQ(ConsoleLines(negative.Err).back(), "kelvor: the game number must be 0 to 255 (error 201)");
  EXPECT_EQ(games.ShapeOf(1), GameShape::Old);

  EXPECT_EQ(RunKelvor({"5", "--help"}, {games.Path()}).Status, 0);
  EXPECT_EQ(games.ShapeOf(1), GameShape::Old);
  EXPECT_EQ(games.ShapeOf(5), GameShape::New);

  games.Restore();
  EXPECT_EQ(RunKelvor({"-0"}, {games.Path()}).Status, 0);
  EXPECT_EQ(games.ShapeOf(1), GameShape::New);
  EXPECT_EQ(games.ShapeOf(5), GameShape::New);
}

}  // namespace
