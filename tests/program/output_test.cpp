// The built program when its output cannot go: a console or report whose
// reader is gone, a pipe that is full and never read, the file-size limit.
// The work never stops for a vanished reader, and a break ends the program
// with 255 whatever write it waits in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/game_set.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

using namespace std::chrono_literals;

const std::string Banner = "Kelvor v2.40 by Ashdown\r\n";

// One of the program's streams: read after the run, or a dead end whose
// reader is gone or which is full and never read.
class OutputPipe {
 public:
  enum Kind { Captured, ReaderGone, Full };

  explicit OutputPipe(Kind kind) {
    if (pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (kind == ReaderGone) CloseEnd(0);
    if (kind == Full) Fill();
  }
  ~OutputPipe() {
    CloseEnd(0);
    CloseEnd(1);
  }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;

  int WriteEnd() const { return ends_[1]; }

  // What the program wrote; only once it has ended.
  std::string Text() {
    CloseEnd(1);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(ends_[0], buffer, sizeof buffer)) != 0;) {
      if (got > 0) text.append(buffer, static_cast<size_t>(got));
      else if (errno != EINTR) break;
    }
    return text;
  }

 private:
  void CloseEnd(int end) {
    if (ends_[end] >= 0) close(ends_[end]);
    ends_[end] = -1;
  }

  // The program gets a blocking end, as a shell would give it.
  void Fill() {
    int flags = fcntl(ends_[1], F_GETFL);
    fcntl(ends_[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(ends_[1], block.data(), block.size()) > 0) {
    }
    fcntl(ends_[1], F_SETFL, flags);
  }

  int ends_[2] = {-1, -1};
};

struct StreamRun {
  std::vector<std::string> Arguments;
  std::string Directory;
  int Out;
  int Err;
  // Sent once the program is held in a write or a wait for room with its
  // break handler in place; 0: none.
  int BreakSignal = 0;
  rlim_t FileSizeLimit = RLIM_INFINITY;
};

constexpr int Hung = -1;

[[noreturn]] void ExecKelvor(const StreamRun& run) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // The defaults a shell gives, whatever this test was started with.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(signal, SIG_DFL);
  rlimit limit = {run.FileSizeLimit, run.FileSizeLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
  dup2(run.Out, STDOUT_FILENO);
  dup2(run.Err, STDERR_FILENO);
  int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, STDIN_FILENO);
  if (chdir(run.Directory.c_str()) != 0) _exit(126);
  std::vector<std::string> command = TargetCommand(KELVOR_BINARY);
  command.insert(command.end(), run.Arguments.begin(), run.Arguments.end());
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

std::string ProcFile(pid_t child, const char* name) {
  return ReadWholeFile("/proc/" + std::to_string(child) + "/" + name);
}

bool CatchesBreaks(pid_t child) {
  std::string status = ProcFile(child, "status");
  size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (caught >> (SIGINT - 1)) & 1;
}

// Under an emulator the child is the emulator, a program of the host: the
// calls it is seen in are the host's, by the host's numbers (x86-64's).
#ifdef KELVOR_EMULATED_ON_X86_64
constexpr long WriteCall = 1, PollCall = 271;
#else
constexpr long WriteCall = SYS_write, PollCall = SYS_ppoll;
#endif

// Held in a system call (not "running") that writes or waits for room.
bool HeldInOutput(pid_t child) {
  std::string call = ProcFile(child, "syscall");
  if (call.empty() || call.rfind("running", 0) == 0) return false;
  long number = std::atol(call.c_str());
  return (number == WriteCall || number == PollCall) && CatchesBreaks(child);
}

// The exit status, 128 + the signal that ended it, or Hung when it had to
// be killed.
int RunGuarded(const StreamRun& run) {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) ExecKelvor(run);
  bool signalDue = run.BreakSignal != 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return Hung;
    }
    if (signalDue && HeldInOutput(child)) {
      kill(child, run.BreakSignal);
      signalDue = false;
    }
    std::this_thread::sleep_for(2ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ExpectGames(const GameSet& games, GameShape shape) {
  for (int game : games.Games())
    EXPECT_STREQ(ShapeName(games.ShapeOf(game)), ShapeName(shape)) << "game " << game;
  EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
}

TEST(Output, AVanishedConsoleNeverStopsTheWork) {
  GameSet games({1, 2, 3, 100, 255});
  OutputPipe console(OutputPipe::ReaderGone);
  OutputPipe report(OutputPipe::Captured);
  EXPECT_EQ(RunGuarded({{"0"}, games.Path(), report.WriteEnd(), console.WriteEnd()}), 0);
  EXPECT_EQ(report.Text(), "");
  ExpectGames(games, GameShape::New);
}

TEST(Output, AVanishedReportReaderLeavesTheErrorItsStatus) {
  GameSet games({1});
  OutputPipe console(OutputPipe::Captured);
  OutputPipe report(OutputPipe::ReaderGone);
  EXPECT_EQ(RunGuarded({{"256"}, games.Path(), report.WriteEnd(), console.WriteEnd()}), 201);
  EXPECT_EQ(console.Text(), Banner + "kelvor: the game number must be 0 to 255 (error 201)\r\n");
  ExpectGames(games, GameShape::Old);
}

// A game larger than the limit cannot be saved: a disk write error, whose
// new file is removed, never death by SIGXFSZ. The write stops at the limit,
// and a write done in part is all the program sees.
TEST(Output, AWritePastTheFileSizeLimitIsADiskWriteError) {
  GameSet games({1, 2});
  ASSERT_GT(ReadWholeFile(games.Path() + "/" + GameSet::FileName(1)).size(), 512u);
  OutputPipe console(OutputPipe::Captured);
  OutputPipe report(OutputPipe::Captured);
  StreamRun run = {{"0"}, games.Path(), report.WriteEnd(), console.WriteEnd()};
  run.FileSizeLimit = 512;
  EXPECT_EQ(RunGuarded(run), 101);
  EXPECT_THAT(report.Text(), testing::MatchesRegex("Runtime error 101 at [a-z_]+\\.cpp:[0-9]+\\.\r\n"));
  EXPECT_EQ(console.Text(), Banner + "Processing game #1\r\n" +
                                "WAR01.DAT: disk write error: a write was done only in part: the disk is full "
                                "or the file at its size limit (error 101)\r\n");
  ExpectGames(games, GameShape::Old);
}

// The console's first text, the banner, finds the pipe full: the break ends
// the wait, the "^C" has no room and is dropped, no game is touched.
TEST(Output, ABreakEndsAConsoleWaitingOnAFullPipe) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    GameSet games({1, 2, 3});
    OutputPipe console(OutputPipe::Full);
    OutputPipe report(OutputPipe::Captured);
    StreamRun run = {{"0"}, games.Path(), report.WriteEnd(), console.WriteEnd()};
    run.BreakSignal = signal;
    EXPECT_EQ(RunGuarded(run), 255) << "-1: it hung and was killed";
    EXPECT_EQ(report.Text(), "");
    ExpectGames(games, GameShape::Old);
  }
}

TEST(Output, ABreakEndsAReportWaitingOnAFullPipe) {
  GameSet games({1});
  OutputPipe console(OutputPipe::Captured);
  OutputPipe report(OutputPipe::Full);
  StreamRun run = {{"256"}, games.Path(), report.WriteEnd(), console.WriteEnd()};
  run.BreakSignal = SIGINT;
  EXPECT_EQ(RunGuarded(run), 255) << "-1: it hung and was killed";
  EXPECT_EQ(console.Text(), Banner);
  ExpectGames(games, GameShape::Old);
}

}  // namespace
