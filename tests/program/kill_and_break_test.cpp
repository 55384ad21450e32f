// The built program killed or broken at random moments of a run over every
// game, and broken at every file operation of a small run. A killed run
// leaves every game old or new, never partial, and at worst a hidden
// replacement that the next run removes; a break is acted on right after the
// next console text, after the game in hand is done.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

const std::string Banner = "Kelvor v2.40 by Ashdown\r\n";

std::vector<int> EveryGame() {
  std::vector<int> games;
  for (int game = 1; game <= 255; ++game) games.push_back(game);
  return games;
}

// Kills and breaks per test.
int Moments() { return SweepKnob("KELVOR_RANDOM_MOMENTS", 500 / SweepSampling); }

TEST(Moments, ASettingThatIsNoPositiveNumberFails) {
  for (const char* text : {"x", "", "0", "-3", "12x", " 7x", "99999999999"}) {
    setenv("KELVOR_RANDOM_MOMENTS", text, 1);
    EXPECT_NONFATAL_FAILURE(Moments(), "is no whole number of at least 1");
  }
  setenv("KELVOR_RANDOM_MOMENTS", "7", 1);
  EXPECT_EQ(Moments(), 7);
  unsetenv("KELVOR_RANDOM_MOMENTS");
}

// Every game old or new, the new ones all before the old ones (the run goes
// in order), nothing beside them but replacements of a game. Empty when so.
std::string JudgeGames(const GameSet& games, int firstOld = 0) {
  std::string problems;
  bool oldSeen = false;
  for (int game : games.Games()) {
    GameShape shape = games.ShapeOf(game);
    if (shape == GameShape::Damaged) problems += " game " + std::to_string(game) + " damaged";
    if (shape == GameShape::New && oldSeen)
      problems += " game " + std::to_string(game) + " new after an old one";
    if (firstOld != 0 && (shape == GameShape::New) != (game < firstOld))
      problems += " game " + std::to_string(game) + " " + ShapeName(shape);
    oldSeen = oldSeen || shape == GameShape::Old;
  }
  for (const std::string& name : games.StrayNames()) {
    bool replacement = std::any_of(games.Games().begin(), games.Games().end(),
                                   [&](int game) { return GameSet::IsReplacementOf(name, game); });
    if (!replacement) problems += " stray " + name;
  }
  return problems;
}

void ExpectNoProblems(const std::vector<std::string>& failures) {
  std::string listed;
  for (size_t i = 0; i < failures.size() && i < 12; ++i) listed += "\n  " + failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " runs differ:" << listed;
}

TEST(Kill, AtRandomMomentsLeavesEveryGameWhole) {
  const int moments = Moments();
  GameSet games(EveryGame());
  nanoseconds length = LongestRun(games, "0");
  std::mt19937 random(20261222);
  std::uniform_int_distribution<long long> moment(200'000, length.count());
  std::vector<std::string> failures;
  int killed = 0, leftBehind = 0;
  for (int i = 0; i < moments; ++i) {
    // The games go back, what earlier kills left beside them stays: each run
    // must clear it.
    games.Restore(false);
    nanoseconds at{moment(random)};
    ProgramRun run = RunKelvor({"0"}, {games.Path(), {}, SIGKILL, at});
    killed += run.Status == 128 + SIGKILL;
    // A run the kill came too late for has done every game.
    std::string problems = JudgeGames(games, run.Status == 0 ? 256 : 0);
    if (run.Status != 0 && run.Status != 128 + SIGKILL) problems += " status " + std::to_string(run.Status);
    // At most the killed run's own replacement: the ones before it went at its first save.
    size_t strays = games.StrayNames().size();
    if (strays > 1 || (strays == 1 && run.Status == 0)) problems += " " + std::to_string(strays) + " strays";
    leftBehind += strays > 0;
    if (!problems.empty())
      failures.push_back("kill at " + std::to_string(at.count() / 1000) + " us:" + problems);
  }
  // The next run removes what the last kill left and does all its work.
  ProgramRun next = RunKelvor({"0"}, {games.Path()});
  EXPECT_EQ(next.Status, 0);
  EXPECT_EQ(next.Out, "");
  for (int game : games.Games()) EXPECT_EQ(games.ShapeOf(game), GameShape::New) << game;
  EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
  std::printf("[  figures ] %d kills of a %lld us run (%d before it ended), %d left a replacement\n", moments,
              static_cast<long long>(length.count() / 1000), killed, leftBehind);
  ExpectNoProblems(failures);
}

// The game whose progress text the break followed, 256 after the last line
// end; 0 when the text shows no break.
int GameBrokenAt(const std::string& console) {
  const std::string end = "^C\r\n";
  if (console.size() < end.size() || console.compare(console.size() - end.size(), end.size(), end) != 0)
    return 0;
  std::string before = console.substr(0, console.size() - end.size());
  if (before == Banner) return 1;
  if (before.size() >= 2 && before.compare(before.size() - 2, 2, "\r\n") == 0) return 256;
  size_t mark = before.rfind('#');
  return mark == std::string::npos ? 0 : std::atoi(before.c_str() + mark + 1);
}

TEST(Break, AtRandomMomentsFinishesTheGameInHand) {
  const int moments = Moments();
  GameSet games(EveryGame());
  nanoseconds length = LongestRun(games, "0");
  std::mt19937 random(19850101);
  std::uniform_int_distribution<long long> moment(200'000, length.count());
  std::vector<std::string> failures;
  int broken = 0, outsideHandler = 0;
  for (int i = 0; i < moments; ++i) {
    games.Restore();
    nanoseconds at{moment(random)};
    ProgramRun run = RunKelvor({"0"}, {games.Path(), {}, SIGINT, at});
    std::string problems;
    if (run.Status == 255) {
      ++broken;
      int game = GameBrokenAt(run.Err);
      if (game == 0)
        problems += " console [" + run.Err.substr(run.Err.size() < 40 ? 0 : run.Err.size() - 40) + "]";
      problems += JudgeGames(games, game);
    } else if (run.Status == 128 + SIGINT) {
      // Before the break handler is in place, or after the end put the old
      // disposition back, the signal ends the process as it ends any: then
      // no game was touched yet, or all are done.
      ++outsideHandler;
      if (!JudgeGames(games, 256).empty()) problems += JudgeGames(games, 1);
    } else if (run.Status == 0) {
      problems += JudgeGames(games, 256);
    } else {
      problems += " status " + std::to_string(run.Status);
    }
    if (!run.Out.empty()) problems += " report " + run.Out;
    if (!games.StrayNames().empty()) problems += " a replacement is left";
    if (!problems.empty())
      failures.push_back("break at " + std::to_string(at.count() / 1000) + " us:" + problems);
  }
  std::printf(
      "[  figures ] %d breaks of a %lld us run: %d acted on, %d outside the handler, the rest after the end\n",
      moments, static_cast<long long>(length.count() / 1000), broken, outsideHandler);
  ExpectNoProblems(failures);
}

// A break raised at each file operation of a small run: the game in hand is
// loaded and saved to its end; the break shows after the next console text,
// the progress of the next game that exists (or the last line end), and
// that game is left as it was.
TEST(Break, AtEveryFileOperationFinishesTheGameInHand) {
  const std::vector<int> present = {1, 3, 200};
  GameSet games(present);
  ScratchDirectory logs;
  std::string log = logs.PathOf("operations.log");
  ASSERT_EQ(
      RunKelvor({"0"}, {games.Path(), {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SHIM_LOG=" + log}}).Status,
      0);
  std::string text = ReadWholeFile(log);
  std::vector<std::string> failures;
  int points = 0;
  int game = 0;
  bool probing = false;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    long index = std::atol(text.c_str() + at);
    std::string line = text.substr(at, text.find('\n', at) - at);
    size_t name = line.find(" open WAR");
    if (name != std::string::npos) {
      int opened = std::atoi(line.c_str() + name + 9);
      probing = probing || opened != game;
      game = opened;
    } else if (line.find(" access ") != std::string::npos) {
      probing = false;
    }
    // A game is taken in hand, read whole, by its probe: a break up to then
    // comes after this game's progress; from its save on, after the next one's.
    auto next =
        std::find_if(present.begin(), present.end(), [&](int g) { return probing ? g >= game : g > game; });
    int expected = next == present.end() ? 256 : *next;
    games.Restore();
    ProgramRun run =
        RunKelvor({"0"}, {games.Path(),
                          {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_SIGNAL=" + std::to_string(SIGINT),
                           "KELVOR_FAULT_AT=" + std::to_string(index)}});
    ++points;
    // The directory's sync comes after the last console text, in the end,
    // which holds a break off: the run ends as it would have.
    bool inTheEnd = text.find('\n', at) + 1 == text.size() && line.find(" fsync") != std::string::npos;
    std::string problems;
    if (run.Status != (inTheEnd ? 0 : 255)) problems += " status " + std::to_string(run.Status);
    if (GameBrokenAt(run.Err) != (inTheEnd ? 0 : expected)) problems += " console [" + run.Err + "]";
    problems += JudgeGames(games, inTheEnd ? 256 : expected);
    if (!games.StrayNames().empty()) problems += " a replacement is left";
    if (!problems.empty()) failures.push_back("break at " + line + ":" + problems);
  }
  std::printf("[  figures ] breaks at each of %d file operations\n", points);
  ExpectNoProblems(failures);
}

}  // namespace
