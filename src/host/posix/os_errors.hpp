#pragma once

#include <cerrno>

#include "host/files.hpp"

// The cause of an operating-system error.
FileFailure CauseOfError(int osError);

// The program's number for an operating-system error.
inline FileError FileErrorOf(int osError) { return NumberOf(CauseOfError(osError)); }

// Whether the file system lacks the call altogether (FAT, many FUSE ones).
inline bool NotImplemented(int osError) {
#if EOPNOTSUPP != ENOTSUP
  if (osError == EOPNOTSUPP) return true;
#endif
  return osError == ENOSYS || osError == ENOTSUP;
}
