#pragma once

#include <string_view>

#include "host/output.hpp"

// The device the console draws on: the controlling terminal when one can be
// opened, so that redirecting standard output never captures console text;
// standard error otherwise. Decided once at start-up.
struct TerminalDevice {
  int Descriptor = -1;
  bool IsTerminal = false;  // a terminal that understands control sequences
  bool UseColour = false;   // NO_COLOR unset
  int Columns = 80;
  int Rows = 25;
};

TerminalDevice OpenTerminalDevice();

// Asks the terminal where its cursor is. False when it does not answer
// within the time limit.
bool QueryCursorPosition(const TerminalDevice& device, int& column, int& row);

OutputEnd WriteTerminal(const TerminalDevice& device, std::string_view bytes);

// Drops keystrokes typed ahead, as the break does.
void DiscardTerminalInput(const TerminalDevice& device);

void SleepMilliseconds(int milliseconds);
