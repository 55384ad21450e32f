#include "host/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/binding.hpp"
#include "host/save_protocol.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"
#include "host/posix/attributes.hpp"
#include "host/posix/directory_entries.hpp"
#include "host/posix/file_calls.hpp"
#include "host/posix/name_lookup.hpp"
#include "host/posix/os_errors.hpp"
#include "host/posix/replacements.hpp"
#include "host/posix/retried.hpp"

using enum OnFailure;

// The names are those of the C library's entry points, as the preloaded
// fault shim logs them too.
const FileSystemCalls SystemFileCalls = {
    {{"open"},
     [](int directory, const char* name, int flags, mode_t mode) { return openat(directory, name, flags, mode); }},
    {{"open"}, [](int directory) { return openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }},
    {{"close", StillCloses}, [](int descriptor) { return close(descriptor); }},
    {{"read"},
     [](int descriptor, void* buffer, size_t count, off_t offset) { return pread(descriptor, buffer, count, offset); }},
    {{"write"}, [](int descriptor, const void* bytes, size_t count) { return write(descriptor, bytes, count); }},
    {{"fsync"}, [](int descriptor) { return fsync(descriptor); }},
    {{"fstat"}, [](int descriptor, struct stat* status) { return fstat(descriptor, status); }},
    {{"fstatat"},
     [](int directory, const char* name, struct stat* status) {
       return fstatat(directory, name, status, AT_SYMLINK_NOFOLLOW);
     }},
    {{"readlink"},
     [](int descriptor, char* buffer, size_t size) { return readlinkat(descriptor, "", buffer, size); }},
    {{"access"}, [](int directory, const char* name) { return faccessat(directory, name, W_OK, AT_EACCESS); }},
    {{"fchown"},
     [](int descriptor, uid_t owner, gid_t group) { return fchown(descriptor, owner, group); }},
    {{"fchmod"}, [](int descriptor, mode_t mode) { return fchmod(descriptor, mode); }},
    {{"rename"},
     [](int directory, const char* from, const char* to) { return renameat(directory, from, directory, to); }},
    {{"unlink"}, [](int directory, const char* name) { return unlinkat(directory, name, 0); }},
    {{"flock"}, [](int descriptor) { return flock(descriptor, LOCK_EX | LOCK_NB); }},
    {{"flock"}, [](int descriptor, int operation) { return flock(descriptor, operation | LOCK_NB); }},
    {{"lock"},
     [](int descriptor) {
       // Held by the open file itself, not by the process: closing some other
       // descriptor of the file cannot drop it.
       struct flock records = {};
       records.l_type = F_RDLCK;
       records.l_whence = SEEK_SET;
       return fcntl(descriptor, F_OFD_SETLK, &records);
     }},
    {{"listxattr"},
     [](int descriptor, char* names, size_t size) { return flistxattr(descriptor, names, size); }},
    {{"getxattr"},
     [](int descriptor, const char* name, void* value, size_t size) {
       return fgetxattr(descriptor, name, value, size);
     }},
    {{"getxattr"},
     [](int descriptor, const char* name) { return fgetxattr(descriptor, name, nullptr, 0); }},
    {{"setxattr"},
     [](int descriptor, const char* name, const void* value, size_t size) {
       return fsetxattr(descriptor, name, value, size, 0);
     }},
    {{"removexattr"}, [](int descriptor, const char* name) { return fremovexattr(descriptor, name); }},
    {{"getdents"},
     [](int descriptor, void* buffer, size_t size) { return getdents64(descriptor, buffer, size); }},
};

FileSystemCalls FileCalls = SystemFileCalls;

namespace {

int DescriptorOf(const HostFile& file) { return static_cast<int>(file.Handle); }

constexpr mode_t NewGameMode = 0666;
constexpr mode_t PrivateMode = 0600;
constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC;

std::uint64_t NanosecondsOf(const timespec& moment) {
  return static_cast<std::uint64_t>(moment.tv_sec) * 1000000000u + static_cast<std::uint64_t>(moment.tv_nsec);
}

// A lock not had: in use while someone else holds one (an SMB share answers
// EACCES). A file system that does not lock would leave another program's
// lock unseen: the game is not saved past it.
FileFailure LockAnswer(int result) {
  if (result == 0) return FileFailure::None;
  if (errno == EWOULDBLOCK || errno == EACCES) return FileFailure::Locked;
  bool refused = errno == ENOLCK || errno == EBADF || NotImplemented(errno);
  return refused ? FileFailure::LockRefused : CauseOfError(errno);
}

// Where the process may not do what it asked of a directory, the directory
// is the cause, not the file.
FileFailure InDirectory(int osError, FileFailure denied) {
  return osError == EACCES ? denied : CauseOfError(osError);
}

FileFailure Answered(int result) { return result == 0 ? FileFailure::None : CauseOfError(errno); }

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

DirectoryFacts FactsOfDirectory(const struct stat& status) {
  return {IdentityOf(status), (status.st_mode & S_ISVTX) != 0};
}

FileFailure StatusOf(int descriptor, struct stat& status) {
  return Answered(Retried([&] { return FileCalls.Fstat(descriptor, &status); }));
}

constexpr uid_t Unchanged = static_cast<uid_t>(-1);
constexpr gid_t UnchangedGroup = static_cast<gid_t>(-1);

// A call the file system lacks is no failure where nothing was to change;
// where something was, the game's access would change with its save.
FileFailure NotSet(int osError) {
  return NotImplemented(osError) ? FileFailure::OwnershipNotCopied : CauseOfError(osError);
}

// Where the process may not give the file away, it stays its own, in the
// game's group where it may.
FileFailure CopyOwner(int descriptor, const struct stat& made, const struct stat& loaded) {
  uid_t owner = made.st_uid == loaded.st_uid ? Unchanged : loaded.st_uid;
  gid_t group = made.st_gid == loaded.st_gid ? UnchangedGroup : loaded.st_gid;
  if (owner == Unchanged && group == UnchangedGroup) return FileFailure::None;
  if (Retried([&] { return FileCalls.Fchown(descriptor, owner, group); }) == 0) return FileFailure::None;
  if (errno == EPERM && owner != Unchanged && group != UnchangedGroup &&
      Retried([&] { return FileCalls.Fchown(descriptor, Unchanged, group); }) == 0) {
    return FileFailure::None;
  }
  return errno == EPERM ? FileFailure::None : NotSet(errno);
}

// The new file takes the old one's owner, group and permission bits, each
// set only where it differs: a file system without owners or modes gives
// every file the same ones, and lacks the calls that set them.
FileFailure CopyOwnership(int descriptor, const struct stat& loaded) {
  struct stat made;
  if (Retried([&] { return FileCalls.Fstat(descriptor, &made); }) != 0) return CauseOfError(errno);
  if (FileFailure failure = CopyOwner(descriptor, made, loaded); failure != FileFailure::None) return failure;
  // `made` still holds: a change of owner clears only set-id bits, which a
  // new file never has.
  if ((made.st_mode & 07777) == (loaded.st_mode & 07777)) return FileFailure::None;
  if (Retried([&] { return FileCalls.Fchmod(descriptor, loaded.st_mode & 07777); }) == 0) return FileFailure::None;
  return NotSet(errno);
}

// The save's calls of the system, through descriptors.
class PosixPrimitives {
 public:
  using State = struct stat;
  // A game's own: where its name led, and the ids it is handled with.
  struct Game {
    LookedUp Found;
    HeldIds Ids;
  };

  OrFailure<DirectoryFacts> OpenGameDirectory() {
    if (gameDirectory_ >= 0) FileCalls.Close(gameDirectory_);
    // Read access too: the directory is synced after a rename, and that
    // needs it; better to know before the first game than after it.
    gameDirectory_ = Retried([] { return FileCalls.OpenAt(AT_FDCWD, ".", DirectoryFlags, 0); });
    if (gameDirectory_ < 0) return {InDirectory(errno, FileFailure::DirectoryNotReadable)};
    struct stat status;
    if (FileFailure failure = StatusOf(gameDirectory_, status); failure != FileFailure::None) return {failure};
    return {FileFailure::None, FactsOfDirectory(status)};
  }

  OrFailure<NameTaken<State>> LookUp(Game& game, const char* name, const HeldIds& ids) {
    game.Ids = ids;
    EntryOwner entryOwner = ids.For == ActingFor::EachPlacer ? EntryOwner::User : EntryOwner::Any;
    FileFailure failure = ::LookUp(gameDirectory_, name, ids.User, entryOwner, game.Found);
    if (failure != FileFailure::None) return {ForAccount(game, failure)};
    // A link may have led into another directory even where nothing is there yet.
    std::optional<State> found;
    if (HasGame(game)) found = game.Found.Status;
    return {FileFailure::None, {found, game.Found.Descriptor, game.Found.OpenedDirectory}};
  }

  void Forget(Game& game) { ::Forget(game.Found); }

  // The game's own lock, and a shared record lock that shows a writer's.
  // NFS takes an exclusive flock only through a descriptor open for writing
  // (EBADF): there a shared one still meets another program's exclusive lock.
  FileFailure TryLock(Game& game) {
    int descriptor = game.Found.Descriptor;
    int flocked = Retried([&] { return FileCalls.LockGame(descriptor, LOCK_EX); });
    if (flocked != 0 && errno == EBADF) flocked = Retried([&] { return FileCalls.LockGame(descriptor, LOCK_SH); });
    if (FileFailure failure = LockAnswer(flocked); failure != FileFailure::None) return failure;
    return LockAnswer(Retried([&] { return FileCalls.LockRecordsShared(descriptor); }));
  }

  OrFailure<State> StateOf(HostHandle handle) {
    OrFailure<State> state;
    state.Failure = StatusOf(static_cast<int>(handle), state.Value);
    return state;
  }


  OrFailure<int> ReadAt(Game& game, std::uint8_t* buffer, int capacity) {
    ssize_t length =
        Retried([&] { return FileCalls.ReadAt(game.Found.Descriptor, buffer, static_cast<size_t>(capacity), 0); });
    if (length < 0) return {CauseOfError(errno)};
    return {FileFailure::None, static_cast<int>(length)};
  }

  OrFailure<std::optional<State>> StateOfName(Game& game) {
    State now;
    if (Retried([&] { return FileCalls.FstatAt(game.Found.Directory, game.Found.Leaf, &now); }) == 0)
      return {FileFailure::None, now};
    return {errno == ENOENT ? FileFailure::None : CauseOfError(errno)};
  }

  // The lookup's directory stays, for the rename.
  void CloseGame(Game& game) {
    if (game.Found.Descriptor >= 0) FileCalls.Close(game.Found.Descriptor);
    game.Found.Descriptor = -1;
  }

  // No write permission bit at all: read-only as under DOS, even for the
  // superuser. The very file, not written since: the same inode, size and times.
  static FileFacts FactsOf(const State& state) {
    FileFailure readOnly = (state.st_mode & 0222) == 0 ? FileFailure::ReadOnlyFile : FileFailure::None;
    return {readOnly, static_cast<std::uint64_t>(state.st_nlink), IdentityOf(state),
            state.st_size < 0 ? 0 : static_cast<std::uint64_t>(state.st_size), NanosecondsOf(state.st_mtim),
            NanosecondsOf(state.st_ctim)};
  }

  FileFailure MayWrite(Game& game) {
    if (Retried([&] { return FileCalls.AccessWriteAt(game.Found.Directory, game.Found.Leaf); }) == 0)
      return FileFailure::None;
    return ForAccount(game, CauseOfError(errno));
  }

  // The kernel answers, with the ids the game is handled with: never more
  // than its placer's. What stays is the design's rule, not a permission:
  // in a sticky directory, shared by accounts that may not touch one
  // another's names, only the directory owner's games are saved.
  OrFailure<GameLocation> WhereTheGameLies(Game& game, const State& loaded) {
    struct stat directory;
    if (FileFailure failure = StatusOf(game.Found.Directory, directory); failure != FileFailure::None)
      return {failure};
    GameLocation lies{IdentityOf(directory), (directory.st_mode & S_ISVTX) == 0 || directory.st_uid == loaded.st_uid};
    if (lies.MayMakeFiles && Retried([&] { return FileCalls.AccessWriteAt(game.Found.Directory, "."); }) != 0) {
      if (errno != EACCES && errno != EPERM) return {CauseOfError(errno)};
      lies.MayMakeFiles = false;
    }
    return {FileFailure::None, lies};
  }

  // Readable: its sync needs it.
  OrFailure<DirectoryFacts> ReopenDirectory(Game& game) {
    int readable = Retried([&] { return FileCalls.OpenAt(game.Found.Directory, ".", DirectoryFlags, 0); });
    if (readable < 0) return {InDirectory(errno, FileFailure::DirectoryNotReadable)};
    FileCalls.Close(game.Found.Directory);
    game.Found.Directory = readable;
    struct stat status;
    if (FileFailure failure = StatusOf(readable, status); failure != FileFailure::None) return {failure};
    return {FileFailure::None, FactsOfDirectory(status)};
  }

  // A dead run's replacement is the runner's or, where root gave its ids up
  // for another account's, the game owner's.
  void PrepareDirectory(Game& game, Sweep sweep, const State& loaded) {
    uid_t user = game.Ids.User;
    if (sweep == Sweep::DeadReplacements)
      RemoveDeadReplacements(game.Found.Directory, {user, HasGame(game) ? loaded.st_uid : user});
    directoryInheritsAccessList_ = HasDefaultAccessList(game.Found.Directory);
  }

  // One in place of a game is its owner's alone until it has the game's access.
  OrFailure<HostFile> CreateReplacement(Game& game, NewFile purpose) {
    OrFailure<HostFile> made;
    mode_t mode = purpose == NewFile::InPlaceOfAGame ? PrivateMode : NewGameMode;
    int descriptor = ::CreateReplacement(game.Found.Directory, game.Found.Leaf, mode, made.Value.Name);
    if (descriptor < 0) return {InDirectory(errno, FileFailure::DirectoryNotWritable)};
    made.Value.Handle = descriptor;
    return made;
  }

  FileFailure CopyOwnershipAndAccess(Game& game, const HostFile& file, const State& loaded) {
    FileFailure failure = CopyOwnership(DescriptorOf(file), loaded);
    if (failure != FileFailure::None) return failure;
    return CopyAttributes(game.Found.Descriptor, DescriptorOf(file), directoryInheritsAccessList_);
  }

  OrFailure<int> Write(const HostFile& file, const std::uint8_t* bytes, int count) {
    ssize_t length =
        Retried([&] { return FileCalls.Write(DescriptorOf(file), bytes, static_cast<size_t>(count)); });
    if (length < 0) return {CauseOfError(errno)};
    return {FileFailure::None, static_cast<int>(length)};
  }

  FileFailure Flush(const HostFile& file) {
    return Answered(Retried([&] { return FileCalls.Fsync(DescriptorOf(file)); }));
  }

  FileFailure RenameOverGame(Game& game, const HostFile& file) {
    return Answered(
        Retried([&] { return FileCalls.RenameAt(game.Found.Directory, file.Name, game.Found.Leaf); }));
  }

  void Close(Game& game, const HostFile& file, Closing closing) {
    FileCalls.Close(DescriptorOf(file));
    if (closing == Closing::Removed) Retried([&] { return FileCalls.UnlinkAt(game.Found.Directory, file.Name); });
  }

  void NoteDirectoryUnsynced(Game& game) {
    unsynced_ = {game.Found.Directory, game.Found.OpenedDirectory};
    game.Found.OpenedDirectory = false;
  }

  FileFailure SyncNotedDirectory() {
    FileFailure failure = Answered(Retried([&] { return FileCalls.Fsync(unsynced_.Descriptor); }));
    if (unsynced_.ToClose) FileCalls.Close(unsynced_.Descriptor);
    unsynced_ = {};
    return failure;
  }

  void List(EntryVisitor visit, void* context) { ForEachEntry(gameDirectory_, visit, context); }

  bool Paused(int milliseconds) {
    if (BreakSignalPending()) return false;
    SleepMilliseconds(milliseconds);
    return true;
  }

 private:
  // A directory that holds renames not yet synced.
  struct UnsyncedDirectory {
    int Descriptor = -1;
    bool ToClose = false;  // the lookup opened it, and it is the sync's to close
  };

  // A permission the run lacks as the account whose ids it took is the account's.
  static FileFailure ForAccount(const Game& game, FileFailure failure) {
    if (failure != FileFailure::NoPermission) return failure;
    if (game.Ids.For == ActingFor::DirectoryOwner) return FileFailure::AccountMayNotSave;
    if (game.Ids.For == ActingFor::EachPlacer && game.Ids.User != 0) return FileFailure::PlacerMayNotSave;
    return failure;
  }

  static bool HasGame(const Game& game) { return game.Found.Descriptor >= 0; }

  int gameDirectory_ = -1;
  bool directoryInheritsAccessList_ = false;
  UnsyncedDirectory unsynced_;
};

SaveProtocol<PosixPrimitives> posixFiles;
HostBinding<HostFiles> binding(posixFiles);

}  // namespace

HostFiles& Files() { return binding.Bound(); }

HostFiles* BindFiles(HostFiles* files) { return binding.Bind(files); }

FileFailure CauseOfError(int osError) {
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
    // An open that would wait for another process's lease to break: the
    // game is in use, as under its lock.
    case EWOULDBLOCK:
      return FileFailure::Locked;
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
