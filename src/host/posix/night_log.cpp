#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/night.hpp"
#include "host/posix/night_calls.hpp"
#include "host/posix/retried.hpp"

namespace {

// Judged by what was opened, not by its name: a link is refused by the
// open itself, a pipe or a device answers at once and is refused here.
Log Judged(int file, const struct stat& status) {
  Log log;
  log.File = file;
  if (!S_ISREG(status.st_mode)) log.Stop = LogStop::NotARegularFile;
  else if (status.st_nlink != 1) log.Stop = LogStop::MoreThanOneLink;
  else if (status.st_uid != 0 && status.st_uid != geteuid()) log.Stop = LogStop::OthersFile;
  log.Account = status.st_uid;
  return log;
}

// A link is refused by O_NOFOLLOW, a pipe without a reader (O_NONBLOCK),
// a device without its device and a directory by the open itself.
Log Failed(LogStop stop, int error) {
  Log log;
  log.Stop = error == ELOOP ? LogStop::IsALink
             : error == ENXIO || error == EISDIR ? LogStop::NotARegularFile
                                                 : stop;
  log.Error = error;
  return log;
}

// The dry run opens nothing: what is there is judged by its entry, and
// whether the night could write it asked of the kernel.
Log LookedAt(int directory, const char* name) {
  struct stat status;
  int fd = Retried([&] { return NightCalls.OpenAt(directory, name, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0); });
  if (fd < 0 && errno != ENOENT) return Failed(LogStop::CannotOpen, errno);
  if (fd < 0) {
    bool writable = NightCalls.AccessAt(directory, ".", W_OK) == 0;
    return writable ? Log{} : Failed(LogStop::CannotOpen, errno);
  }
  bool judged = NightCalls.Fstat(fd, &status) == 0;
  int error = errno;
  NightCalls.Close(fd);
  if (!judged) return Failed(LogStop::CannotOpen, error);
  if (S_ISLNK(status.st_mode)) return Failed(LogStop::IsALink, ELOOP);
  Log log = Judged(-1, status);
  if (log.Stop == LogStop::None && NightCalls.AccessAt(directory, name, W_OK) != 0) return Failed(LogStop::CannotOpen, errno);
  return log;
}

constexpr int Appending = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

}  // namespace

Log OpenLog(const Way& directory, std::string_view name, bool dryRun) {
  const std::string leaf(name);
  int handle = static_cast<int>(directory.Directory);
  if (dryRun) return LookedAt(handle, leaf.c_str());
  // Made only where absent, and then by this night alone; one made by
  // another night meanwhile is opened as any other.
  int file = -1;
  for (int tries = 0; file < 0 && tries < 3; ++tries) {
    file = Retried([&] { return NightCalls.OpenAt(handle, leaf.c_str(), Appending, 0); });
    if (file < 0 && errno == ENOENT)
      file = Retried([&] { return NightCalls.OpenAt(handle, leaf.c_str(), Appending | O_CREAT | O_EXCL, 0640); });
    if (file >= 0 || errno != EEXIST) break;
  }
  if (file < 0) return Failed(LogStop::CannotOpen, errno);
  struct stat status;
  if (NightCalls.Fstat(file, &status) != 0) {
    Log failed = Failed(LogStop::CannotOpen, errno);
    NightCalls.Close(file);
    return failed;
  }
  return Judged(file, status);
}

int AppendToLog(NightHandle log, std::string_view bytes) {
  int file = static_cast<int>(log);
  // Another night's lines go before or after these, never among them.
  if (Retried([&] { return NightCalls.Lock(file, LOCK_EX); }) != 0 && errno != ENOLCK && errno != EINVAL) return errno;
  int error = 0;
  while (!bytes.empty() && error == 0) {
    ssize_t written = Retried([&] { return NightCalls.Write(file, bytes.data(), bytes.size()); });
    if (written <= 0) error = written == 0 ? ENOSPC : errno;
    else bytes.remove_prefix(static_cast<size_t>(written));
  }
  NightCalls.Lock(file, LOCK_UN);
  return error;
}

void CloseNightHandle(NightHandle handle) {
  if (handle != NoHandle) NightCalls.Close(static_cast<int>(handle));
}

std::string ErrorWords(int error) {
  switch (error) {
    case EROFS: return "the file system is read-only";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EACCES:
    case EPERM: return "permission denied";
    default: return std::strerror(error);
  }
}

int CountEntries(const Way& directory, bool (*counts)(std::string_view name)) {
  int listing = Retried([&] {
    return NightCalls.OpenAt(static_cast<int>(directory.Directory), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  });
  if (listing < 0) return -1;
  alignas(dirent64) char buffer[16384];
  int found = 0;
  for (;;) {
    ssize_t size = Retried([&] { return NightCalls.ReadDirectory(listing, buffer, sizeof buffer); });
    if (size <= 0) {
      NightCalls.Close(listing);
      return size < 0 ? -1 : found;
    }
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (counts(entry->d_name)) ++found;
      at += entry->d_reclen;
    }
  }
}

std::string DefaultLog() { return "/var/log/kelvor/kelvor.log"; }

std::string_view PathSeparators() { return "/"; }

NightHostWords HostWords() { return {"kelvor is on PATH", "a directory only root and this account may write"}; }

void WriteNightStream(NightStream stream, std::string_view bytes) {
  int descriptor = stream == NightStream::Out ? STDOUT_FILENO : STDERR_FILENO;
  while (!bytes.empty()) {
    ssize_t written = Retried([&] { return NightCalls.Say(descriptor, bytes.data(), bytes.size()); });
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}
