/*
 * Sends output to descriptor 1 and ends the process without running exit handlers.
 */
#include "host/process.hpp"

#include <unistd.h>

#include "host/terminal.hpp"
#include "host/posix/output.hpp"

OutputEnd WriteStandardOutput(std::string_view bytes) { return WriteOutput(STDOUT_FILENO, bytes); }

void EndProcess(int status) {
  EndConsole();
  _exit(status);
}
