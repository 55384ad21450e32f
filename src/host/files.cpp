/*
 * Reads game files directly and saves them by replacement on a POSIX system. A save follows the
 * name to its final target, checks that the target may be replaced, and writes to a new file
 * beside it; closing flushes that file, renames it over the target and syncs the directory.
 * HostFile carries the state between calls: a non-empty Replacement marks a save in progress,
 * which Close must commit and Abandon must delete. System errors are turned into the program's
 * numbers by FileErrorOf, which has to see errno before any cleanup call can change it.
 */
#include "host/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/binding.hpp"
#include "host/file_calls.hpp"

// The entries are matched to the fields of FileSystemCalls by position, so their order must follow
// the struct's. AT_EACCESS makes the write check use the effective ids, where plain access would
// use the real ones.
const FileSystemCalls SystemFileCalls = {
    [](const char* path, int flags, mode_t mode) { return open(path, flags, mode); },
    [](int descriptor) { return close(descriptor); },
    [](int descriptor, void* buffer, size_t count) { return read(descriptor, buffer, count); },
    [](int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); },
    [](int descriptor) { return fsync(descriptor); },
    [](int descriptor, struct stat* status) { return fstat(descriptor, status); },
    [](const char* path, struct stat* status) { return lstat(path, status); },
    [](const char* path, char* buffer, size_t size) { return readlink(path, buffer, size); },
    [](const char* path) { return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS); },
    [](int descriptor, uid_t owner, gid_t group) { return fchown(descriptor, owner, group); },
    [](int descriptor, mode_t mode) { return fchmod(descriptor, mode); },
    [](const char* from, const char* to) { return std::rename(from, to); },
    [](const char* path) { return unlink(path); },
};

// A writable copy, so one entry can be swapped while SystemFileCalls keeps the original to restore
// from.
FileSystemCalls FileCalls = SystemFileCalls;

namespace {

// Linux's own limit of links followed in one path.
constexpr int MostLinksFollowed = 40;
// Bounds the search for a free replacement name when names keep colliding.
constexpr int NameAttempts = 100;
constexpr char ReplacementMark[] = ".kelvor-";

// An interrupted call is simply made again; close is the one exception.
template <typename Call>
auto Retried(Call call) {
  // Takes the type of the wrapped call, int or ssize_t; a negative result is the failure sign for
  // both, and errno is left as the last attempt set it.
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// Copies `text` after the first `at` bytes of `path`.
bool CopyInto(char* path, size_t at, const char* text) {
  size_t length = std::strlen(text);
  // The terminator needs a byte too, so at + length must stay below the capacity; on false the
  // path is left untouched.
  if (at + length >= HostPathCapacity) return false;
  std::memcpy(path + at, text, length + 1);
  return true;
}

// The length includes the slash: "saves/a" gives 6, and a bare "a" gives 0, meaning the current
// directory.
size_t DirectoryLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
}

// Follows symbolic links from `name` to the file a save replaces; `status`
// is that file's, and `exists` false when there is none yet.
FileError ResolveTarget(const char* name, char* target, struct stat& status, bool& exists) {
  if (!CopyInto(target, 0, name)) return FileErrorOf(ENAMETOOLONG);
  for (int followed = 0;; ++followed) {
    if (Retried([&] { return FileCalls.Lstat(target, &status); }) != 0) {
      exists = false;
      // A missing file is a valid answer, also at the end of a dangling link: target then names
      // the place the link points to, and status must not be used.
      return errno == ENOENT ? 0 : FileErrorOf(errno);
    }
    exists = true;
    if (!S_ISLNK(status.st_mode)) return 0;
    // Tested before following, so 40 links are followed and a 41st is refused; this also ends a
    // loop of links.
    if (followed == MostLinksFollowed) return FileErrorOf(ELOOP);
    char link[HostPathCapacity];
    ssize_t length = Retried([&] { return FileCalls.Readlink(target, link, sizeof link - 1); });
    if (length < 0) return FileErrorOf(errno);
    // readlink writes no terminator, which is why one byte of the buffer was held back.
    link[length] = '\0';
    // A relative link counts from the directory of the link itself: "saves/a" linking to "b"
    // becomes "saves/b", while a link to "/x/b" replaces the whole path.
    if (!CopyInto(target, link[0] == '/' ? 0 : DirectoryLength(target), link))
      return FileErrorOf(ENAMETOOLONG);
  }
}

// Needed because a rename depends on the directory's permissions, not the file's, and would
// replace even a read-only game. Mode 0444 has none of the 0222 bits and is refused before the
// access check, which the superuser could pass.
FileError CheckReplaceable(const char* target, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return FileErrorOf(EISDIR);
  if ((status.st_mode & 0222) == 0 || status.st_nlink > 1) return FileErrorOf(EACCES);
  return Retried([&] { return FileCalls.AccessWrite(target); }) == 0 ? 0 : FileErrorOf(errno);
}

// ".NAME.kelvor-" and six characters that differ between processes and calls.
bool NameReplacement(const char* target, char* replacement) {
  // Changes the mix on each call, so a retry gets another name even if the clock has not moved.
  static unsigned sequence = 0;
  constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz012345";
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned mix = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(now.tv_nsec) ^
                 ++sequence * 40503u;
  char suffix[7] = {};
  // Each character uses up five bits, an index from 0 to 31 into the alphabet: a mix of 37 gives
  // 5, then 1, then zeros, so "fbaaaa".
  for (int i = 0; i < 6; ++i, mix >>= 5) suffix[i] = Alphabet[mix & 31];
  size_t directory = DirectoryLength(target);
  // The replacement stays in the target's directory, since rename cannot cross file systems:
  // "saves/a" becomes "saves/.a.kelvor-fbaaaa".
  if (directory > 0) std::memcpy(replacement, target, directory);
  return CopyInto(replacement, directory, ".") && CopyInto(replacement, directory + 1, target + directory) &&
         CopyInto(replacement, std::strlen(replacement), ReplacementMark) &&
         CopyInto(replacement, std::strlen(replacement), suffix);
}

// The new file takes the old one's owner, group and permission bits; where
// the process may not give them away, the new file stays its own.
FileError CopyOwnership(int descriptor, const struct stat& status) {
  // Ownership goes before the mode because fchown may clear the set-user-ID and set-group-ID bits,
  // which the fchmod below then puts back.
  if (Retried([&] { return FileCalls.Fchown(descriptor, status.st_uid, status.st_gid); }) != 0) {
    if (errno != EPERM) return FileErrorOf(errno);
    // An owner of -1 means unchanged, so the group alone is tried; a process may often set a group
    // it belongs to even when it cannot give the file away.
    if (Retried([&] { return FileCalls.Fchown(descriptor, static_cast<uid_t>(-1), status.st_gid); }) != 0 &&
        errno != EPERM) {
      return FileErrorOf(errno);
    }
  }
  // The mask drops the file type bits: 0100644 becomes 0644.
  return Retried([&] { return FileCalls.Fchmod(descriptor, status.st_mode & 07777); }) == 0
             ? 0
             : FileErrorOf(errno);
}

void Forget(HostFile& file) {
  file.Descriptor = -1;
  file.Target[0] = '\0';
  file.Replacement[0] = '\0';
}

// A rename changes the directory, not the file, so it takes an fsync of the directory to make the
// new name durable. A path without a slash syncs ".".
FileError SyncDirectoryOf(const char* path) {
  char directory[HostPathCapacity] = ".";
  if (size_t length = DirectoryLength(path); length > 0) {
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  int descriptor = Retried([&] { return FileCalls.Open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (descriptor < 0) return FileErrorOf(errno);
  FileError error = Retried([&] { return FileCalls.Fsync(descriptor); }) == 0 ? 0 : FileErrorOf(errno);
  // An fsync error found first is kept over a close error.
  if (FileCalls.Close(descriptor) != 0 && errno != EINTR && error == 0) error = FileErrorOf(errno);
  return error;
}

class PosixFiles final : public HostFiles {
 public:
  FileError OpenForReading(const char* name, HostFile& file) override {
    Forget(file);
    // Not blocking: a FIFO in a game's place must not stall the run.
    int descriptor = Retried([&] { return FileCalls.Open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0); });
    if (descriptor < 0) return FileErrorOf(errno);
    // A directory, a FIFO or a device opens on Unix but is no game: one
    // could never be read, the others might never end.
    struct stat status;
    FileError error = 0;
    // Asks about the open descriptor, not the name, so the file judged is the very one that will
    // be read.
    if (Retried([&] { return FileCalls.Fstat(descriptor, &status); }) != 0) {
      error = FileErrorOf(errno);
    } else if (!S_ISREG(status.st_mode)) {
      error = FileErrorOf(EISDIR);
    }
    if (error != 0) {
      FileCalls.Close(descriptor);
      return error;
    }
    file.Descriptor = descriptor;
    return 0;
  }

  FileError CreateForWriting(const char* name, HostFile& file) override {
    Forget(file);
    struct stat status;
    bool exists;
    if (FileError error = ResolveTarget(name, file.Target, status, exists); error != 0) return error;
    if (exists) {
      if (FileError error = CheckReplaceable(file.Target, status); error != 0) return error;
    }
    return CreateReplacement(file, exists ? &status : nullptr);
  }

  FileError Read(HostFile& file, std::uint8_t* buffer, int capacity, int& count) override {
    ssize_t length =
        Retried([&] { return FileCalls.Read(file.Descriptor, buffer, static_cast<size_t>(capacity)); });
    // Count is 0 both at the end of the file and on failure; only the returned error tells them
    // apart.
    count = length > 0 ? static_cast<int>(length) : 0;
    return length < 0 ? FileErrorOf(errno) : 0;
  }

  FileError Write(HostFile& file, const std::uint8_t* bytes, int count) override {
    ssize_t length =
        Retried([&] { return FileCalls.Write(file.Descriptor, bytes, static_cast<size_t>(count)); });
    if (length == count) return 0;
    // A short write sets no errno, so it gets 101 directly. The error is worked out before
    // Abandon, whose own calls may overwrite errno.
    FileError error = length < 0 ? FileErrorOf(errno) : FileError{101};
    Abandon(file);
    return error;
  }

  FileError Close(HostFile& file) override {
    // An empty Replacement means the file was opened for reading, so there is nothing to put in
    // place.
    if (file.Replacement[0] == '\0') {
      int descriptor = file.Descriptor;
      Forget(file);
      // close is not retried after EINTR: on Linux the descriptor is gone either way.
      return FileCalls.Close(descriptor) == 0 || errno == EINTR ? 0 : FileErrorOf(errno);
    }
    return Commit(file);
  }

  // Works from any stage of a save, as it skips whatever is not open or not named, and the Forget
  // at the end makes a second call harmless.
  void Abandon(HostFile& file) override {
    if (file.Descriptor >= 0) FileCalls.Close(file.Descriptor);
    if (file.Replacement[0] != '\0') Retried([&] { return FileCalls.Unlink(file.Replacement); });
    Forget(file);
  }

 private:
  FileError CreateReplacement(HostFile& file, const struct stat* old) {
    // O_EXCL makes the open fail on an existing name instead of reusing another run's file or
    // following a link planted there.
    constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < NameAttempts; ++attempt) {
      if (!NameReplacement(file.Target, file.Replacement)) return FileErrorOf(ENAMETOOLONG);
      // Replacing a game starts at 0600, so nobody else can open the file before CopyOwnership
      // gives it the old mode; a new game takes 0666 less the umask.
      descriptor =
          Retried([&] { return FileCalls.Open(file.Replacement, Flags, old != nullptr ? 0600 : 0666); });
      // Only a name already taken is worth another try; if all attempts collide, EEXIST ends up as
      // 162.
      if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
      FileError error = FileErrorOf(errno);
      Forget(file);
      return error;
    }
    file.Descriptor = descriptor;
    if (old == nullptr) return 0;
    FileError error = CopyOwnership(descriptor, *old);
    if (error != 0) Abandon(file);
    return error;
  }

  // Nothing is renamed unless the new contents are known to be on the disk.
  FileError Commit(HostFile& file) {
    if (Retried([&] { return FileCalls.Fsync(file.Descriptor); }) != 0) return Failed(file, errno);
    int descriptor = file.Descriptor;
    // Cleared before the close, so that Abandon, on a failure, does not close the same number a
    // second time.
    file.Descriptor = -1;
    if (FileCalls.Close(descriptor) != 0 && errno != EINTR) return Failed(file, errno);
    if (Retried([&] { return FileCalls.Rename(file.Replacement, file.Target); }) != 0)
      return Failed(file, errno);
    // The game is whole from here on; a failed directory sync only means the
    // new name may not yet be on the disk.
    FileError error = SyncDirectoryOf(file.Target);
    // Forget and not Abandon: the replacement's name no longer exists after the rename. An error
    // from the sync is still returned, although the new game is already in place.
    Forget(file);
    return error;
  }

  // The caller passes errno by value, so the closing and unlinking in Abandon cannot change the
  // number reported.
  FileError Failed(HostFile& file, int osError) {
    Abandon(file);
    return FileErrorOf(osError);
  }
};

// Defined ahead of binding, which is constructed from it.
PosixFiles posixFiles;
HostBinding<HostFiles> binding(posixFiles);

}  // namespace

HostFiles& Files() { return binding.Bound(); }

HostFiles* BindFiles(HostFiles* files) { return binding.Bind(files); }

// Call it only after a failure: it has no case for 0, which would come out as 162 like any other
// unlisted error. EISDIR also serves the callers above for FIFOs and devices, giving 5.
FileError FileErrorOf(int osError) {
  switch (osError) {
    case ENOENT:
      return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 101;
    case EROFS:
      return 150;
    case ENXIO:
    case ENODEV:
      return 152;
    default:
      return 162;
  }
}
