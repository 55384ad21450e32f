#include "host/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PosixFiles final : public HostFiles {
 public:
  FileError OpenForReading(const char* name, HostFile& file) override {
    int descriptor;
    do descriptor = open(name, O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return FileErrorOf(errno);
    // A directory opens on Unix but could never be read as a game.
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
      close(descriptor);
      return FileErrorOf(EISDIR);
    }
    file.Descriptor = descriptor;
    return 0;
  }

  FileError Close(HostFile& file) override {
    int descriptor = file.Descriptor;
    file.Descriptor = -1;
    // close is not retried after EINTR: on Linux the descriptor is gone either way.
    return close(descriptor) == 0 || errno == EINTR ? 0 : FileErrorOf(errno);
  }
};

PosixFiles posixFiles;
HostFiles* bound = &posixFiles;

}  // namespace

HostFiles& Files() { return *bound; }

HostFiles* BindFiles(HostFiles* files) {
  HostFiles* previous = bound;
  bound = files != nullptr ? files : &posixFiles;
  return previous;
}

FileError FileErrorOf(int osError) {
  switch (osError) {
    case ENOENT: return 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EBUSY: return 5;
    case ENOSPC: case EDQUOT: case EFBIG: return 101;
    case EROFS: return 150;
    case ENXIO: case ENODEV: return 152;
    default: return 162;
  }
}
