#include "host/signals.hpp"

#include <csignal>

namespace {

constexpr int BreakSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int SignalCount = sizeof BreakSignals / sizeof BreakSignals[0];

struct sigaction recorded[SignalCount];
bool dispositionsRecorded = false;

extern "C" void OnBreakSignal(int) { BreakSignalRaised = 1; }

}  // namespace

volatile std::sig_atomic_t BreakSignalRaised = 0;

void RecordSignalDispositions() {
  for (int i = 0; i < SignalCount; ++i) sigaction(BreakSignals[i], nullptr, &recorded[i]);
  dispositionsRecorded = true;
}

void InstallBreakSignals() {
  struct sigaction action = {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  // Restarting keeps a break from cutting a file operation short; the break
  // is acted on only between console writes.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < SignalCount; ++i) {
    // A signal ignored by whoever started us (nohup, a background job) stays
    // ignored: the sysop asked for that.
    if (dispositionsRecorded && recorded[i].sa_handler == SIG_IGN) continue;
    sigaction(BreakSignals[i], &action, nullptr);
  }
}

void RestoreSignalDispositions() {
  if (!dispositionsRecorded) return;
  // Put back only on the way out: held off from here, a late break cannot
  // replace the program's own exit status with death by a signal.
  sigset_t breaks;
  sigemptyset(&breaks);
  for (int signal : BreakSignals) sigaddset(&breaks, signal);
  sigprocmask(SIG_BLOCK, &breaks, nullptr);
  for (int i = 0; i < SignalCount; ++i) sigaction(BreakSignals[i], &recorded[i], nullptr);
}

