#include "host/signals.hpp"
#include "host/posix/break_signals.hpp"

#include <csignal>

namespace {

// The break signals first, then those ignored for the whole run.
constexpr int TakenSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
constexpr int BreakCount = 3;
constexpr int TakenCount = sizeof TakenSignals / sizeof TakenSignals[0];

struct sigaction recorded[TakenCount];
bool dispositionsRecorded = false;

extern "C" void OnBreakSignal(int) { BreakSignalRaised = 1; }

void SetDisposition(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a break ends a wait for output; every call that may
  // be interrupted is made again after EINTR.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

std::atomic<int> BreakSignalRaised = 0;

void RecordSignalDispositions() {
  for (int i = 0; i < TakenCount; ++i) sigaction(TakenSignals[i], nullptr, &recorded[i]);
  dispositionsRecorded = true;
}

void InstallSignalDispositions() {
  for (int i = 0; i < TakenCount; ++i) {
    bool isBreak = i < BreakCount;
    // A break signal ignored by whoever started us (nohup, a background job)
    // stays ignored: the sysop asked for that.
    if (isBreak && dispositionsRecorded && recorded[i].sa_handler == SIG_IGN) continue;
    SetDisposition(TakenSignals[i], isBreak ? OnBreakSignal : SIG_IGN);
  }
}

void RestoreSignalDispositions() {
  if (!dispositionsRecorded) return;
  // Put back only on the way out: held off from here, a late break cannot
  // replace the program's own exit status with death by a signal.
  sigset_t breaks = BreakSignalSet();
  sigprocmask(SIG_BLOCK, &breaks, nullptr);
  for (int i = 0; i < TakenCount; ++i) sigaction(TakenSignals[i], &recorded[i], nullptr);
}

sigset_t BreakSignalSet() {
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int i = 0; i < BreakCount; ++i) sigaddset(&breaks, TakenSignals[i]);
  return breaks;
}
