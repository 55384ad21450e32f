#pragma once

// SIGINT, SIGTERM and SIGHUP are the break key: their handler only raises a
// flag, which the console acts on after its next write operation. A break
// signal that was ignored when the program started is left ignored. SIGPIPE
// and SIGXFSZ are ignored for the whole run: a vanished reader or the
// file-size limit fails the write instead of ending the process.
void RecordSignalDispositions();
void InstallSignalDispositions();
// Holds the break signals off, then puts every disposition back as recorded.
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
