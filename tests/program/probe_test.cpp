// The probe of each game in `kelvor 0`: only "no such file" means a game is
// absent. Any other failure to open it ends the run with its error, the
// games before it done, it and the later ones untouched: a nightly run must
// not pass over a game it could not look at as if there were none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/shim_log.hpp"

namespace {

const std::string Banner = "Kelvor v2.40 by Ashdown\r\n";

void ExpectSkipped(const ProgramRun& run, const GameSet& games, int skipped) {
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
  std::string progress;
  for (int game : games.Games())
    if (game != skipped) progress += "Processing game #" + std::to_string(game) + "\r\n";
  EXPECT_EQ(run.Err, Banner + progress);
  for (int game : games.Games())
    EXPECT_EQ(games.ShapeOf(game), game == skipped ? GameShape::Old : GameShape::New) << game;
}

void ExpectStoppedAt(const ProgramRun& run, const GameSet& games, int failed, int report) {
  ExpectReport(run, report);
  for (int game : games.Games())
    EXPECT_EQ(games.ShapeOf(game), game < failed ? GameShape::New : GameShape::Old) << game;
  EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
}

struct ProbeFault {
  const char* Name;  // as the shim knows it
  int Report;        // 0: the game counts as absent
};

// The first open of game 5 fails, once.
TEST(Probe, AFailedOpenStopsTheRunUnlessTheFileIsMissing) {
  const ProbeFault faults[] = {{"ENOENT", 0}, {"EIO", 162}, {"EACCES", 5}, {"EMFILE", 4}};
  for (const ProbeFault& fault : faults) {
    SCOPED_TRACE(fault.Name);
    GameSet games({1, 5, 9});
    long at = FirstOperation(LoggedOperations({"0"}, games.Path()), "open", GameSet::FileName(5));
    ASSERT_GT(at, 0) << "the shim saw no open of game 5";
    games.Restore();
    ProgramRun run =
        RunKelvor({"0"}, {games.Path(),
                          {"LD_PRELOAD=" KELVOR_FAULT_SHIM, std::string("KELVOR_FAULT=") + fault.Name,
                           "KELVOR_FAULT_AT=" + std::to_string(at)}});
    if (fault.Report == 0) {
      ExpectSkipped(run, games, 5);
    } else {
      ExpectStoppedAt(run, games, 5, fault.Report);
    }
  }
}

struct LinkCase {
  const char* What;
  const char* Target;  // of WAR05.DAT, a link of root's; nullptr: no such name at all
  int Report;          // 0: the game counts as absent
};

TEST(Probe, WhereTheNameLeadsDecidesWhetherTheGameIsAbsent) {
  const LinkCase cases[] = {
      {"no file of that name", nullptr, 0},
      {"a link to no file", "missing.dat", 0},
      {"a link through a file, as if it were a directory", "notes.txt/WAR05.DAT", 0},
      {"a link to itself", "WAR05.DAT", 3},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.What);
    GameSet games({1, 9});
    WriteWholeFile(games.Path() + "/notes.txt", "not a directory\n");
    if (c.Target != nullptr) {
      ASSERT_EQ(symlink(c.Target, (games.Path() + "/WAR05.DAT").c_str()), 0);
    }
    ProgramRun run = RunKelvor({"0"}, {games.Path()});
    if (c.Report == 0) {
      ExpectSkipped(run, games, 5);
    } else {
      ExpectReport(run, c.Report);
      EXPECT_EQ(games.ShapeOf(1), GameShape::New);
      EXPECT_EQ(games.ShapeOf(9), GameShape::Old);
    }
  }
}

}  // namespace
