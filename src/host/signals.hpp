#pragma once

// SIGINT, SIGTERM and SIGHUP are the break key: their handler only raises a
// flag, which the console acts on after its next write operation. A signal
// that was ignored when the program started is left ignored.
void RecordSignalDispositions();
void InstallBreakSignals();
void RestoreSignalDispositions();

#include <csignal>

// Raised by the handler; read after every console write, so kept inline.
extern volatile std::sig_atomic_t BreakSignalRaised;

// Reads the break flag and clears it.
inline bool TakeBreakSignal() {
  if (!BreakSignalRaised) return false;
  BreakSignalRaised = 0;
  return true;
}
