#include "host/process.hpp"

#include <unistd.h>

OutputEnd WriteStandardOutput(std::string_view bytes) { return WriteOutput(STDOUT_FILENO, bytes); }

void ExitProcess(int status) { _exit(status); }
