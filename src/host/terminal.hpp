#pragma once

#include <string_view>

#include "host/output.hpp"

// What the console's device, standard error, turned out to be at start-up.
struct TerminalTraits {
  bool IsTerminal = false;      // a terminal at all
  bool DrawsSequences = false;  // one that understands control sequences: TERM is set and not "dumb"
  bool UseColour = false;       // NO_COLOR unset
  int Columns = 80;
  int Rows = 25;
};

// The console's device, behind an interface so that tests can bind a
// terminal of their own and never touch the developer's. Nothing here
// opens the controlling terminal: the console is standard error, so
// redirecting that stream (a log, /dev/null) redirects all of it.
class HostTerminal {
 public:
  virtual ~HostTerminal() = default;

  // Looks at the device once, at start-up.
  virtual TerminalTraits Open() = 0;

  // Console bytes, as WriteOutput writes them. In the background of a
  // terminal set to stop background writers (tostop), they are left out:
  // the run must not stop, so it keeps off the terminal as the sysop asked.
  virtual OutputEnd Write(std::string_view bytes) = 0;
  // The same, never waiting for room: for the last bytes of a run.
  virtual void WriteWithoutWaiting(std::string_view bytes) = 0;

  // Whether this process is in the foreground of its terminal (standard
  // error's, or standard input's when standard error is none): only then may
  // it change the terminal's modes, read it or drop what was typed on it.
  virtual bool InForeground() = 0;

  // For the reply to a question asked of the terminal. Input is waiting:
  // typed ahead, or a reply. With line editing on, only whole lines count.
  virtual bool InputWaiting() = 0;
  // Turns echo and line editing off, so a reply arrives byte by byte and is
  // never shown; false when that is not possible (no way to read the
  // terminal). Job-control stops are held off until the modes are back.
  virtual bool EnterReplyMode() = 0;
  virtual void LeaveReplyMode() = 0;
  // The next input byte, or -1 when none came within `millisecondsLeft`
  // (which counts down by the time waited) or a break came first.
  virtual int ReadByte(int& millisecondsLeft) = 0;

  // Drops the keys typed ahead on that terminal.
  virtual void DiscardInput() = 0;
};

// The binding in use; standard error unless a test bound another.
HostTerminal& Terminal();
// Binds `terminal` (nullptr: standard error again); returns the previous binding.
HostTerminal* BindTerminal(HostTerminal* terminal);

// What the console still has to write when the process ends, however the
// run ended: EndProcess calls it first. The console sets it at start-up.
void SetConsoleEnding(void (*ending)());
void EndConsole();

void SleepMilliseconds(int milliseconds);
