// Another program rewrites the game while `kelvor 1` runs, at a random moment
// after kelvor first opens it, each trial with a game of its own marked with
// the trial's number. A writer that takes the game's flock, checks that the
// name still leads to the file it locked, reads and writes is never lost and
// never mixed with what kelvor saves. Writers that lock nothing, and those
// that lock but never look again at the name, are measured.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.hpp"
#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

enum class Rewrite { InPlace, ByRename };

enum class Lock {
  None,
  Flock,                 // the name looked at again once the lock is had
  FlockWithoutLooking,   // open, lock, write, close: as a simple game or editor does
  RecordsWithoutLooking, // the same with a record lock for writing
};

struct Writer {
  Rewrite How;
  Lock Locks;
};

bool Take(int descriptor, Lock lock) {
  if (lock == Lock::None) return true;
  if (lock != Lock::RecordsWithoutLooking) return flock(descriptor, LOCK_EX) == 0;
  struct flock records = {};
  records.l_type = F_WRLCK;
  records.l_whence = SEEK_SET;
  return fcntl(descriptor, F_SETLKW, &records) == 0;
}

bool NameLeadsTo(int descriptor, const std::string& path) {
  struct stat locked, named;
  return fstat(descriptor, &locked) == 0 && stat(path.c_str(), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

void ReadToTheEnd(int descriptor) {
  char buffer[4096];
  while (read(descriptor, buffer, sizeof buffer) > 0) {
  }
}

bool WriteByRename(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".writing";
  WriteWholeFile(temporary, bytes);
  return rename(temporary.c_str(), path.c_str()) == 0;
}

// The writer's whole work; its answer is its exit status.
int WriteGame(const std::string& path, const std::string& bytes, const Writer& writer) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    int descriptor = open(path.c_str(), (writer.How == Rewrite::InPlace ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (descriptor < 0) return 2;
    if (!Take(descriptor, writer.Locks)) return 5;
    if (writer.Locks == Lock::Flock && !NameLeadsTo(descriptor, path)) {
      close(descriptor);  // replaced meanwhile: the new file is the game now
      continue;
    }
    ReadToTheEnd(descriptor);
    bool written =
        writer.How == Rewrite::InPlace ? OverwriteInPlace(descriptor, bytes) : WriteByRename(path, bytes);
    close(descriptor);  // lets go of its lock
    return written ? 0 : 3;
  }
  return 4;
}

// Watches the game for opens; the writer's cue that kelvor has begun on it.
int WatchOpens(const std::string& path) {
  int watch = inotify_init1(IN_CLOEXEC);
  inotify_add_watch(watch, path.c_str(), IN_OPEN);
  return watch;
}

void AwaitOpen(int watch) {
  pollfd ready = {watch, POLLIN, 0};
  poll(&ready, 1, 5000);
}

// How long kelvor goes on after it first opens the game: the longest of three.
std::chrono::nanoseconds WindowAfterFirstOpen(const GameSet& games) {
  const std::string path = games.Path() + "/" + GameSet::FileName(1);
  std::chrono::nanoseconds longest{0};
  for (int i = 0; i < 3; ++i) {
    games.Restore();
    int watch = WatchOpens(path);
    std::chrono::steady_clock::time_point opened;
    std::thread waiter([&] {
      AwaitOpen(watch);
      opened = std::chrono::steady_clock::now();
    });
    EXPECT_EQ(RunKelvor({"1"}, {games.Path()}).Status, 0);
    auto ended = std::chrono::steady_clock::now();
    waiter.join();
    close(watch);
    longest = std::max(longest, ended - opened);
  }
  return longest;
}

void SleepFor(std::chrono::nanoseconds delay) {
  timespec left = {static_cast<time_t>(delay.count() / 1'000'000'000),
                   static_cast<long>(delay.count() % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) != 0) {
  }
}

// Another game than the one in place, marked with the trial.
std::string WritersGame(int trial) {
  std::vector<std::string> lines = SampleGameLines(2);
  lines[FirstPlayerLine + 2] = std::to_string(trial);  // the first player's first counter
  return JoinLines(lines);
}

enum Outcome { KeptAndReset, WrittenLast, Lost, Torn, OutcomeCount };

Outcome OutcomeOf(const std::string& bytes, const std::string& written, const std::string& original) {
  switch (ShapeAgainst(bytes, written)) {
    case GameShape::New: return KeptAndReset;  // kelvor loaded the writer's game
    case GameShape::Old: return WrittenLast;
    case GameShape::Damaged: break;
  }
  return ShapeAgainst(bytes, original) != GameShape::Damaged ? Lost : Torn;
}

struct Figures {
  int Outcomes[OutcomeCount] = {};
  std::map<int, int> Statuses;
  std::vector<std::string> Problems;  // whatever no writer can excuse
};

int Trials() { return SweepKnob("KELVOR_WRITER_TRIALS", 300 / SweepSampling); }

void RunTrial(const GameSet& games, int trial, std::chrono::nanoseconds delay, const Writer& writer,
              Figures& figures) {
  games.Restore();
  const std::string path = games.Path() + "/" + GameSet::FileName(1);
  const std::string written = WritersGame(trial);
  int watch = WatchOpens(path);
  ChildProcess writing([&](int) {
    prctl(PR_SET_TIMERSLACK, 1);  // delays of microseconds
    AwaitOpen(watch);
    SleepFor(delay);
    return WriteGame(path, written, writer);
  });
  close(watch);
  ProgramRun run = RunKelvor({"1"}, {games.Path(), {}, SIGKILL, std::chrono::seconds(60)});
  int writerStatus = writing.Wait();
  ++figures.Outcomes[OutcomeOf(ReadWholeFile(path), written, JoinLines(SampleGameLines(1)))];
  ++figures.Statuses[run.Status];
  std::string problems;
  if (!EndedByItself(run)) problems += " kelvor's status " + std::to_string(run.Status);
  if (writerStatus != 0) problems += " the writer's status " + std::to_string(writerStatus);
  for (const std::string& name : games.StrayNames()) problems += " stray " + name;
  if (!problems.empty()) figures.Problems.push_back("trial " + std::to_string(trial) + ":" + problems);
}

Figures RunTrials(const char* name, const Writer& writer) {
  GameSet games({1});
  std::chrono::nanoseconds length = WindowAfterFirstOpen(games);
  std::mt19937 random(20240229);
  std::uniform_int_distribution<long long> moment(0, length.count());
  Figures figures;
  for (int trial = 1; trial <= Trials(); ++trial)
    RunTrial(games, trial, std::chrono::nanoseconds(moment(random)), writer, figures);
  std::string statuses;
  for (const auto& [status, count] : figures.Statuses)
    statuses += " " + std::to_string(status) + ":" + std::to_string(count);
  std::printf(
      "[  figures ] %s: %d trials, from kelvor's first open to %lld us later: kelvor reset the writer's game "
      "%d, the writer came last %d, "
      "lost %d, torn %d; kelvor's statuses%s\n",
      name, Trials(), static_cast<long long>(length.count() / 1000), figures.Outcomes[KeptAndReset],
      figures.Outcomes[WrittenLast], figures.Outcomes[Lost], figures.Outcomes[Torn], statuses.c_str());
  return figures;
}

std::string Listed(const std::vector<std::string>& problems) {
  std::string text;
  for (size_t i = 0; i < problems.size() && i < 12; ++i) text += "\n  " + problems[i];
  return text;
}

void ExpectNeverLost(const char* name, Rewrite how) {
  Figures figures = RunTrials(name, {how, Lock::Flock});
  EXPECT_EQ(figures.Outcomes[Lost], 0);
  EXPECT_EQ(figures.Outcomes[Torn], 0);
  EXPECT_EQ(figures.Statuses[0], Trials()) << "a locking writer holds the game only briefly";
  EXPECT_TRUE(figures.Problems.empty()) << Listed(figures.Problems);
}

TEST(ConcurrentWriter, LockingInPlaceWriterIsNeverLostNorMixed) {
  ExpectNeverLost("locking in-place writer", Rewrite::InPlace);
}

TEST(ConcurrentWriter, LockingRenamingWriterIsNeverLostNorMixed) {
  ExpectNeverLost("locking renaming writer", Rewrite::ByRename);
}

// Without the lock nothing can keep such a writer's update from falling
// between kelvor's last look and its rename: only measured. Every run still
// ends by itself and leaves nothing behind.
TEST(ConcurrentWriter, InPlaceWriterWithoutTheLockIsMeasured) {
  Figures figures = RunTrials("in-place writer without the lock", {Rewrite::InPlace, Lock::None});
  EXPECT_TRUE(figures.Problems.empty()) << Listed(figures.Problems);
}

// A writer that blocks on kelvor's lock and then writes into the file it
// opened before kelvor's rename writes into a file no name leads to: only a
// save that wrote into the game itself could keep that update, and such a
// save can leave half a game after a power cut. Measured; never mixed.
TEST(ConcurrentWriter, LockingWritersThatNeverLookAgainAreMeasuredAndNeverMixed) {
  const std::pair<const char*, Lock> lockers[] = {
      {"open-flock-write-close writer", Lock::FlockWithoutLooking},
      {"open-fcntl-write-close writer", Lock::RecordsWithoutLooking},
  };
  for (auto [name, lock] : lockers) {
    SCOPED_TRACE(name);
    Figures figures = RunTrials(name, {Rewrite::InPlace, lock});
    EXPECT_EQ(figures.Outcomes[Torn], 0);
    EXPECT_TRUE(figures.Problems.empty()) << Listed(figures.Problems);
  }
}

// Both sides rename whole files: kelvor loads one whole game or the other.
TEST(ConcurrentWriter, RenamingWriterWithoutTheLockIsMeasuredAndNeverMixed) {
  Figures figures = RunTrials("renaming writer without the lock", {Rewrite::ByRename, Lock::None});
  EXPECT_EQ(figures.Outcomes[Torn], 0);
  EXPECT_TRUE(figures.Problems.empty()) << Listed(figures.Problems);
}

}  // namespace
