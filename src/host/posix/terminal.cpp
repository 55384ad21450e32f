/*
 * Drives the console on standard error: probes what the terminal can do, writes to it, and reads
 * its replies against a time limit. Open comes first, since it sets the terminal flag and keyboard
 * descriptor that writing, the foreground test and discarding input depend on. A successful
 * EnterReplyMode chooses the descriptor ReadByte uses and saves the modes and signal mask that
 * LeaveReplyMode puts back, so the two must be paired.
 */
#include "host/terminal.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "host/binding.hpp"
#include "host/posix/retried.hpp"
#include "host/signals.hpp"
#include "host/posix/break_signals.hpp"
#include "host/posix/output.hpp"

namespace {

constexpr int Console = STDERR_FILENO;
constexpr int LargestSide = 255;

bool IsDumbTerminal() {
  const char* term = std::getenv("TERM");
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

// Each side is judged alone: a report of 300 columns by 50 rows sets Rows and leaves Columns as it
// was.
void ReadSize(TerminalTraits& traits) {
  winsize size = {};
  if (ioctl(Console, TIOCGWINSZ, &size) != 0) return;
  if (size.ws_col > 0 && size.ws_col <= LargestSide) traits.Columns = size.ws_col;
  if (size.ws_row > 0 && size.ws_row <= LargestSide) traits.Rows = size.ws_row;
}

bool OpenForReading(int descriptor) {
  int flags = fcntl(descriptor, F_GETFL);
  // The access mode is a masked value, not a set of bits: O_RDONLY is 0 on Linux and cannot be
  // tested with a plain AND.
  return flags >= 0 && ((flags & O_ACCMODE) == O_RDONLY || (flags & O_ACCMODE) == O_RDWR);
}

bool SameTerminal(int one, int other) {
  struct stat first, second;
  return isatty(one) == 1 && fstat(one, &first) == 0 && fstat(other, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

// A reply comes on the terminal's input: standard error itself when it was
// opened for reading too (as a terminal emulator's and a login's is),
// otherwise standard input when it is the same terminal.
int ReplyReader() {
  if (OpenForReading(Console)) return Console;
  if (SameTerminal(STDIN_FILENO, Console)) return STDIN_FILENO;
  return -1;
}

long long MonotonicMilliseconds() {
  // Setting the wall clock does not move this one, so it cannot distort a time limit.
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1'000'000;
}

sigset_t JobControlStops() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&stops, signal);
  return stops;
}

class StandardError final : public HostTerminal {
 public:
  TerminalTraits Open() override {
    TerminalTraits traits;
    traits.IsTerminal = isatty(Console) == 1;
    traits.DrawsSequences = traits.IsTerminal && !IsDumbTerminal();
    const char* noColour = std::getenv("NO_COLOR");
    // An empty NO_COLOR counts as unset.
    traits.UseColour = noColour == nullptr || *noColour == '\0';
    if (traits.DrawsSequences) ReadSize(traits);
    isTerminal_ = traits.IsTerminal;
    // Keys are typed on standard error's terminal, or on standard input's
    // when the console went elsewhere.
    keyboard_ = isTerminal_ ? Console : isatty(STDIN_FILENO) == 1 ? STDIN_FILENO : -1;
    return traits;
  }

  OutputEnd Write(std::string_view bytes) override {
    return KeptOffTheTerminal() ? OutputEnd::Done : WriteOutput(Console, bytes);
  }

  void WriteWithoutWaiting(std::string_view bytes) override {
    if (!KeptOffTheTerminal()) WriteOutputWithoutWaiting(Console, bytes);
  }

  // A failed tcgetpgrp gives -1, which matches no process group, so the answer is then false.
  bool InForeground() override { return keyboard_ >= 0 && tcgetpgrp(keyboard_) == getpgrp(); }

  bool InputWaiting() override {
    int reader = ReplyReader();
    int count = 0;
    return reader >= 0 && ioctl(reader, FIONREAD, &count) == 0 && count > 0;
  }

  bool EnterReplyMode() override {
    reader_ = ReplyReader();
    if (reader_ < 0) return false;
    sigset_t stops = JobControlStops();
    // Blocked before the modes change, so that Ctrl-Z cannot hand the shell a terminal without
    // echo.
    sigprocmask(SIG_BLOCK, &stops, &maskBefore_);
    termios reply;
    if (tcgetattr(Console, &modesBefore_) == 0) {
      reply = modesBefore_;
      reply.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      // With both at zero a read returns at once; the waiting is left to ppoll in ReadByte.
      reply.c_cc[VMIN] = 0;
      reply.c_cc[VTIME] = 0;
      // TCSANOW: a flushing change would drop what was typed ahead.
      if (Retried([&] { return tcsetattr(Console, TCSANOW, &reply); }) == 0) return true;
    }
    sigprocmask(SIG_SETMASK, &maskBefore_, nullptr);
    return false;
  }

  void LeaveReplyMode() override {
    // Modes go back before the mask: a stop held until now then takes effect with the terminal
    // already restored.
    Retried([&] { return tcsetattr(Console, TCSANOW, &modesBefore_); });
    sigprocmask(SIG_SETMASK, &maskBefore_, nullptr);
  }

  // As in WriteOutput, a break reaches the program only inside ppoll.
  int ReadByte(int& millisecondsLeft) override {
    sigset_t breaks = BreakSignalSet();
    sigset_t outside;
    sigprocmask(SIG_BLOCK, &breaks, &outside);
    int byte = -1;
    while (byte < 0 && millisecondsLeft > 0 && !BreakSignalPending()) {
      pollfd input = {reader_, POLLIN, 0};
      // 1500 ms becomes 1 s and 500,000,000 ns.
      const timespec limit = {millisecondsLeft / 1000, (millisecondsLeft % 1000) * 1'000'000L};
      const long long start = MonotonicMilliseconds();
      int ready = ppoll(&input, 1, &limit, &outside);
      // The time spent is taken from the caller's own count, so one limit can span several bytes:
      // 100 ms less a 30 ms wait leaves 70.
      millisecondsLeft -= static_cast<int>(MonotonicMilliseconds() - start);
      unsigned char got;
      // Readiness without a byte, as after a hangup, ends the loop with -1; a timeout or
      // interruption returns to the loop's test.
      if (ready > 0 && read(reader_, &got, 1) == 1) byte = got;
      else if (ready > 0 || (ready < 0 && errno != EINTR)) break;
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    return byte;
  }

  void DiscardInput() override {
    if (keyboard_ >= 0) Retried([this] { return tcflush(keyboard_, TCIFLUSH); });
  }

 private:
  // The sysop who sets tostop asks background jobs to keep off the terminal.
  bool KeptOffTheTerminal() {
    if (!isTerminal_) return false;
    const pid_t foreground = tcgetpgrp(Console);
    // Where the foreground group cannot be learned, output is let through.
    if (foreground < 0 || foreground == getpgrp()) return false;
    termios modes;
    return tcgetattr(Console, &modes) == 0 && (modes.c_lflag & TOSTOP) != 0;
  }

  bool isTerminal_ = false;
  int keyboard_ = -1;
  int reader_ = -1;
  termios modesBefore_ = {};
  sigset_t maskBefore_ = {};
};

StandardError standardError;
HostBinding<HostTerminal> binding(standardError);

}  // namespace

HostTerminal& Terminal() { return binding.Bound(); }

HostTerminal* BindTerminal(HostTerminal* terminal) { return binding.Bind(terminal); }

void SleepMilliseconds(int milliseconds) {
  timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  // An interrupted nanosleep stores the time left in pause, so the next call sleeps only the
  // remainder.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}
