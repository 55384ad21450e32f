#pragma once

// SIGINT, SIGTERM and SIGHUP are the break key: their handler only raises a
// flag, which the console acts on after its next write operation. A signal
// that was ignored when the program started is left ignored.
void RecordSignalDispositions();
void InstallBreakSignals();
void RestoreSignalDispositions();

// Reads the break flag and clears it.
bool TakeBreakSignal();
