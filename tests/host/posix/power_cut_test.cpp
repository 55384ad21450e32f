// A power cut at any call of a save, and of a run over a few games: every
// game comes back old or wholly new, whatever order of the changes not yet
// synced reached the disk; and a run that has ended has every new game on
// the disk.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "door/console.hpp"
#include "driver/reset.hpp"
#include "host/files.hpp"
#include "runtime/runtime.hpp"
#include "support/game_set.hpp"
#include "support/power_cut.hpp"

namespace {

// The program's main job in a child of this process, in the games'
// directory, with the power going before call `cutAt` (0: never).
void RunInChild(const GameSet& games, const char* argument, int cutAt) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(games.Path().c_str()) != 0) _exit(126);
    ConsoleStartDetached(80, 25);
    PowerCutFiles power(cutAt);
    const char* arguments[] = {"kelvor", argument, nullptr};
    EndRun(Main(2, arguments));
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

std::map<std::string, std::string> Originals(const GameSet& games) {
  std::map<std::string, std::string> originals;
  for (int game : games.Games()) originals[GameSet::FileName(game)] = games.Original(game);
  return originals;
}

// Empty when every game of every listing is old or new; else what is not.
std::string JudgeListings(const std::map<std::string, std::string>& originals, GameShape whenDone) {
  std::string problems;
  std::vector<Listing> listings = ListingsAfterTheCut(originals);
  for (size_t reached = 0; reached < listings.size(); ++reached) {
    for (const auto& [name, original] : originals) {
      auto found = listings[reached].find(name);
      bool known = found != listings[reached].end() && found->second.has_value();
      GameShape shape = known ? ShapeAgainst(*found->second, original) : GameShape::Damaged;
      bool fits = whenDone == GameShape::New ? shape == GameShape::New : shape != GameShape::Damaged;
      if (!fits) problems += " " + name + " " + ShapeName(shape) + " with " + std::to_string(reached) + " changes";
    }
  }
  return problems;
}

void CutAtEveryCall(const std::vector<int>& present, const char* argument) {
  GameSet games(present);
  const std::map<std::string, std::string> originals = Originals(games);
  RunInChild(games, argument, 0);
  const int calls = PowerCutFiles::Calls();
  ASSERT_GT(calls, 10);
  // The run to its end: nothing left to chance.
  EXPECT_TRUE(EveryRenameSynced());
  EXPECT_EQ(JudgeListings(originals, GameShape::New), "") << "after the end";
  std::vector<std::string> failures;
  for (int cut = 1; cut <= calls; ++cut) {
    games.Restore();
    RunInChild(games, argument, cut);
    std::string problems = JudgeListings(originals, GameShape::Old);
    if (!problems.empty()) failures.push_back("cut before call " + std::to_string(cut) + ":" + problems);
  }
  std::printf("[  figures ] %d power cuts of kelvor %s over %zu games\n", calls, argument, present.size());
  std::string listed;
  for (size_t i = 0; i < failures.size() && i < 8; ++i) listed += "\n  " + failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " cuts damage a game:" << listed;
}

TEST(PowerCut, AtEveryCallOfASave) { CutAtEveryCall({7}, "7"); }

TEST(PowerCut, AtEveryCallOfARunOverSeveralGames) { CutAtEveryCall({1, 3, 200}, "0"); }

}  // namespace
