#pragma once

#include <csignal>

// SIGINT, SIGTERM and SIGHUP are the break key: their handler only raises a
// flag, which the console acts on after its next write operation, and which
// ends any wait for output at once. A break signal that was ignored when the
// program started is left ignored. SIGPIPE and SIGXFSZ are ignored for the
// whole run: a vanished reader or the file-size limit fails the write
// instead of ending the process.
void RecordSignalDispositions();
void InstallSignalDispositions();
// Holds the break signals off, then puts every disposition back as recorded.
void RestoreSignalDispositions();

// The break signals, to block around a wait that a break must end.
sigset_t BreakSignalSet();

// Raised by the handler and never cleared: once broken, the run only ends.
extern volatile std::sig_atomic_t BreakSignalRaised;

inline bool BreakSignalPending() { return BreakSignalRaised != 0; }
