/*
 * Ends the console before _exit, which runs no exit handlers.
 */
#include "host/process.hpp"

#include <unistd.h>

#include "host/terminal.hpp"

OutputEnd WriteStandardOutput(std::string_view bytes) { return WriteOutput(STDOUT_FILENO, bytes); }

void ExitProcess(int status) {
  EndConsole();
  _exit(status);
}
