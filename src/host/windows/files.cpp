#include "host/files.hpp"

#include <cstring>

#include "host/binding.hpp"
#include "host/terminal.hpp"
#include "host/windows/directory_entries.hpp"
#include "host/windows/file_calls.hpp"
#include "host/windows/name_lookup.hpp"
#include "host/windows/os_errors.hpp"
#include "host/windows/replacements.hpp"
#include "host/windows/security.hpp"

namespace {

HANDLE HandleOf(const HostFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

// A game file is a few kilobytes: one read takes it whole.
constexpr int SnapshotCapacity = 65536;
constexpr int WriteBufferCapacity = 65536;
// Someone else's hold on a game: how long to wait for it, and how often to look.
constexpr int LockWaitMilliseconds = 2000;
constexpr int LockPollMilliseconds = 20;
// A game that keeps changing while it is read is in use.
constexpr int MostReadings = 5;
constexpr int ReadingPauseMilliseconds = 10;
// Listed and walked; renames in it are flushed, which needs the right to add files.
constexpr ACCESS_MASK DirectoryAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE;
constexpr ACCESS_MASK SyncedDirectoryAccess = DirectoryAccess | FILE_ADD_FILE;
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
}

// The very file, not written since: the same file, size and time of writing.
bool Unchanged(const BY_HANDLE_FILE_INFORMATION& now, const BY_HANDLE_FILE_INFORMATION& then) {
  return SameFile(now, then) && SizeOf(now) == SizeOf(then) &&
         CompareFileTime(&now.ftLastWriteTime, &then.ftLastWriteTime) == 0;
}

// A rename that keeps an open file of the target's name apart is not had
// everywhere; without it, the old name must be let go first.
bool NoPosixRename(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Not named by every SDK.
constexpr DWORD DirectoryNotSupported = 336;
constexpr DWORD DiskQuotaExceeded = 1295;

FileFailure lastFailure = FileFailure::None;

// Every error the binding answers goes through here, so that its cause is
// known when the run ends with it.
FileError Refused(FileFailure failure) {
  if (failure != FileFailure::None) lastFailure = failure;
  return NumberOf(failure);
}

FileError Refused(DWORD osError) { return Refused(FailureOf(osError)); }

// Where the process may not do what it asked of a directory, the directory
// is the cause, not the file.
FileFailure InDirectory(DWORD osError, FileFailure denied) {
  return osError == ERROR_ACCESS_DENIED ? denied : FailureOf(osError);
}

struct DirectoryIdentity {
  DWORD Volume = 0;
  DWORD IndexHigh = 0;
  DWORD IndexLow = 0;
  friend bool operator==(const DirectoryIdentity&, const DirectoryIdentity&) = default;
};

DirectoryIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

// A directory that holds renames not yet flushed.
struct UnsyncedDirectory {
  HANDLE Handle = INVALID_HANDLE_VALUE;
  bool Owned = false;
  DirectoryIdentity Identity;
};

FileFailure CheckReplaceable(const LookedUp& where) {
  if (where.Information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return FileFailure::ReadOnlyAttribute;
  if (where.Information.nNumberOfLinks > 1) return FileFailure::MoreThanOneLink;
  return where.MayReplace ? FileFailure::None : FileFailure::NoPermission;
}

// The game in hand: from its first opening to its replacement.
struct GameInHand {
  char Name[HostNameCapacity + 1] = {};  // as asked for; empty when none is in hand
  LookedUp Where;
  BY_HANDLE_FILE_INFORMATION Loaded = {};  // as it was read
  int SnapshotLength = 0;
  bool Whole = false;  // the snapshot holds the whole file
};

class WindowsFiles final : public HostFiles {
 public:
  FileError OpenGameDirectory() override {
    Release();
    FileError error = SyncDirectories();
    if (gameDirectory_ != INVALID_HANDLE_VALUE) FileCalls.Close(gameDirectory_);
    gameDirectory_ = INVALID_HANDLE_VALUE;
    prepared_ = {};
    DWORD failed = FileCalls.OpenCurrentDirectory(SyncedDirectoryAccess, &gameDirectory_);
    // One that may not be added to is still read: its games are refused at their save.
    if (failed == ERROR_ACCESS_DENIED) failed = FileCalls.OpenCurrentDirectory(DirectoryAccess, &gameDirectory_);
    if (failed != 0) {
      gameDirectory_ = INVALID_HANDLE_VALUE;
      return Refused(InDirectory(failed, FileFailure::DirectoryNotReadable));
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (DWORD failure = FileCalls.Information(gameDirectory_, &information); failure != 0) return Refused(failure);
    gameDirectoryIdentity_ = IdentityOf(information);
    return error;
  }

  FileError OpenForReading(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, true); error != 0) return error;
      if (game_.Where.File != INVALID_HANDLE_VALUE) {
        if (FileError error = Snapshot(); error != 0) return error;
      }
    }
    if (game_.Where.File == INVALID_HANDLE_VALUE) return Refused(FileFailure::NoSuchFile);
    position_ = 0;
    file.Kind = HostFileKind::Reading;
    return 0;
  }

  FileError CreateForWriting(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, false); error != 0) return error;
      game_.Loaded = game_.Where.Information;
    }
    bool exists = game_.Where.File != INVALID_HANDLE_VALUE;
    if (exists) {
      if (FileFailure failure = CheckReplaceable(game_.Where); failure != FileFailure::None)
        return Refused(failure);
    }
    if (FileError error = PrepareDirectory(); error != 0) return error;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD failed = CreateReplacement(game_.Where.Directory, game_.Where.Leaf, created, file.Name);
    if (failed != 0) return Refused(InDirectory(failed, FileFailure::DirectoryNotWritable));
    file.Kind = HostFileKind::Replacement;
    file.Handle = reinterpret_cast<HostHandle>(created);
    written_ = 0;
    if (!exists) return 0;
    FileFailure failure = CopySecurity(game_.Where.File, created, game_.Loaded.dwFileAttributes);
    if (failure != FileFailure::None) Abandon(file);
    return Refused(failure);
  }

  FileError Read(HostFile&, std::uint8_t* buffer, int capacity, int& count) override {
    count = 0;
    if (position_ < game_.SnapshotLength) {
      count = capacity < game_.SnapshotLength - position_ ? capacity : game_.SnapshotLength - position_;
      std::memcpy(buffer, snapshot_ + position_, static_cast<size_t>(count));
    } else if (!game_.Whole) {
      // A file too large for one reading is read on from the disk; no one
      // else may write it while it is in hand.
      DWORD got = 0;
      DWORD failed = FileCalls.ReadAt(game_.Where.File, buffer, static_cast<DWORD>(capacity),
                                      static_cast<std::uint64_t>(position_), &got);
      if (failed != 0) return Refused(failed);
      count = static_cast<int>(got);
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

  void ListGameDirectory(EntryVisitor visit, void* context) override {
    ForEachEntry(gameDirectory_, visit, context);
  }

  // Removed through its own handle: no name is looked up again.
  void Abandon(HostFile& file) override {
    if (file.Kind == HostFileKind::Replacement) {
      FileCalls.Delete(HandleOf(file));
      FileCalls.Close(HandleOf(file));
    }
    file = HostFile{};
  }

  // A file system that cannot flush a directory (a network share, FAT)
  // keeps its renames as it keeps them: that is no failure of the run.
  FileError SyncDirectories() override {
    if (unsynced_.Handle == INVALID_HANDLE_VALUE) return 0;
    DWORD failed = FileCalls.Flush(unsynced_.Handle);
    if (unsynced_.Owned) FileCalls.Close(unsynced_.Handle);
    unsynced_ = {};
    bool unsupported = failed == ERROR_INVALID_FUNCTION || failed == ERROR_NOT_SUPPORTED;
    return failed == 0 || unsupported ? 0 : Refused(failed);
  }

 private:
  bool Holds(const char* name) const { return game_.Name[0] != '\0' && std::strcmp(game_.Name, name) == 0; }

  void Release() {
    Forget(game_.Where);
    game_ = GameInHand{};
  }

  // Looks the name up afresh and takes what it leads to in hand, shared
  // with no writer. A game someone else has open for writing is looked up
  // again until it is let go or the wait is over. To a reader, a name that
  // leads nowhere names no file.
  FileError Take(const char* name, bool reading) {
    Release();
    if (std::strlen(name) > HostNameCapacity) return Refused(FileFailure::NameTooLong);
    for (int waited = 0;; waited += LockPollMilliseconds) {
      FileFailure failure = LookUp(gameDirectory_, name, game_.Where);
      if (failure == FileFailure::None) break;
      if (failure == FileFailure::Locked && waited < LockWaitMilliseconds) {
        SleepMilliseconds(LockPollMilliseconds);
        continue;
      }
      bool leadsNowhere = failure == FileFailure::NoSuchFile || failure == FileFailure::NotADirectory;
      return Refused(reading && leadsNowhere ? FileFailure::NoSuchFile : failure);
    }
    std::strcpy(game_.Name, name);
    return 0;
  }

  // The file as it stood at one moment, taken in one reading.
  FileError Snapshot() {
    HANDLE handle = game_.Where.File;
    BY_HANDLE_FILE_INFORMATION before = game_.Where.Information;
    for (int reading = 1;; ++reading) {
      DWORD length = 0;
      if (DWORD failed = FileCalls.ReadAt(handle, snapshot_, sizeof snapshot_, 0, &length); failed != 0)
        return Refused(failed);
      BY_HANDLE_FILE_INFORMATION after;
      if (DWORD failed = FileCalls.Information(handle, &after); failed != 0) return Refused(failed);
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

  // The directory the replacement goes into, open so that its renames can
  // be flushed, and cleared of what killed runs left in it, once.
  FileError PrepareDirectory() {
    LookedUp& where = game_.Where;
    DirectoryIdentity identity = gameDirectoryIdentity_;
    if (where.OwnsDirectory) {
      HANDLE synced;
      DWORD failed = FileCalls.OpenAt(where.Directory, L"", SyncedDirectoryAccess, ShareAll, FILE_OPEN,
                                      FILE_DIRECTORY_FILE, &synced);
      if (failed != 0) return Refused(InDirectory(failed, FileFailure::DirectoryNotWritable));
      FileCalls.Close(where.Directory);
      where.Directory = synced;
      BY_HANDLE_FILE_INFORMATION information;
      if (DWORD failure = FileCalls.Information(synced, &information); failure != 0) return Refused(failure);
      identity = IdentityOf(information);
    }
    if (prepared_ == identity) return 0;
    RemoveDeadReplacements(where.Directory);
    prepared_ = identity;
    return 0;
  }

  FileError WriteOut(HostFile& file) {
    DWORD length = 0;
    DWORD failed = FileCalls.Write(HandleOf(file), writeBuffer_, static_cast<DWORD>(written_), &length);
    FileError error = failed != 0                              ? Refused(failed)
                      : length != static_cast<DWORD>(written_) ? Refused(FileFailure::ShortWrite)
                                                               : 0;
    written_ = 0;
    if (error != 0) Abandon(file);
    return error;
  }

  // Nothing is renamed unless the new contents are known to be on the disk
  // and the game is still the file that was loaded.
  FileError Commit(HostFile& file) {
    if (FileError error = WriteOut(file); error != 0) return error;
    if (DWORD failed = FileCalls.Flush(HandleOf(file)); failed != 0) return Failed(file, failed);
    if (FileError error = CheckStillLoaded(); error != 0) {
      Abandon(file);
      Release();
      return error;
    }
    if (DWORD failed = RenameOverGame(HandleOf(file)); failed != 0) return Failed(file, failed);
    // Kept open up to here, so that a run clearing dead replacements never
    // takes this one; its contents are on the disk, so its close cannot fail them.
    FileCalls.Close(HandleOf(file));
    file = HostFile{};
    FileError error = NoteUnsynced();
    Release();
    return error;
  }

  // Where the rename cannot replace a file that is open, the game is let
  // go just before it: only a writer that opens, writes and closes the game
  // in that moment can lose its update.
  DWORD RenameOverGame(HANDLE replacement) {
    LookedUp& where = game_.Where;
    DWORD failed = FileCalls.Rename(replacement, where.Directory, where.Leaf, true);
    if (!NoPosixRename(failed)) return failed;
    if (where.File != INVALID_HANDLE_VALUE) FileCalls.Close(where.File);
    where.File = INVALID_HANDLE_VALUE;
    return FileCalls.Rename(replacement, where.Directory, where.Leaf, false);
  }

  FileError CheckStillLoaded() {
    HANDLE now;
    DWORD failed = FileCalls.OpenAt(game_.Where.Directory, game_.Where.Leaf, FILE_READ_ATTRIBUTES, ShareAll,
                                    FILE_OPEN, 0, &now);
    bool present = failed == 0;
    if (!present && failed != ERROR_FILE_NOT_FOUND) return Refused(failed);
    if (game_.Where.File == INVALID_HANDLE_VALUE) {
      if (present) FileCalls.Close(now);
      return present ? FileChanged : 0;
    }
    if (!present) return FileChanged;
    BY_HANDLE_FILE_INFORMATION information;
    failed = FileCalls.Information(now, &information);
    FileCalls.Close(now);
    if (failed != 0) return Refused(failed);
    return Unchanged(information, game_.Loaded) ? 0 : FileChanged;
  }

  // The directory flush waits for the end of the run, or for a rename in
  // another directory: each game is whole on the disk before its rename, so
  // a power cut before the flush leaves it old, never partial.
  FileError NoteUnsynced() {
    LookedUp& where = game_.Where;
    if (unsynced_.Handle != INVALID_HANDLE_VALUE && unsynced_.Identity == prepared_) return 0;
    FileError error = SyncDirectories();
    unsynced_ = {where.Directory, where.OwnsDirectory, prepared_};
    where.OwnsDirectory = false;
    return error;
  }

  FileError Failed(HostFile& file, DWORD osError) {
    FileError error = Refused(osError);
    Abandon(file);
    return error;
  }

  HANDLE gameDirectory_ = INVALID_HANDLE_VALUE;
  DirectoryIdentity gameDirectoryIdentity_;
  GameInHand game_;
  int position_ = 0;
  DirectoryIdentity prepared_;
  UnsyncedDirectory unsynced_;
  int written_ = 0;
  std::uint8_t snapshot_[SnapshotCapacity];
  std::uint8_t writeBuffer_[WriteBufferCapacity];
};

WindowsFiles windowsFiles;
HostBinding<HostFiles> binding(windowsFiles);

}  // namespace

HostFiles& Files() { return binding.Bound(); }

HostFiles* BindFiles(HostFiles* files) { return binding.Bind(files); }

FileFailure FailureOf(DWORD osError) {
  switch (osError) {
    case ERROR_SUCCESS:
      return FileFailure::None;
    case ERROR_FILE_NOT_FOUND:
      return FileFailure::NoSuchFile;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return FileFailure::NotADirectory;
    case ERROR_FILENAME_EXCED_RANGE:
      return FileFailure::NameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
      return FileFailure::LinkLoop;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileFailure::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
      return FileFailure::NoPermission;
    case DirectoryNotSupported:
      return FileFailure::NotARegularFile;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FileFailure::Locked;
    case ERROR_BUSY:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING:
      return FileFailure::Busy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileFailure::DiskFull;
    case DiskQuotaExceeded:
      return FileFailure::QuotaExceeded;
    case ERROR_FILE_TOO_LARGE:
      return FileFailure::FileSizeLimit;
    case ERROR_WRITE_PROTECT:
      return FileFailure::ReadOnlyFileSystem;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_BAD_NET_NAME:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_NO_MEDIA_IN_DRIVE:
      return FileFailure::NoSuchDevice;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FileFailure::InputOutputError;
    default:
      return FileFailure::OtherFailure;
  }
}
