// A game another process has locked is in use: kelvor waits a short while
// and then ends with access denied, the game untouched; a lock let go within
// that while lets the save go on, with what the holder left. Kelvor's own flock on the game holds while
// it saves, so that a writer who locks cannot slip in between.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/shim_log.hpp"

namespace {

using std::chrono::milliseconds;

enum class Lock { Flock, PosixWrite, WriteLease };

struct LockCase {
  const char* What;
  Lock Kind;
};

// A lease's holder is told of kelvor's open by a signal, which it lets pass:
// it keeps its lease for as long as a holder that is slow to answer.
const LockCase Locks[] = {{"an exclusive flock", Lock::Flock},
                          {"a POSIX write lock", Lock::PosixWrite},
                          {"a write lease", Lock::WriteLease}};

bool Take(int descriptor, Lock lock) {
  if (lock == Lock::Flock) return flock(descriptor, LOCK_EX) == 0;
  if (lock == Lock::WriteLease)
    return signal(SIGIO, SIG_IGN) != SIG_ERR && fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0;
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(descriptor, F_SETLK, &whole) == 0;
}

// Another process's lock on the file until it is killed or, when `holdFor`
// is not zero, for that long, after which it writes `rewritten` in place.
int HoldLock(const std::string& path, Lock lock, milliseconds holdFor, const std::string& rewritten,
             int ready) {
  int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0 || !Take(descriptor, lock)) return 1;
  SignalReady(ready);
  if (holdFor.count() == 0) {
    for (;;) pause();
  }
  std::this_thread::sleep_for(holdFor);
  return OverwriteInPlace(descriptor, rewritten) ? 0 : 2;
}

const std::string Rewritten = JoinLines(SampleGameLines(50));

// `kelvor 0` over games 1, 5 and 9 while game 5 is locked.
ProgramRun RunWhileGameFiveIsLocked(const GameSet& games, Lock lock, milliseconds holdFor) {
  const std::string path = games.Path() + "/" + GameSet::FileName(5);
  ChildProcess holder([&](int ready) { return HoldLock(path, lock, holdFor, Rewritten, ready); });
  EXPECT_TRUE(holder.AwaitReady()) << "the lock was not taken";
  // Kept from hanging should the wait never end.
  ProgramRun run = RunKelvor({"0"}, {games.Path(), {}, SIGKILL, std::chrono::seconds(60)});
  if (holdFor.count() != 0) {
    EXPECT_EQ(holder.Wait(), 0) << "the holder's rewrite failed";
  }
  return run;
}

// The wait's rules are the save protocol's, shown without processes in its
// own test; here the real locks of real processes, and the words told.
TEST(GameLock, SomeoneElsesLockIsWaitedForThenTheGameIsInUse) {
  struct HoldCase {
    const char* What;
    milliseconds HoldFor;  // 0: all along
  };
  const HoldCase holds[] = {{"held all along", milliseconds(0)}, {"let go within the wait", milliseconds(500)}};
  for (const LockCase& c : Locks)
    for (const HoldCase& hold : holds) {
      SCOPED_TRACE(std::string(c.What) + ", " + hold.What);
      GameSet games({1, 5, 9});
      ProgramRun run = RunWhileGameFiveIsLocked(games, c.Kind, hold.HoldFor);
      EXPECT_EQ(games.ShapeOf(1), GameShape::New);
      EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
      if (hold.HoldFor.count() == 0) {
        ExpectReport(run, 5);
        std::vector<std::string> lines = ConsoleLines(run.Err);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "WAR05.DAT: access denied: in use: someone else holds it locked; run kelvor again when no caller is on (error 5)");
        EXPECT_EQ(games.ShapeOf(5), GameShape::Old);
        EXPECT_EQ(games.ShapeOf(9), GameShape::Old);
      } else {
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, "");
        // Loaded once the holder had written it and let go.
        EXPECT_EQ(ShapeAgainst(ReadWholeFile(games.Path() + "/" + GameSet::FileName(5)), Rewritten),
                  GameShape::New);
        EXPECT_EQ(games.ShapeOf(9), GameShape::New);
      }
    }
}

// Whether another open of the file could take an exclusive flock on it now.
bool FlockFree(const std::string& path) {
  int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool taken = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  int error = errno;
  close(descriptor);
  EXPECT_TRUE(taken || error == EWOULDBLOCK) << error;
  return taken;
}

// Kelvor stopped by the shim at the first `kind` of its save.
TEST(GameLock, KelvorHoldsTheGamesFlockWhileItSaves) {
  for (const char* kind : {"write", "rename"}) {
    SCOPED_TRACE(kind);
    GameSet games({1});
    long at = FirstOperation(LoggedOperations({"1"}, games.Path()), kind);
    ASSERT_GT(at, 0) << "the shim saw none";
    games.Restore();
    ScratchDirectory signals;
    bool lockable = true;
    ProgramRun run = RunPausedAt({"1"}, games.Path(), at, signals.PathOf("paused"),
                                 [&] { lockable = FlockFree(games.Path() + "/" + GameSet::FileName(1)); });
    EXPECT_FALSE(lockable) << "another process could lock the game";
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(games.ShapeOf(1), GameShape::New);
  }
}

// A stop signal while kelvor waits for the lock (raised by the shim before
// the look after the first pause) ends the wait as a break: 255, no report
// of the game in use, and no look at the lock after the one under way.
TEST(GameLock, AStopSignalDuringTheWaitEndsItAsABreak) {
  GameSet games({1});
  const long firstLock = FirstOperation(LoggedOperations({"1"}, games.Path()), "flock");
  ASSERT_GT(firstLock, 0) << "the shim saw no lock";
  games.Restore();
  const std::string path = games.Path() + "/" + GameSet::FileName(1);
  ChildProcess holder([&](int ready) { return HoldLock(path, Lock::Flock, milliseconds(0), "", ready); });
  ASSERT_TRUE(holder.AwaitReady()) << "the lock was not taken";
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDirectory logs;
    const std::string log = logs.PathOf("operations.log");
    ProgramRun run = RunKelvor({"1"}, {games.Path(),
                                       {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT_AT=" + std::to_string(firstLock + 1),
                                        "KELVOR_SIGNAL=" + std::to_string(signal), "KELVOR_SHIM_LOG=" + log},
                                       SIGKILL,
                                       std::chrono::seconds(60)});
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.find("in use"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("^C"), std::string::npos) << run.Err;
    EXPECT_EQ(games.ShapeOf(1), GameShape::Old);
    const std::string operations = ReadWholeFile(log);
    int looks = 0;
    for (size_t at = 0; (at = operations.find(" flock", at)) != std::string::npos; ++at) ++looks;
    EXPECT_LE(looks, 2) << operations;
  }
}

}  // namespace
