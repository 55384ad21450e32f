// The built program over twenty games, with the k-th file operation failed
// for every k of the run (once, and every operation from the k-th on), for
// each class of error. Whatever fails, every game is either as it was or
// whole and new, the games before the failing one are done, the later ones
// untouched, and the report and status are the documented ones.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/game_file.hpp"
#include "game/game_io.hpp"
#include "host/files.hpp"
#include "host/identity.hpp"
#include "support/fault_files.hpp"
#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

const std::vector<int> TwentyGames = {1,  2,   5,   9,   10,  17,  33,  42,  50,  64,
                                      99, 100, 101, 128, 150, 199, 200, 201, 254, 255};

// Where in the run an operation falls.
enum class Phase {
  Start,      // opening the game directory
  Probe,      // the look-up of a game's name, also of a missing game
  Load,
  Save,       // up to and with the rename
  Published,  // after the rename
  End,        // the directory sync at the end of the run
};

struct Operation {
  long Index;
  std::string Kind;  // "open", "read", "fchown", ...
  std::string Name;  // the name it was given, "" for a descriptor
  int Game;
  Phase Stage;
  const CallCost* Cost = nullptr;  // its row in the table of costs; none at the start
};

int GameOfName(const std::string& name) {
  size_t at = name.find("WAR");
  return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 3);
}

// The counted operations of a clean run, from the shim's log.
std::vector<Operation> ParseLog(const std::string& log) {
  std::vector<Operation> operations;
  int game = 0;
  Phase stage = Phase::Start;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    std::string line = log.substr(at, end - at);
    at = end + 1;
    char kind[32] = {}, detail[512] = {};
    long index = 0;
    std::sscanf(line.c_str(), "%ld %31s %511s", &index, kind, detail);
    std::string name = detail, what = kind;
    if (what == "open" && name.rfind("WAR", 0) == 0) {
      stage = Phase::Probe;
      game = GameOfName(name);
    } else if (what == "access") {
      stage = Phase::Save;
    } else if (stage == Phase::Probe) {
      stage = Phase::Load;
    } else if (stage == Phase::Published && what == "fsync") {
      stage = Phase::End;
    }
    operations.push_back({index, what, name, game, stage});
    if (what == "rename") stage = Phase::Published;
  }
  return operations;
}

struct ShimError {
  const char* Name;  // as the shim knows it
  int OsError;
  int Report;  // 0: the run must succeed
};

// What one run must show.
struct Expected {
  int Status;
  int Game;  // the game the failure hits: all before it are new
  GameShape Hit;
  GameShape Later;  // the games after it
  bool MayLeaveReplacement;
};

bool Harmless(const Operation& op, const ShimError& kind, bool persist) {
  // The game directory itself is opened once, at the start: that one counts.
  if (op.Stage == Phase::Start) return false;
  // A refused rename is asked again once: a lasting refusal fails it.
  if (persist && op.Cost->Cost == FaultCost::RefusalAskedAgain) return false;
  return FailureIsHarmless(op.Cost->Cost, kind.OsError);
}

Expected Predict(const std::vector<Operation>& operations, size_t failing, const ShimError& kind, bool persist) {
  // A lasting failure shows at the first operation from there on that counts.
  size_t at = failing;
  while (persist && at < operations.size() && Harmless(operations[at], kind, persist)) ++at;
  if (kind.Report == 0 || at == operations.size() || (!persist && Harmless(operations[at], kind, persist)))
    return {0, 256, GameShape::New, GameShape::New, false};
  const Operation& op = operations[at];
  switch (op.Stage) {
    case Phase::Start: return {kind.Report, 0, GameShape::Old, GameShape::Old, false};
    case Phase::End: return {kind.Report, 256, GameShape::New, GameShape::New, false};
    case Phase::Published: return {kind.Report, op.Game, GameShape::New, GameShape::Old, false};
    case Phase::Save: return {kind.Report, op.Game, GameShape::Old, GameShape::Old, persist};
    default: return {kind.Report, op.Game, GameShape::Old, GameShape::Old, false};
  }
}

std::string ReportLine(int number) {
  char text[32];
  std::snprintf(text, sizeof text, "Runtime error %03d at ", number);
  return text;
}

// Empty when the run and the games show what `expected` says; else what differs.
std::string Judge(const ProgramRun& run, const GameSet& games, const Expected& expected) {
  std::string problems;
  if (run.Status != expected.Status) problems += " status " + std::to_string(run.Status);
  bool reported = expected.Status == 0
                      ? run.Out.empty()
                      : run.Out.rfind(ReportLine(expected.Status), 0) == 0 &&
                            run.Out.find(".cpp:") != std::string::npos && run.Out.size() > 2 &&
                            run.Out.substr(run.Out.size() - 3) == ".\r\n";
  if (!reported) problems += " report [" + run.Out + "]";
  for (int game : games.Games()) {
    GameShape shape = games.ShapeOf(game);
    GameShape wanted = game < expected.Game   ? GameShape::New
                       : game > expected.Game ? expected.Later
                                              : expected.Hit;
    if (shape != wanted) problems += " game " + std::to_string(game) + " " + ShapeName(shape);
  }
  for (const std::string& name : games.StrayNames()) {
    if (!expected.MayLeaveReplacement || !GameSet::IsReplacementOf(name, expected.Game))
      problems += " stray " + name;
  }
  return problems;
}

// The rows in the table of costs of the file table's calls of the run the
// program makes over `games`, made in this process after the game directory
// is opened.
std::vector<const CallCost*> TableCallsOfTheRun(GameSet& games) {
  char previous[4096];
  EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(chdir(games.Path().c_str()), 0);
  auto accounts = std::make_unique<RunAccounts>();
  HeldIds ids = accounts->GiveUpRootForGameDirectory().Held;
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
  std::vector<const CallCost*> costs;
  {
    FaultInjectingFiles log;
    for (GameNumber game = 1; game <= 255; ++game) {
      HeldGame held;
      GameState record;
      if (!GameFileExists(game, ids, held).Present) continue;
      EXPECT_FALSE(LoadGame(game, ids, held, record));
      EXPECT_FALSE(SaveGame(game, ids, held, record).Failed);
    }
    accounts.reset();  // the run lets its accounts go after its last game
    EXPECT_EQ(Files().SyncDirectories(), FileFailure::None);
    costs = log.Costs();
  }
  EXPECT_EQ(chdir(previous), 0);
  EXPECT_EQ(Files().OpenGameDirectory(), FileFailure::None);
  games.Restore();
  return costs;
}

// Gives each operation of the shim's log, past the start, its row in the
// table of costs: the shim sees the calls the table makes, in the same order.
void AddTheCosts(std::vector<Operation>& operations, const std::vector<const CallCost*>& costs) {
  size_t start = 0;
  while (start < operations.size() && operations[start].Stage == Phase::Start) ++start;
  ASSERT_EQ(operations.size() - start, costs.size());
  for (size_t i = 0; i < costs.size(); ++i) {
    Operation& op = operations[start + i];
    ASSERT_NE(costs[i], nullptr) << "operation " << op.Index;
    ASSERT_EQ(op.Kind, costs[i]->Call) << "operation " << op.Index;
    op.Cost = costs[i];
  }
}

ProgramRun RunWithShim(const GameSet& games, std::vector<std::string> environment) {
  environment.push_back("LD_PRELOAD=" KELVOR_FAULT_SHIM);
  return RunKelvor({"0"}, {games.Path(), environment});
}

// The operations the shim counts in a clean run of the program over
// `games`, each past the start with its row in the table of costs.
void OperationsOfACleanRun(GameSet& games, std::vector<Operation>& operations) {
  ScratchDirectory logs;
  std::string log = logs.PathOf("operations.log");
  ASSERT_EQ(RunWithShim(games, {"KELVOR_SHIM_LOG=" + log}).Status, 0);
  operations = ParseLog(ReadWholeFile(log));
  ASSERT_GT(operations.size(), 20u * 20u);
  AddTheCosts(operations, TableCallsOfTheRun(games));
}

// Every k under the normal build; a sanitized or emulated build, several
// times slower, takes every 5th (5 is prime to the 29 operations of one game, so the
// sample still falls on every kind of operation).
long Stride() { return SweepKnob("KELVOR_FAULT_STRIDE", SweepSampling); }

// A replacement left behind by a lasting failure (its removal failed too)
// belongs to no live run: the next run removes it and does all its work.
std::string JudgeNextRun(const GameSet& games) {
  ProgramRun run = RunKelvor({"0"}, {games.Path()});
  std::string problems = Judge(run, games, {0, 256, GameShape::New, GameShape::New, false});
  return problems.empty() ? "" : " next run:" + problems;
}

void Sweep(const ShimError& kind, bool persistToo) {
  GameSet games(TwentyGames);
  std::vector<Operation> operations;
  OperationsOfACleanRun(games, operations);
  if (testing::Test::HasFatalFailure()) return;

  const long stride = Stride();
  if (stride < 1) return;
  bool shortWrite = std::string(kind.Name) == "SHORT";
  int runs = 0, points = 0, leftovers = 0;
  std::vector<std::string> failures;
  for (bool persist : {false, true}) {
    if (persist && !persistToo) continue;
    for (size_t i = 0; i < operations.size(); i += static_cast<size_t>(stride)) {
      const Operation& op = operations[i];
      if (shortWrite && op.Kind != "write") continue;
      games.Restore();
      std::vector<std::string> environment = {"KELVOR_FAULT_AT=" + std::to_string(op.Index),
                                              std::string("KELVOR_FAULT=") + kind.Name};
      if (persist) environment.push_back("KELVOR_FAULT_PERSIST=1");
      ProgramRun run = RunWithShim(games, environment);
      ++runs;
      points += !persist;
      Expected expected = Predict(operations, i, kind, persist);
      std::string problems = Judge(run, games, expected);
      if (problems.empty() && !games.StrayNames().empty()) {
        ++leftovers;
        ++runs;
        problems = JudgeNextRun(games);
      }
      if (!problems.empty()) {
        failures.push_back(std::string(persist ? "from " : "at ") + std::to_string(op.Index) + " (" +
                           op.Kind + " of game " + std::to_string(op.Game) + "):" + problems);
      }
    }
  }
  std::printf("[  figures ] %s: %d runs, %d failure points of %zu operations, %d runs left a replacement\n",
              kind.Name, runs, points, operations.size(), leftovers);
  std::string listed;
  for (size_t i = 0; i < failures.size() && i < 12; ++i) listed += "\n  " + failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " runs differ:" << listed;
}

// The shim, preloaded into the program, sees every call the file table
// makes in a run over many games, in the same order and under the same
// names, up to the directory's sync at the end: what a sweep predicts from
// the table of costs holds for what the shim fails.
TEST(FaultSweep, TheShimSeesEveryCallOfTheFileTable) {
  GameSet games(TwentyGames);
  std::vector<Operation> operations;
  OperationsOfACleanRun(games, operations);
}

TEST(FaultSweep, NoSpace) { Sweep({"ENOSPC", ENOSPC, 101}, true); }
TEST(FaultSweep, QuotaExceeded) { Sweep({"EDQUOT", EDQUOT, 101}, true); }
TEST(FaultSweep, ShortWrite) { Sweep({"SHORT", 0, 101}, true); }
TEST(FaultSweep, InputOutputError) { Sweep({"EIO", EIO, 162}, true); }
TEST(FaultSweep, AccessDenied) { Sweep({"EACCES", EACCES, 5}, true); }
TEST(FaultSweep, NotPermitted) { Sweep({"EPERM", EPERM, 5}, true); }
TEST(FaultSweep, ReadOnlyDevice) { Sweep({"EROFS", EROFS, 150}, true); }
// An interrupted call is made again; made again for ever, it could never end.
TEST(FaultSweep, InterruptedCallsAreRetried) { Sweep({"EINTR", EINTR, 0}, false); }

}  // namespace
