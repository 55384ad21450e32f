#pragma once

#include <atomic>

// The break key: SIGINT, SIGTERM and SIGHUP on POSIX; Ctrl-C, Ctrl-Break
// and the console's close on Windows. Its handler only raises a flag, which
// the console acts on after its next write operation, and which ends any
// wait for output at once. A break that was ignored when the program started
// is left ignored. On POSIX, SIGPIPE and SIGXFSZ are ignored for the whole
// run: a vanished reader or the file-size limit fails the write instead of
// ending the process.
void RecordSignalDispositions();
void InstallSignalDispositions();
// Holds the break signals off, then puts every disposition back as recorded.
void RestoreSignalDispositions();

// Raised by the handler and never cleared: once broken, the run only ends.
// Lock-free, so a signal handler may raise it, and atomic, so a Windows
// console handler's own thread may.
extern std::atomic<int> BreakSignalRaised;
static_assert(std::atomic<int>::is_always_lock_free);

inline bool BreakSignalPending() { return BreakSignalRaised != 0; }
