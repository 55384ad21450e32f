#include <fcntl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/kept_words.hpp"
#include "host/night.hpp"
#include "host/posix/night_calls.hpp"
#include "host/posix/retried.hpp"

namespace {

// kelvor's words wait in its pipe, read this often and at its end rather
// than at each line, which would wake the night for every game.
constexpr long long DrainMilliseconds = 100;
constexpr size_t PipeBytes = 1 << 20;

// What kelvor's own process tells the night when it could not start:
// which step, and the system's error.
enum class StartStep : int { Group, Streams, Ids, Parent, Enter, Program };
struct StartReport {
  StartStep Step;
  int Error;
};

[[noreturn]] void Fail(int started, StartStep step) {
  StartReport report{step, errno};
  NightCalls.Write(started, &report, sizeof report);
  _exit(127);
}

// In kelvor's own process, before it is kelvor: a group of its own, its
// streams to the night, the ids the way allows for good, an end with the
// night's, the very directory the night entered, and the signals as the
// night found them.
[[noreturn]] void BecomeKelvor(const Way& games, char* const* arguments, int output, int started,
                               const sigset_t& signals, pid_t night) {
  if (NightCalls.LeadOwnGroup() != 0) Fail(started, StartStep::Group);
  if (NightCalls.DuplicateInto(output, STDOUT_FILENO) < 0 || NightCalls.DuplicateInto(output, STDERR_FILENO) < 0)
    Fail(started, StartStep::Streams);
  if (games.By == Arrangers::OneAccount) {
    std::vector<gid_t> groups(games.Groups.begin(), games.Groups.end());
    if (NightCalls.BecomeForGood(games.Account, games.Group, groups.size(), groups.data()) != 0)
      Fail(started, StartStep::Ids);
  }
  if (NightCalls.EndWithParent(night) != 0) Fail(started, StartStep::Parent);
  if (NightCalls.ChangeDirectory(static_cast<int>(games.Directory)) != 0) Fail(started, StartStep::Enter);
  if (NightCalls.MaskSignals(SIG_SETMASK, &signals, nullptr) != 0) Fail(started, StartStep::Program);
  NightCalls.Execute("kelvor", arguments);
  Fail(started, StartStep::Program);
}

long long MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

constexpr long long Never = -1;

// kelvor's process, watched by its handle until it has ended and its
// streams are closed.
class Watch {
 public:
  Watch(pid_t kelvor, int output, int started, int signals, int timeoutSeconds, int graceSeconds)
      : kelvor_(kelvor), output_(output), started_(started), signals_(signals),
        process_(NightCalls.OpenProcess(kelvor)), grace_(graceSeconds * 1000LL),
        limit_(MonotonicMilliseconds() + timeoutSeconds * 1000LL) {}
  ~Watch() {
    for (int handle : {output_, started_, process_})
      if (handle >= 0) NightCalls.Close(handle);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  KelvorRun Run();

 private:
  void Wait();
  void DrainSaid();
  void ReadStart();
  void ReadSignals();
  void SeeWhetherEnded();
  void Ended();
  void EndWhatItLeft();
  void KeepTime();
  void Signal(int signal) { NightCalls.SignalGroup(kelvor_, signal); }
  int MillisecondsToNextStep() const;
  static void Closed(int& handle) {
    NightCalls.Close(handle);
    handle = -1;
  }

  pid_t kelvor_;
  int output_, started_, signals_, process_;
  long long grace_, limit_, kill_ = Never;
  bool ended_ = false;
  KelvorRun run_;
};

int Watch::MillisecondsToNextStep() const {
  long long next = kill_ != Never ? kill_ : limit_;
  long long left = std::min(next - MonotonicMilliseconds(), DrainMilliseconds);
  return left < 0 ? 0 : static_cast<int>(left);
}

void Watch::DrainSaid() {
  char bytes[65536];
  while (output_ >= 0) {
    ssize_t size = Retried([&] { return NightCalls.Read(output_, bytes, sizeof bytes); });
    if (size < 0 && errno == EAGAIN) return;
    if (size <= 0) return Closed(output_);
    KeepSaid(run_, bytes, static_cast<size_t>(size));
  }
}

// Nothing comes when the program started: the report's descriptor closed
// with it.
void Watch::ReadStart() {
  StartReport report;
  ssize_t size = Retried([&] { return NightCalls.Read(started_, &report, sizeof report); });
  if (size == static_cast<ssize_t>(sizeof report)) {
    run_.StartError = report.Error;
    run_.NotEntered = report.Step == StartStep::Ids || report.Step == StartStep::Enter;
  }
  Closed(started_);
}

// A stop asked of the night is kelvor's to act on first, as a break; it
// is ended when it has not after the grace.
void Watch::ReadSignals() {
  signalfd_siginfo heard;
  while (Retried([&] { return NightCalls.Read(signals_, &heard, sizeof heard); }) == sizeof heard) {
    if (heard.ssi_signo == SIGCHLD) continue;
    Signal(static_cast<int>(heard.ssi_signo));
    Signal(SIGCONT);
    if (kill_ == Never) kill_ = MonotonicMilliseconds() + grace_;
  }
  SeeWhetherEnded();
}

// Seen without reaping it: until the night reaps it, kelvor's number and
// its group's are its own, and nothing else can be signalled by them.
void Watch::SeeWhetherEnded() {
  siginfo_t info{};
  if (NightCalls.WaitFor(kelvor_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == kelvor_) Ended();
}

// Whatever kelvor left in its group goes with it.
void Watch::Ended() {
  if (ended_) return;
  ended_ = true;
  Signal(SIGKILL);
}

void Watch::KeepTime() {
  long long now = MonotonicMilliseconds();
  if (!run_.TimedOut && !ended_ && now >= limit_) {
    run_.TimedOut = true;
    Signal(SIGTERM);
    Signal(SIGCONT);
    kill_ = now + grace_;
  } else if (kill_ != Never && now >= kill_) {
    Signal(SIGKILL);
    kill_ = Never;
    // What still holds kelvor's streams once it is gone left its group:
    // it is not waited for.
    if (ended_ && output_ >= 0) Closed(output_);
  }
}

void Watch::Wait() {
  pollfd handles[3];
  nfds_t count = 0;
  for (int handle : {started_, process_, signals_})
    if (handle >= 0 && !(handle == process_ && ended_)) handles[count++] = {handle, POLLIN, 0};
  if (Retried([&] { return NightCalls.Poll(handles, count, MillisecondsToNextStep()); }) < 0) {
    // Without its wait the night still looks, now and then: what could
    // wait is read only once kelvor has ended.
    struct timespec pause = {0, 10000000};
    nanosleep(&pause, nullptr);
    ReadSignals();
    if (ended_ && started_ >= 0) ReadStart();
    return;
  }
  for (nfds_t i = 0; i < count; ++i) {
    if (handles[i].revents == 0) continue;
    if (handles[i].fd == started_) ReadStart();
    else if (handles[i].fd == signals_) ReadSignals();
    // A process's handle is readable once it has ended.
    else if (handles[i].fd == process_) Ended();
  }
}

KelvorRun Watch::Run() {
  while (!ended_ || output_ >= 0 || started_ >= 0) {
    Wait();
    SeeWhetherEnded();
    DrainSaid();
    if (ended_ && kill_ == Never && output_ >= 0) kill_ = MonotonicMilliseconds() + grace_;
    KeepTime();
    // A system that will not say whether kelvor ended is not waited on
    // past every limit: the night's end ends kelvor all the same.
    if (!ended_ && MonotonicMilliseconds() > limit_ + 2 * grace_) {
      run_.WaitError = ETIMEDOUT;
      return run_;
    }
  }
  siginfo_t info{};
  if (Retried([&] { return NightCalls.WaitFor(kelvor_, &info, WEXITED); }) != 0) run_.WaitError = errno;
  run_.Status = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  EndWhatItLeft();
  return run_;
}

// The night's children once kelvor is reaped are what kelvor left, in a
// session or group of its own, adopted by the night: each is ended, and
// what it left in turn, until none is left.
void Watch::EndWhatItLeft() {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/children", static_cast<int>(getpid()));
  for (int round = 0; round < 100; ++round) {
    int list = Retried([&] { return NightCalls.OpenAt(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0); });
    if (list < 0) return;
    char numbers[4096];
    ssize_t size = Retried([&] { return NightCalls.Read(list, numbers, sizeof numbers - 1); });
    NightCalls.Close(list);
    if (size <= 0) return;
    numbers[size] = '\0';
    for (char* at = numbers; *at != '\0';) {
      char* end = nullptr;
      long child = std::strtol(at, &end, 10);
      if (end == at) break;
      NightCalls.EndAdopted(static_cast<pid_t>(child));
      at = end;
    }
  }
}

// Which signals the night hears while kelvor runs, by a descriptor: a stop
// asked of it (cron's, systemd's, a sysop's), and kelvor's end.
sigset_t HeardSignals() {
  sigset_t heard;
  sigemptyset(&heard);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&heard, signal);
  return heard;
}

// Cron's PATH has no /usr/local/bin, where `make install` puts kelvor.
void FindKelvorWhereInstalled() {
  const char* path = getenv("PATH");
  const std::string searched = std::string(path != nullptr ? path : "/usr/bin:/bin") + ":/usr/local/bin";
  setenv("PATH", searched.c_str(), 1);
}

}  // namespace

KelvorRun RunKelvor(const Way& games, const std::vector<std::string>& arguments, int timeoutSeconds,
                    int graceSeconds) {
  std::vector<std::string> words = {"kelvor"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  KelvorRun failed;
  sigset_t heard = HeardSignals(), was;
  int output[2], started[2];
  // Where the system cannot hand the night what kelvor leaves (an emulator
  // may not), that is left to the group's end alone.
  NightCalls.AdoptOrphans();
  if (NightCalls.SeeChildrenEnd() != 0 || NightCalls.MaskSignals(SIG_BLOCK, &heard, &was) != 0) {
    failed.StartError = errno;
    return failed;
  }
  int signals = NightCalls.SignalDescriptor(&heard);
  bool piped = signals >= 0 && NightCalls.Pipe(output) == 0;
  if (piped && NightCalls.Pipe(started) != 0) {
    NightCalls.Close(output[0]);
    NightCalls.Close(output[1]);
    piped = false;
  }
  FindKelvorWhereInstalled();
  pid_t night = getpid();
  pid_t kelvor = piped ? NightCalls.Fork() : -1;
  if (kelvor == 0) BecomeKelvor(games, argv.data(), output[1], started[1], was, night);
  failed.StartError = errno;
  KelvorRun run = failed;
  if (piped) {
    NightCalls.Close(output[1]);
    NightCalls.Close(started[1]);
    if (kelvor > 0) {
      NightCalls.ReadWithoutWaiting(output[0], PipeBytes);
      run = Watch(kelvor, output[0], started[0], signals, timeoutSeconds, graceSeconds).Run();
    } else {
      NightCalls.Close(output[0]);
      NightCalls.Close(started[0]);
    }
  }
  if (signals >= 0) NightCalls.Close(signals);
  NightCalls.MaskSignals(SIG_SETMASK, &was, nullptr);
  return run;
}
