#include "host/signals.hpp"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "host/windows/break_event.hpp"

namespace {

// Ctrl-C ignored by whoever started us (SetConsoleCtrlHandler(NULL, TRUE),
// a process group of its own): the process parameters' console flags,
// inherited as the system hands them on.
constexpr ULONG IgnoresControlC = 0x1;

enum class Handling { Default, Breaks, HeldOff };

std::atomic<Handling> handling = Handling::Default;
bool controlCIgnored = false;
bool dispositionsRecorded = false;

bool ControlCIgnoredAtStart() {
  const RTL_USER_PROCESS_PARAMETERS* parameters = NtCurrentTeb()->ProcessEnvironmentBlock->ProcessParameters;
  // ConsoleFlags follows the console's handle, the second of Reserved2.
  const auto* flags = reinterpret_cast<const ULONG*>(reinterpret_cast<const char*>(parameters) +
                                                     offsetof(RTL_USER_PROCESS_PARAMETERS, Reserved2) +
                                                     sizeof(PVOID));
  return (*flags & IgnoresControlC) != 0;
}

// Runs on a thread of the system's own. The keys only raise the flag; a
// console closed, a logoff or a shutdown end the process as soon as this
// returns, so it never does: the run finishes the game in hand and ends
// the process itself, with the break's status.
BOOL WINAPI OnConsoleControl(DWORD event) {
  bool key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (handling == Handling::Breaks && !(event == CTRL_C_EVENT && controlCIgnored)) {
    BreakSignalRaised = 1;
    SetEvent(BreakEvent());
  }
  if (key) return TRUE;
  for (;;) Sleep(INFINITE);
}

}  // namespace

std::atomic<int> BreakSignalRaised = 0;

HANDLE BreakEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void RecordSignalDispositions() {
  controlCIgnored = ControlCIgnoredAtStart();
  dispositionsRecorded = true;
}

void InstallSignalDispositions() {
  BreakEvent();
  handling = Handling::Breaks;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// The handler stays, holding every break off: a late one cannot replace
// the program's own exit status, and a console closed now waits for the
// end that is already on its way.
void RestoreSignalDispositions() {
  if (dispositionsRecorded) handling = Handling::HeldOff;
}
