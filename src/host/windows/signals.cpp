#include "host/signals.hpp"

#include <windows.h>

#include "host/windows/break_event.hpp"

namespace {

enum class Handling { Default, Breaks, HeldOff };

std::atomic<Handling> handling = Handling::Default;

// Runs on a thread of the system's own. The keys only raise the flag; a
// console closed, a logoff or a shutdown end the process as soon as this
// returns, so it never does: the run finishes the game in hand and ends
// the process itself, with the break's status.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (handling == Handling::Breaks) {
    BreakSignalRaised = 1;
    SetEvent(BreakEvent());
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  for (;;) Sleep(INFINITE);
}

}  // namespace

std::atomic<int> BreakSignalRaised = 0;

HANDLE BreakEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

// A Ctrl-C that the parent turned off (SetConsoleCtrlHandler(NULL, TRUE),
// or a process group of its own) is inherited as off, and the system then
// calls no handler for it: adding one leaves it ignored, as the sysop asked.
void RecordSignalDispositions() {}

void InstallSignalDispositions() {
  BreakEvent();
  handling = Handling::Breaks;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// The handler stays, holding every break off: a late one cannot replace
// the program's own exit status, and a console closed now waits for the
// end that is already on its way.
void RestoreSignalDispositions() {
  if (handling == Handling::Breaks) handling = Handling::HeldOff;
}
