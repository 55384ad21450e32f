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

enum class Lock { Flock, PosixWrite };

struct LockCase {
  const char* What;
  Lock Kind;
};

const LockCase Locks[] = {{"an exclusive flock", Lock::Flock}, {"a POSIX write lock", Lock::PosixWrite}};

bool Take(int descriptor, Lock lock) {
  if (lock == Lock::Flock) return flock(descriptor, LOCK_EX) == 0;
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
        EXPECT_EQ(lines.back(), "WAR05.DAT: access denied: in use: someone else holds it locked (error 5)");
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
    const std::string pause = signals.PathOf("paused");
    ProgramRun run;
    std::thread running([&] {
      run = RunKelvor({"1"}, {games.Path(),
                              {"LD_PRELOAD=" KELVOR_FAULT_SHIM, "KELVOR_FAULT_AT=" + std::to_string(at),
                               "KELVOR_PAUSE_FILE=" + pause}});
    });
    for (int waited = 0; waited < 1000 && !std::filesystem::exists(pause); ++waited)
      std::this_thread::sleep_for(milliseconds(10));
    bool lockable = FlockFree(games.Path() + "/" + GameSet::FileName(1));
    std::filesystem::remove(pause);
    running.join();
    EXPECT_FALSE(lockable) << "another process could lock the game";
    EXPECT_EQ(run.Status, 0);
    EXPECT_EQ(games.ShapeOf(1), GameShape::New);
  }
}

}  // namespace
