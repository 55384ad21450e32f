#include "host/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/posix/attributes.hpp"
#include "host/binding.hpp"
#include "host/posix/directory_entries.hpp"
#include "host/posix/file_calls.hpp"
#include "host/posix/name_lookup.hpp"
#include "host/posix/replacements.hpp"
#include "host/posix/retried.hpp"
#include "host/terminal.hpp"
#include "host/posix/os_errors.hpp"

const FileSystemCalls SystemFileCalls = {
    [](int directory, const char* name, int flags, mode_t mode) { return openat(directory, name, flags, mode); },
    [](int descriptor) { return close(descriptor); },
    [](int descriptor, void* buffer, size_t count, off_t offset) { return pread(descriptor, buffer, count, offset); },
    [](int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); },
    [](int descriptor) { return fsync(descriptor); },
    [](int descriptor, struct stat* status) { return fstat(descriptor, status); },
    [](int directory, const char* name, struct stat* status) {
      return fstatat(directory, name, status, AT_SYMLINK_NOFOLLOW);
    },
    [](int descriptor, char* buffer, size_t size) { return readlinkat(descriptor, "", buffer, size); },
    [](int directory, const char* name) { return faccessat(directory, name, W_OK, AT_EACCESS); },
    [](int descriptor, uid_t owner, gid_t group) { return fchown(descriptor, owner, group); },
    [](int descriptor, mode_t mode) { return fchmod(descriptor, mode); },
    [](int directory, const char* from, const char* to) { return renameat(directory, from, directory, to); },
    [](int directory, const char* name) { return unlinkat(directory, name, 0); },
    [](int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB); },
    [](int descriptor) {
      // Held by the open file itself, not by the process: closing some other
      // descriptor of the file cannot drop it.
      struct flock records = {};
      records.l_type = F_RDLCK;
      records.l_whence = SEEK_SET;
      return fcntl(descriptor, F_OFD_SETLK, &records);
    },
    [](int descriptor, char* names, size_t size) { return flistxattr(descriptor, names, size); },
    [](int descriptor, const char* name, void* value, size_t size) {
      return fgetxattr(descriptor, name, value, size);
    },
    [](int descriptor, const char* name, const void* value, size_t size) {
      return fsetxattr(descriptor, name, value, size, 0);
    },
    [](int descriptor, const char* name) { return fremovexattr(descriptor, name); },
    [](int descriptor, void* buffer, size_t size) { return getdents64(descriptor, buffer, size); },
};

FileSystemCalls FileCalls = SystemFileCalls;

namespace {

int DescriptorOf(const HostFile& file) { return static_cast<int>(file.Handle); }

// A game file is a few kilobytes: one read takes it whole.
constexpr int SnapshotCapacity = 65536;
constexpr int WriteBufferCapacity = 65536;
// Someone else's lock on a game: how long to wait for it, and how often to look.
constexpr int LockWaitMilliseconds = 2000;
constexpr int LockPollMilliseconds = 20;
// A game that keeps changing while it is read is in use.
constexpr int MostReadings = 5;
constexpr int ReadingPauseMilliseconds = 10;
constexpr mode_t NewGameMode = 0666;
constexpr mode_t PrivateMode = 0600;

bool SameMoment(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The very file, not written since: the same inode, size and times.
bool Unchanged(const struct stat& now, const struct stat& then) {
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         SameMoment(now.st_mtim, then.st_mtim) && SameMoment(now.st_ctim, then.st_ctim);
}

bool RecordsBusy(int error) { return error == EAGAIN || error == EACCES; }

FileFailure lastFailure = FileFailure::None;

// Every error the binding answers goes through here, so that its cause is
// known when the run ends with it.
FileError Refused(FileFailure failure) {
  if (failure != FileFailure::None) lastFailure = failure;
  return NumberOf(failure);
}

FileError Refused(int osError) { return Refused(FailureOf(osError)); }

// Where the process may not do what it asked of a directory, the directory
// is the cause, not the file.
FileFailure InDirectory(int osError, FileFailure denied) {
  return osError == EACCES ? denied : FailureOf(osError);
}

struct DirectoryIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

DirectoryIdentity IdentityOf(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// A directory that holds renames not yet synced.
struct UnsyncedDirectory {
  int Descriptor = -1;
  bool Owned = false;
  DirectoryIdentity Identity;
};

FileFailure CheckReplaceable(int directory, const char* leaf, const struct stat& status) {
  if ((status.st_mode & 0222) == 0) return FileFailure::ReadOnlyFile;
  if (status.st_nlink > 1) return FileFailure::MoreThanOneLink;
  return Retried([&] { return FileCalls.AccessWriteAt(directory, leaf); }) == 0 ? FileFailure::None
                                                                                  : FailureOf(errno);
}

// The new file takes the old one's owner, group and permission bits; where
// the process may not give them away, the new file stays its own.
FileFailure CopyOwnership(int descriptor, const struct stat& status) {
  if (Retried([&] { return FileCalls.Fchown(descriptor, status.st_uid, status.st_gid); }) != 0) {
    if (errno != EPERM) return FailureOf(errno);
    if (Retried([&] { return FileCalls.Fchown(descriptor, static_cast<uid_t>(-1), status.st_gid); }) != 0 &&
        errno != EPERM) {
      return FailureOf(errno);
    }
  }
  return Retried([&] { return FileCalls.Fchmod(descriptor, status.st_mode & 07777); }) == 0
             ? FileFailure::None
             : FailureOf(errno);
}

// The game in hand: from its first opening to its replacement.
struct GameInHand {
  char Name[HostNameCapacity + 1] = {};  // as asked for; empty when none is in hand
  LookedUp Where;
  struct stat Loaded = {};  // as it was read
  int SnapshotLength = 0;
  bool Whole = false;  // the snapshot holds the whole file
};

class PosixFiles final : public HostFiles {
 public:
  FileError OpenGameDirectory() override {
    Release();
    FileError error = SyncDirectories();
    if (gameDirectory_ >= 0) FileCalls.Close(gameDirectory_);
    prepared_ = {};
    user_ = geteuid();
    // Read access too: the directory is synced after a rename, and that
    // needs it; better to know before the first game than after it.
    gameDirectory_ = Retried(
        [] { return FileCalls.OpenAt(AT_FDCWD, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0); });
    if (gameDirectory_ < 0) return Refused(InDirectory(errno, FileFailure::DirectoryNotReadable));
    struct stat status;
    if (Retried([&] { return FileCalls.Fstat(gameDirectory_, &status); }) != 0) return Refused(errno);
    gameDirectoryIdentity_ = IdentityOf(status);
    return error;
  }

  FileError OpenForReading(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, true); error != 0) return error;
      if (game_.Where.Descriptor >= 0) {
        if (FileError error = Snapshot(); error != 0) return error;
      }
    }
    if (game_.Where.Descriptor < 0) return Refused(FileFailure::NoSuchFile);
    position_ = 0;
    file.Kind = HostFileKind::Reading;
    return 0;
  }

  FileError CreateForWriting(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, false); error != 0) return error;
      game_.Loaded = game_.Where.Status;
    }
    bool exists = game_.Where.Descriptor >= 0;
    if (exists) {
      FileFailure failure = CheckReplaceable(game_.Where.Directory, game_.Where.Leaf, game_.Loaded);
      if (failure != FileFailure::None) return Refused(failure);
    }
    if (FileError error = PrepareDirectory(); error != 0) return error;
    int descriptor = CreateReplacement(game_.Where.Directory, game_.Where.Leaf, exists ? PrivateMode : NewGameMode,
                                       file.Name);
    if (descriptor < 0) return Refused(InDirectory(errno, FileFailure::DirectoryNotWritable));
    file.Kind = HostFileKind::Replacement;
    file.Handle = descriptor;
    written_ = 0;
    if (!exists) return 0;
    FileFailure failure = CopyOwnership(descriptor, game_.Loaded);
    if (failure == FileFailure::None)
      failure = CopyAttributes(game_.Where.Descriptor, descriptor, directoryInheritsAccessList_);
    if (failure != FileFailure::None) Abandon(file);
    return Refused(failure);
  }

  FileError Read(HostFile&, std::uint8_t* buffer, int capacity, int& count) override {
    count = 0;
    if (position_ < game_.SnapshotLength) {
      count = capacity < game_.SnapshotLength - position_ ? capacity : game_.SnapshotLength - position_;
      std::memcpy(buffer, snapshot_ + position_, static_cast<size_t>(count));
    } else if (!game_.Whole) {
      // A file too large for one reading is read on from the disk; a change
      // to it is still caught before its save.
      ssize_t length = Retried([&] {
        return FileCalls.ReadAt(game_.Where.Descriptor, buffer, static_cast<size_t>(capacity), position_);
      });
      if (length < 0) return Refused(errno);
      count = static_cast<int>(length);
    }
    position_ += count;
    return 0;
  }

  // Collected and written at once when the file is closed.
  FileError Write(HostFile& file, const std::uint8_t* bytes, int count) override {
    if (written_ + count > WriteBufferCapacity) {
      if (FileError error = WriteOut(file); error != 0) return error;
    }
    std::memcpy(writeBuffer_ + written_, bytes, static_cast<size_t>(count));
    written_ += count;
    return 0;
  }

  FileError Close(HostFile& file) override {
    if (file.Kind != HostFileKind::Replacement) {
      file = HostFile{};
      return 0;
    }
    return Commit(file);
  }

  FileFailure LastFailure() const override { return lastFailure; }

  void ListGameDirectory(EntryVisitor visit, void* context) override { ForEachEntry(gameDirectory_, visit, context); }

  void Abandon(HostFile& file) override {
    if (file.Kind == HostFileKind::Replacement) {
      FileCalls.Close(DescriptorOf(file));
      Retried([&] { return FileCalls.UnlinkAt(game_.Where.Directory, file.Name); });
    }
    file = HostFile{};
  }

  FileError SyncDirectories() override {
    if (unsynced_.Descriptor < 0) return 0;
    FileError error = Retried([&] { return FileCalls.Fsync(unsynced_.Descriptor); }) == 0 ? 0 : Refused(errno);
    if (unsynced_.Owned) FileCalls.Close(unsynced_.Descriptor);
    unsynced_ = {};
    return error;
  }

 private:
  bool Holds(const char* name) const { return game_.Name[0] != '\0' && std::strcmp(game_.Name, name) == 0; }

  void Release() {
    Forget(game_.Where);
    game_ = GameInHand{};
  }

  // Looks the name up afresh and takes what it leads to in hand, locked. To
  // a reader, a name that leads nowhere names no file.
  FileError Take(const char* name, bool reading) {
    Release();
    if (std::strlen(name) > HostNameCapacity) return Refused(FileFailure::NameTooLong);
    if (FileFailure failure = LookUp(gameDirectory_, name, user_, game_.Where); failure != FileFailure::None) {
      bool leadsNowhere = failure == FileFailure::NoSuchFile || failure == FileFailure::NotADirectory;
      return Refused(reading && leadsNowhere ? FileFailure::NoSuchFile : failure);
    }
    std::strcpy(game_.Name, name);
    if (game_.Where.Descriptor < 0) return 0;
    FileError error = Lock();
    if (error != 0) Release();
    return error;
  }

  // The game's own lock, and a shared record lock that shows a writer's.
  FileError Lock() {
    for (int waited = 0;; waited += LockPollMilliseconds) {
      int descriptor = game_.Where.Descriptor;
      bool busy = Retried([&] { return FileCalls.LockExclusive(descriptor); }) != 0 && errno == EWOULDBLOCK;
      busy = busy || (Retried([&] { return FileCalls.LockRecordsShared(descriptor); }) != 0 && RecordsBusy(errno));
      if (!busy) return 0;
      if (waited >= LockWaitMilliseconds) return Refused(FileFailure::Locked);
      SleepMilliseconds(LockPollMilliseconds);
      if (Retried([&] { return FileCalls.Fstat(descriptor, &game_.Where.Status); }) != 0) return Refused(errno);
    }
  }

  // The file as it stood at one moment, taken in one reading.
  FileError Snapshot() {
    int descriptor = game_.Where.Descriptor;
    struct stat before = game_.Where.Status;
    for (int reading = 1;; ++reading) {
      ssize_t length = Retried([&] { return FileCalls.ReadAt(descriptor, snapshot_, sizeof snapshot_, 0); });
      if (length < 0) return Refused(errno);
      struct stat after;
      if (Retried([&] { return FileCalls.Fstat(descriptor, &after); }) != 0) return Refused(errno);
      if (Unchanged(after, before)) {
        game_.Loaded = after;
        game_.SnapshotLength = static_cast<int>(length);
        game_.Whole = length < SnapshotCapacity;
        return 0;
      }
      if (reading == MostReadings) return Refused(FileFailure::KeptChanging);
      SleepMilliseconds(ReadingPauseMilliseconds);
      before = after;
    }
  }

  // The directory the replacement goes into, readable (its sync needs it),
  // and cleared of what killed runs left in it, once.
  FileError PrepareDirectory() {
    LookedUp& where = game_.Where;
    DirectoryIdentity identity = gameDirectoryIdentity_;
    if (where.OwnsDirectory) {
      int readable = Retried([&] {
        return FileCalls.OpenAt(where.Directory, ".", O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC, 0);
      });
      if (readable < 0) return Refused(InDirectory(errno, FileFailure::DirectoryNotReadable));
      FileCalls.Close(where.Directory);
      where.Directory = readable;
      struct stat status;
      if (Retried([&] { return FileCalls.Fstat(readable, &status); }) != 0) return Refused(errno);
      identity = IdentityOf(status);
    }
    if (prepared_ == identity) return 0;
    RemoveDeadReplacements(where.Directory);
    directoryInheritsAccessList_ = HasDefaultAccessList(where.Directory);
    prepared_ = identity;
    return 0;
  }

  FileError WriteOut(HostFile& file) {
    ssize_t length = Retried([&] { return FileCalls.Write(DescriptorOf(file), writeBuffer_, static_cast<size_t>(written_)); });
    FileError error = length == written_ ? 0 : length < 0 ? Refused(errno) : Refused(FileFailure::ShortWrite);
    written_ = 0;
    if (error != 0) Abandon(file);
    return error;
  }

  // Nothing is renamed unless the new contents are known to be on the disk
  // and the game is still the file that was loaded.
  FileError Commit(HostFile& file) {
    if (FileError error = WriteOut(file); error != 0) return error;
    if (Retried([&] { return FileCalls.Fsync(DescriptorOf(file)); }) != 0) return Failed(file, errno);
    if (FileError error = CheckStillLoaded(); error != 0) {
      Abandon(file);
      Release();
      return error;
    }
    LookedUp& where = game_.Where;
    if (Retried([&] { return FileCalls.RenameAt(where.Directory, file.Name, where.Leaf); }) != 0)
      return Failed(file, errno);
    // Kept open up to here, so that a run clearing dead replacements never
    // takes this one; its contents are on the disk, so its close cannot fail them.
    FileCalls.Close(DescriptorOf(file));
    file = HostFile{};
    FileError error = NoteUnsynced();
    Release();
    return error;
  }

  FileError CheckStillLoaded() {
    struct stat now;
    bool present = Retried([&] { return FileCalls.FstatAt(game_.Where.Directory, game_.Where.Leaf, &now); }) == 0;
    if (!present && errno != ENOENT) return Refused(errno);
    if (game_.Where.Descriptor < 0) return present ? FileChanged : 0;
    return present && Unchanged(now, game_.Loaded) ? 0 : FileChanged;
  }

  // The directory sync waits for the end of the run, or for a rename in
  // another directory: each game is whole on the disk before its rename, so
  // a power cut before the sync leaves it old, never partial.
  FileError NoteUnsynced() {
    LookedUp& where = game_.Where;
    if (unsynced_.Descriptor >= 0 && unsynced_.Identity == prepared_) return 0;
    FileError error = SyncDirectories();
    unsynced_ = {where.Directory, where.OwnsDirectory, prepared_};
    where.OwnsDirectory = false;
    return error;
  }

  FileError Failed(HostFile& file, int osError) {
    FileError error = Refused(osError);
    Abandon(file);
    return error;
  }

  int gameDirectory_ = -1;
  DirectoryIdentity gameDirectoryIdentity_;
  uid_t user_ = 0;
  GameInHand game_;
  int position_ = 0;
  DirectoryIdentity prepared_;
  bool directoryInheritsAccessList_ = false;
  UnsyncedDirectory unsynced_;
  int written_ = 0;
  std::uint8_t snapshot_[SnapshotCapacity];
  std::uint8_t writeBuffer_[WriteBufferCapacity];
};

PosixFiles posixFiles;
HostBinding<HostFiles> binding(posixFiles);

}  // namespace

HostFiles& Files() { return binding.Bound(); }

HostFiles* BindFiles(HostFiles* files) { return binding.Bind(files); }

FileFailure FailureOf(int osError) {
  switch (osError) {
    case ENOENT:
      return FileFailure::NoSuchFile;
    case ENOTDIR:
      return FileFailure::NotADirectory;
    case ENAMETOOLONG:
      return FileFailure::NameTooLong;
    case ELOOP:
      return FileFailure::LinkLoop;
    case EMFILE:
    case ENFILE:
      return FileFailure::TooManyOpenFiles;
    case EACCES:
    case EPERM:
      return FileFailure::NoPermission;
    case EISDIR:
      return FileFailure::NotARegularFile;
    case ETXTBSY:
    case EBUSY:
      return FileFailure::Busy;
    case ENOSPC:
      return FileFailure::DiskFull;
    case EDQUOT:
      return FileFailure::QuotaExceeded;
    case EFBIG:
      return FileFailure::FileSizeLimit;
    case EROFS:
      return FileFailure::ReadOnlyFileSystem;
    case ENXIO:
    case ENODEV:
      return FileFailure::NoSuchDevice;
    case EIO:
      return FileFailure::InputOutputError;
    default:
      return FileFailure::OtherFailure;
  }
}
