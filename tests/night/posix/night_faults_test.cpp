// A system call of the night failing, each in turn, once and for good (that
// call and every later one of its kind): the night ends with a status and a
// line of its own, logs whole blocks or nothing, and a night refused or
// stopped before kelvor touches no game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "host/posix/night_calls.hpp"
#include "night/night.hpp"
#include "support/event_script.hpp"
#include "support/game_fixture.hpp"
#include "support/night_fault_end.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

// Shared by the test, the night it forks and the kelvor the night forks, so
// that the calls of both count in one sequence.
struct Fault {
  std::atomic<int> Calls;
  int FailAt;
  bool ForGood;
  std::atomic<const CallFacts*> Failing;
};
Fault* fault = nullptr;

int ErrorFor(const CallFacts& call) {
  if (std::strcmp(call.Name, "fork") == 0) return EAGAIN;
  if (std::strcmp(call.Name, "pidfd_open") == 0) return ENOSYS;
  return EIO;
}

int FailTheChosenCall(const CallFacts& call, const char*) {
  // A night that cannot write its own lines has nobody to tell.
  if (&call == &NightCalls.Say.Facts) return 0;
  if (++fault->Calls == fault->FailAt) {
    fault->Failing = &call;
    return ErrorFor(call);
  }
  return fault->ForGood && fault->Failing == &call ? ErrorFor(call) : 0;
}

struct Night {
  int Status = -1;
  std::string Err;
};

// The night run in a process of its own with the fault armed, its
// standard error caught.
Night RunWithFault(const ScratchDirectory& scratch, const std::vector<std::string>& arguments) {
  int err[2];
  EXPECT_EQ(pipe(err), 0);
  pid_t night = fork();
  if (night == 0) {
    dup2(err[1], STDERR_FILENO);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    close(err[0]);
    putenv(const_cast<char*>(strdup(PathWithKelvor(scratch).c_str())));
    PosixCall::Before = FailTheChosenCall;
    std::vector<std::string_view> words(arguments.begin(), arguments.end());
    _exit(RunNight(words));
  }
  close(err[1]);
  Night run;
  char bytes[4096];
  for (ssize_t size; (size = read(err[0], bytes, sizeof bytes)) > 0;) run.Err.append(bytes, static_cast<size_t>(size));
  close(err[0]);
  int status = 0;
  waitpid(night, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(NightFaults, EachCallFailingEndsTheNightWithItsStatusAndLine) {
  fault = static_cast<Fault*>(mmap(nullptr, sizeof(Fault), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(fault, MAP_FAILED);
  int swept = 0;
  for (bool forGood : {false, true}) {
    for (int at = 1;; at += SweepSampling) {
      SCOPED_TRACE((forGood ? "failing for good from call " : "failing once at call ") + std::to_string(at));
      ScratchDirectory scratch;
      const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
      mkdir(games.c_str(), 0755);
      const std::string first = PutGame(games, 1), third = PutGame(games, 3);
      new (fault) Fault{{0}, at, forGood, {nullptr}};
      Night run = RunWithFault(scratch, {"--timeout", "5", games, log});
      if (fault->Failing == nullptr) break;  // past the night's last call
      ++swept;
      const char* failed = fault->Failing.load()->Name;
      const bool untouched = ReadWholeFile(games + "/WAR01.DAT") == first && ReadWholeFile(games + "/WAR03.DAT") == third;
      ExpectTheNightsOwnEnd({run.Status, run.Err, ReadWholeFile(log), untouched}, failed);
    }
  }
  EXPECT_GT(swept * SweepSampling, 40) << "calls the sweep failed";
  munmap(fault, sizeof(Fault));
}

}  // namespace
