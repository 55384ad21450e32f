/*
 * Passes standard output, unconverted, to the writer that a break can interrupt, and ends the
 * process.
 */
#include "host/process.hpp"

#include <windows.h>

#include "host/terminal.hpp"
#include "host/windows/console_modes.hpp"
#include "host/windows/output.hpp"

OutputEnd WriteStandardOutput(std::string_view bytes) {
  return WriteOutput(GetStdHandle(STD_OUTPUT_HANDLE), bytes, Encoding::Bytes);
}

void EndProcess(int status) {
  EndConsole();
  RestoreConsoleModes();
  // Does not return, so both console calls must come first.
  ExitProcess(static_cast<UINT>(status));
}
