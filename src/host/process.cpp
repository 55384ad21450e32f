#include "host/process.hpp"

#include <cerrno>
#include <unistd.h>

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to report to
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void ExitProcess(int status) { _exit(status); }
