#include "host/mend_commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "host/posix/file_calls.hpp"

std::string_view LineEndsMend() { return "sed -i 's/\\r*$/\\r/' GAME"; }

// Only where the owner's own bit is what is missing: a refusal despite it
// (an access list, a share mapping root to another account) is not its to
// mend. As the failure is told, a root run has taken the owner's ids.
std::string_view OwnDirectoryMend(bool toWrite) {
  struct stat directory;
  if (FileCalls.FstatAt(AT_FDCWD, ".", &directory) != 0 || directory.st_uid != geteuid()) return {};
  const mode_t needed = toWrite ? S_IWUSR : S_IRUSR | S_IXUSR;
  if ((directory.st_mode & needed) == needed) return {};
  return toWrite ? "chmod u+w ." : "chmod u+rx .";
}
