// `kelvor --check N` walks the games as `kelvor N` would, up to the save,
// and stops where the run would stop: it changes nothing on the disk, names
// what the run would do to each game, and ends with the run's status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/game_fixture.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/tree_snapshot.hpp"

namespace {

// A timeclock no clock of this century reaches.
const std::string FarAhead = " 3.00000000000000E+0004";

std::string Game(int variant) { return JoinLines(SampleGameLines(variant)); }

std::string GameWith(int variant, int line, const std::string& text) {
  std::vector<std::string> lines = SampleGameLines(variant);
  lines[static_cast<size_t>(line - 1)] = text;
  return JoinLines(lines);
}

struct DryRunCase {
  const char* What;
  std::string Argument;
  std::function<void(const std::string& games)> Make;  // in an empty game directory
  int Status;
  std::vector<std::string> Told;  // the dry run's lines after the banner
};

void Put(const std::string& games, const std::string& name, const std::string& bytes) {
  WriteWholeFile(games + "/" + name, bytes);
}

// Games 1, 3 and 5, with game 3 as `bytes`.
std::function<void(const std::string&)> ThirdGameAs(const std::string& bytes) {
  return [bytes](const std::string& games) {
    Put(games, "WAR01.DAT", Game(1));
    Put(games, "WAR03.DAT", bytes);
    Put(games, "WAR05.DAT", Game(5));
  };
}

const std::string Reset1 = "WAR01.DAT: would be reset";

TEST(DryRun, ChangesNothingAndEndsAsTheRunWould) {
  const DryRunCase cases[] = {
      {"every game plausible", "0", ThirdGameAs(Game(3)), 0,
       {Reset1, "WAR03.DAT: would be reset", "WAR05.DAT: would be reset"}},
      {"one game asked for", "3", ThirdGameAs(Game(3)), 0, {"WAR03.DAT: would be reset"}},
      {"a malformed field", "0", ThirdGameAs(GameWith(3, 6, "12abc")), 106,
       {Reset1, "WAR03.DAT: line 6: player 1's counter 1 must be a whole number, not \"12abc\" (error 106)"}},
      {"an owner out of range", "0", ThirdGameAs(GameWith(3, 41, "7")), 201,
       {Reset1, "WAR03.DAT: line 41: the owner of territory 1 (Afghanistan) must be from 1 to 6, not \"7\" "
                "(error 201)"}},
      {"no write permission bit", "0",
       [](const std::string& games) {
         ThirdGameAs(Game(3))(games);
         chmod((games + "/WAR03.DAT").c_str(), 0444);
       },
       5, {Reset1, "WAR03.DAT: access denied: the file is read-only: it has no write permission bit; chmod u+w gives it one, if it is to be reset (error 5)"}},
      {"a second hard link", "0",
       [](const std::string& games) {
         ThirdGameAs(Game(3))(games);
         link((games + "/WAR03.DAT").c_str(), (games + "/copy").c_str());
       },
       5,
       {Reset1, "WAR03.DAT: access denied: the file has more than one hard link: a save would part it from the "
                "others; remove them (find -samefile shows them) or copy the game to a file of its own (error 5)"}},
      {"a directory in a game's place", "0",
       [](const std::string& games) {
         Put(games, "WAR01.DAT", Game(1));
         mkdir((games + "/WAR03.DAT").c_str(), 0755);
       },
       5, {Reset1, "WAR03.DAT: access denied: it is not a regular file; move it away (error 5)"}},
      {"the game asked for is missing", "4", ThirdGameAs(Game(3)), 0, {"WAR04.DAT: no such game here"}},
      {"no game at all", "0", [](const std::string&) {}, 0,
       {"kelvor: no game here (no file WAR01.DAT to WAR255.DAT)"}},
      {"a game number out of range", "256", ThirdGameAs(Game(3)), 201,
       {"kelvor: the game number must be 0 to 255 (error 201)"}},
  };
  for (const DryRunCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The games lie one level down, so that their directory is in the snapshot too.
    ScratchDirectory dir;
    const std::string games = dir.PathOf("war");
    ASSERT_EQ(mkdir(games.c_str(), 0755), 0);
    c.Make(games);
    const TreeSnapshot before = SnapshotTree(dir.Path(), true);

    ProgramRun check = RunKelvor({"--check", c.Argument}, {games});
    EXPECT_TRUE(SnapshotTree(dir.Path(), true) == before) << "the dry run changed something";
    EXPECT_EQ(check.Status, c.Status);
    std::vector<std::string> told = ConsoleLines(check.Err);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], "Kelvor v2.40 by Ashdown");
    EXPECT_EQ(std::vector<std::string>(told.begin() + 1, told.end()), c.Told) << check.Err;
    if (c.Status != 0) ExpectReport(check, c.Status);

    ProgramRun run = RunKelvor({c.Argument}, {games});
    EXPECT_EQ(run.Status, check.Status) << "the run ends otherwise";
    if (!told.back().ends_with(": would be reset")) {
      EXPECT_EQ(ConsoleLines(run.Err).back(), told.back()) << "the run tells otherwise";
    }
  }
}

// The run stops at an implausible timeclock with the game's message; the
// dry run names the game, the reason and what to do, and ends as the run:
// with 0, the later games not looked at.
TEST(DryRun, StopsAtAnImplausibleTimeclockAsTheRunWould) {
  ScratchDirectory dir;
  ThirdGameAs(GameWith(3, TimeclockLine, FarAhead))(dir.Path());
  const TreeSnapshot before = SnapshotTree(dir.Path(), true);
  ProgramRun check = RunKelvor({"--check", "0"}, {dir.Path()});
  EXPECT_TRUE(SnapshotTree(dir.Path(), true) == before);
  EXPECT_EQ(check.Status, 0);
  EXPECT_EQ(check.Out, "");
  std::vector<std::string> told = ConsoleLines(check.Err);
  ASSERT_EQ(told.size(), 3u) << check.Err;
  EXPECT_EQ(told[1], Reset1);
  EXPECT_EQ(told[2].rfind("WAR03.DAT: the timeclock, 02/20/67 00:00:00, lies in the future (today", 0), 0u)
      << told[2];
  EXPECT_NE(told[2].find("); this game and every later one would be left as they are: check the machine's "
                         "clock first, then line 2 of the game"),
            std::string::npos)
      << told[2];
  EXPECT_EQ(RunKelvor({"0"}, {dir.Path()}).Status, 0);
}

// Each game is let go, its lock with it, once it is judged: while the dry
// run waits for game 3, which someone holds, game 1 is free.
TEST(DryRun, HoldsNoGameBeyondItsReading) {
  ScratchDirectory dir;
  ThirdGameAs(Game(3))(dir.Path());
  int holder = open(dir.PathOf("WAR03.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  const std::string path = dir.Path();
  ChildProcess check([&](int) { return RunKelvor({"--check", "0"}, {path}).Status; });
  // Well inside the 2 s the dry run waits for game 3.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int other = open(dir.PathOf("WAR01.DAT").c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "game 1 is still held";
  close(other);
  EXPECT_EQ(check.Wait(), 5);
  close(holder);
}

TEST(DryRun, WantsAGameNumber) {
  ScratchDirectory dir;
  dir.Write("WAR01.DAT", Game(1));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--check"}, {"--check", "--help"}}) {
    SCOPED_TRACE(arguments.back());
    ProgramRun run = RunKelvor(arguments, {dir.Path()});
    EXPECT_EQ(run.Status, 64);
    EXPECT_EQ(ConsoleLines(run.Err).back(), "kelvor: --check needs a game number, 0 for every game");
    EXPECT_EQ(dir.Read("WAR01.DAT"), Game(1));
  }
}

}  // namespace
