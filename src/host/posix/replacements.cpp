#include "host/posix/replacements.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "host/dead_replacements.hpp"
#include "host/posix/directory_entries.hpp"
#include "host/posix/file_calls.hpp"
#include "host/posix/retried.hpp"

namespace {

constexpr int MarkLength = ReplacementMarkLength;
constexpr int SuffixLength = ReplacementSuffixLength;
constexpr int NameAttempts = 100;
constexpr int CreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
constexpr int LookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int InspectFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Six characters that differ between processes and between calls.
void Suffix(char* suffix) {
  static unsigned seed = [] {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(now.tv_nsec);
  }();
  static unsigned sequence = 0;
  unsigned mix = (seed ^ ++sequence * 40503u) * 2246822519u;
  mix ^= mix >> 15;
  for (int i = 0; i < SuffixLength; ++i, mix >>= 5) suffix[i] = ReplacementAlphabet[mix & 31];
}

bool Name(const char* leaf, char (&name)[HostNameCapacity + 1]) {
  size_t length = std::strlen(leaf);
  if (1 + length + MarkLength + SuffixLength > HostNameCapacity) return false;
  name[0] = '.';
  std::memcpy(name + 1, leaf, length);
  std::memcpy(name + 1 + length, ReplacementMark, MarkLength);
  Suffix(name + 1 + length + MarkLength);
  name[1 + length + MarkLength + SuffixLength] = '\0';
  return true;
}

struct Sweep {
  int Directory;
  ReplacementOwners Owners;
};

LeftFile Seen(const struct stat& status, ReplacementOwners owners) {
  bool saver = status.st_uid == owners.Runner || status.st_uid == owners.GameOwner;
  return {S_ISREG(status.st_mode), static_cast<std::uint64_t>(status.st_nlink), saver};
}

// The state of `name`, looked at without opening it; false when it cannot be had.
bool LookAt(int directory, const char* name, struct stat& status) {
  int look = FileCalls.OpenAt(directory, name, LookFlags, 0);
  if (look < 0) return false;
  bool seen = FileCalls.Fstat(look, &status) == 0;
  FileCalls.Close(look);
  return seen;
}

// A replacement whose lock can be had belongs to no live run. It is opened
// only once judged, and only if it is still the file judged.
void RemoveIfDead(const Sweep& sweep, const char* name) {
  struct stat judged, opened, game;
  if (!LookAt(sweep.Directory, name, judged) || !MayBeRemoved(Seen(judged, sweep.Owners))) return;
  char gameName[HostNameCapacity + 1];
  GameNameOf(name, gameName);
  if (FileCalls.FstatAt(sweep.Directory, gameName, &game) != 0) return;
  int file = FileCalls.OpenAt(sweep.Directory, name, InspectFlags, 0);
  if (file < 0) return;
  bool same = FileCalls.Fstat(file, &opened) == 0 && opened.st_dev == judged.st_dev && opened.st_ino == judged.st_ino;
  if (same && FileCalls.LockExclusive(file) == 0) FileCalls.UnlinkAt(sweep.Directory, name);
  FileCalls.Close(file);
}

}  // namespace

int CreateReplacement(int directory, const char* leaf, unsigned mode, char (&name)[HostNameCapacity + 1]) {
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    if (!Name(leaf, name)) {
      errno = ENAMETOOLONG;
      return -1;
    }
    int file = Retried([&] { return FileCalls.OpenAt(directory, name, CreateFlags, static_cast<mode_t>(mode)); });
    if (file < 0 && errno == EEXIST) continue;
    if (file < 0) return -1;
    // Where locks are not to be had the file goes unlocked: no run can then
    // take it for dead.
    if (Retried([&] { return FileCalls.LockExclusive(file); }) == 0 || errno != EWOULDBLOCK) return file;
    // A run clearing dead files took the new name's lock first; it removes it.
    FileCalls.Close(file);
  }
  errno = EEXIST;
  return -1;
}

void RemoveDeadReplacements(int directory, ReplacementOwners owners) {
  Sweep sweep{directory, owners};
  ForEachEntry(
      directory,
      [](const char* name, void* context) {
        if (IsReplacementName(name)) RemoveIfDead(*static_cast<const Sweep*>(context), name);
      },
      &sweep);
}
