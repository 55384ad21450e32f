#include "host/files.hpp"

#include "host/binding.hpp"
#include "host/save_protocol.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"
#include "host/windows/directory_entries.hpp"
#include "host/windows/file_calls.hpp"
#include "host/windows/name_lookup.hpp"
#include "host/windows/os_errors.hpp"
#include "host/windows/replacements.hpp"
#include "host/windows/security.hpp"

namespace {

HANDLE HandleOf(const HostFile& file) { return reinterpret_cast<HANDLE>(file.Handle); }

// Listed and walked; renames in it are flushed, which needs the right to add files.
constexpr ACCESS_MASK DirectoryAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE;
constexpr ACCESS_MASK SyncedDirectoryAccess = DirectoryAccess | FILE_ADD_FILE;
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
}

// A rename that keeps an open file of the target's name apart is not had
// everywhere; without it, the old name must be let go first.
bool NoPosixRename(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Not named by every SDK.
constexpr DWORD DirectoryNotSupported = 336;

// Where the process may not do what it asked of a directory, the directory
// is the cause, not the file.
FileFailure InDirectory(DWORD osError, FileFailure denied) {
  return osError == ERROR_ACCESS_DENIED ? denied : CauseOfError(osError);
}

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

std::uint64_t TicksOf(const FILETIME& time) {
  return static_cast<std::uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// Whoever the access list lets may remove a file: no directory is sticky.
OrFailure<DirectoryFacts> FactsOfDirectory(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (DWORD failed = FileCalls.Information(handle, &information); failed != 0) return {CauseOfError(failed)};
  return {FileFailure::None, {IdentityOf(information), false}};
}

// The state of an open file.
OrFailure<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle) {
  OrFailure<BY_HANDLE_FILE_INFORMATION> state;
  state.Failure = CauseOfError(FileCalls.Information(handle, &state.Value));
  return state;
}

// The save's calls of the system, through handles.
class WindowsPrimitives {
 public:
  using State = BY_HANDLE_FILE_INFORMATION;
  // A game's own: where its name led.
  using Game = LookedUp;

  OrFailure<DirectoryFacts> OpenGameDirectory() {
    if (gameDirectory_ != INVALID_HANDLE_VALUE) FileCalls.Close(gameDirectory_);
    gameDirectory_ = INVALID_HANDLE_VALUE;
    DWORD failed = FileCalls.OpenCurrentDirectory(SyncedDirectoryAccess, &gameDirectory_);
    // One that may not be added to is still read: its games are refused at their save.
    if (failed == ERROR_ACCESS_DENIED) failed = FileCalls.OpenCurrentDirectory(DirectoryAccess, &gameDirectory_);
    if (failed != 0) {
      gameDirectory_ = INVALID_HANDLE_VALUE;
      return {InDirectory(failed, FileFailure::DirectoryNotReadable)};
    }
    return FactsOfDirectory(gameDirectory_);
  }

  // Takes what the name leads to in hand, shared with no writer: a game
  // someone else has open for writing is Locked, and looked up again until
  // it is let go or the wait is over.
  OrFailure<NameTaken<State>> LookUp(Game& game, const char* name, const HeldIds&) {
    FileFailure failure = ::LookUp(gameDirectory_, name, game);
    if (failure != FileFailure::None) return {failure};
    std::optional<State> found;
    if (game.File != INVALID_HANDLE_VALUE) found = game.Information;
    return {FileFailure::None, {found, reinterpret_cast<HostHandle>(game.File), game.OpenedDirectory}};
  }

  void Forget(Game& game) { ::Forget(game); }

  // Its lookup's sharing is the game's lock, and was waited for there.
  FileFailure TryLock(Game&) { return FileFailure::None; }

  OrFailure<State> StateOf(HostHandle handle) { return InformationOf(reinterpret_cast<HANDLE>(handle)); }


  OrFailure<int> ReadAt(Game& game, std::uint8_t* buffer, int capacity) {
    DWORD got = 0;
    DWORD failed = FileCalls.ReadAt(game.File, buffer, static_cast<DWORD>(capacity), 0, &got);
    if (failed != 0) return {CauseOfError(failed)};
    return {FileFailure::None, static_cast<int>(got)};
  }

  OrFailure<std::optional<State>> StateOfName(Game& game) {
    HANDLE now;
    OrFailure<bool> present = OpenName(game, now);
    if (!present.Value) return {present.Failure};
    OrFailure<State> state = InformationOf(now);
    FileCalls.Close(now);
    if (state.Failure != FileFailure::None) return {state.Failure};
    return {FileFailure::None, state.Value};
  }

  // The lookup's directory stays, for the rename.
  void CloseGame(Game& game) {
    if (game.File != INVALID_HANDLE_VALUE) FileCalls.Close(game.File);
    game.File = INVALID_HANDLE_VALUE;
  }

  // The very file, not written since: the same file, size and time of writing.
  static FileFacts FactsOf(const State& state) {
    bool readOnly = (state.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return {readOnly ? FileFailure::ReadOnlyAttribute : FileFailure::None, state.nNumberOfLinks, IdentityOf(state),
            ::SizeOf(state), TicksOf(state.ftLastWriteTime), 0};
  }

  // As its lookup learned it.
  FileFailure MayWrite(Game& game) { return game.MayReplace ? FileFailure::None : FileFailure::NoPermission; }

  // Who may make files where is the access lists', and the rename asks them.
  OrFailure<GameLocation> WhereTheGameLies(Game&, const State&) { return {FileFailure::None, {{}, true}}; }

  // Open so that its renames can be flushed.
  OrFailure<DirectoryFacts> ReopenDirectory(Game& game) {
    HANDLE synced;
    DWORD failed = FileCalls.OpenAt(game.Directory, L"", SyncedDirectoryAccess, ShareAll, FILE_OPEN,
                                    FILE_DIRECTORY_FILE, &synced);
    if (failed != 0) return {InDirectory(failed, FileFailure::DirectoryNotWritable)};
    FileCalls.Close(game.Directory);
    game.Directory = synced;
    return FactsOfDirectory(synced);
  }

  void PrepareDirectory(Game& game, Sweep sweep, const State&) {
    if (sweep == Sweep::DeadReplacements) RemoveDeadReplacements(game.Directory);
  }

  OrFailure<HostFile> CreateReplacement(Game& game, NewFile) {
    OrFailure<HostFile> made;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD failed = ::CreateReplacement(game.Directory, game.Leaf, created, made.Value.Name);
    if (failed != 0) return {InDirectory(failed, FileFailure::DirectoryNotWritable)};
    made.Value.Handle = reinterpret_cast<HostHandle>(created);
    return made;
  }

  FileFailure CopyOwnershipAndAccess(Game& game, const HostFile& file, const State& loaded) {
    return CopySecurity(game.File, HandleOf(file), loaded.dwFileAttributes);
  }

  OrFailure<int> Write(const HostFile& file, const std::uint8_t* bytes, int count) {
    DWORD length = 0;
    DWORD failed = FileCalls.Write(HandleOf(file), bytes, static_cast<DWORD>(count), &length);
    if (failed != 0) return {CauseOfError(failed)};
    return {FileFailure::None, static_cast<int>(length)};
  }

  FileFailure Flush(const HostFile& file) { return CauseOfError(FileCalls.Flush(HandleOf(file))); }

  // Where the rename cannot replace a file that is open, the game is let
  // go just before it: only a writer that opens, writes and closes the game
  // in that moment can lose its update.
  FileFailure RenameOverGame(Game& game, const HostFile& file) {
    DWORD failed = FileCalls.Rename(HandleOf(file), game.Directory, game.Leaf, true);
    if (NoPosixRename(failed)) {
      CloseGame(game);
      failed = FileCalls.Rename(HandleOf(file), game.Directory, game.Leaf, false);
    }
    return CauseOfError(failed);
  }

  // Removed through its own handle: no name is looked up again.
  void Close(Game&, const HostFile& file, Closing closing) {
    if (closing == Closing::Removed) FileCalls.Delete(HandleOf(file));
    FileCalls.Close(HandleOf(file));
  }

  void NoteDirectoryUnsynced(Game& game) {
    unsynced_ = {game.Directory, game.OpenedDirectory};
    game.OpenedDirectory = false;
  }

  // A file system that cannot flush a directory (a network share, FAT)
  // keeps its renames as it keeps them: that is no failure of the run.
  FileFailure SyncNotedDirectory() {
    DWORD failed = FileCalls.Flush(unsynced_.Handle);
    if (unsynced_.ToClose) FileCalls.Close(unsynced_.Handle);
    unsynced_ = {};
    bool unsupported = failed == ERROR_INVALID_FUNCTION || failed == ERROR_NOT_SUPPORTED;
    return unsupported ? FileFailure::None : CauseOfError(failed);
  }

  void List(EntryVisitor visit, void* context) { ForEachEntry(gameDirectory_, visit, context); }

  bool Paused(int milliseconds) {
    if (BreakSignalPending()) return false;
    SleepMilliseconds(milliseconds);
    return true;
  }

 private:
  // Opens what the game's name names now, to look at it: whether there is one.
  static OrFailure<bool> OpenName(Game& game, HANDLE& now) {
    DWORD failed =
        FileCalls.OpenAt(game.Directory, game.Leaf, FILE_READ_ATTRIBUTES, ShareAll, FILE_OPEN, 0, &now);
    if (failed == 0) return {FileFailure::None, true};
    return {failed == ERROR_FILE_NOT_FOUND ? FileFailure::None : CauseOfError(failed), false};
  }

  // A directory that holds renames not yet flushed.
  struct UnsyncedDirectory {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    bool ToClose = false;  // the lookup opened it, and it is the sync's to close
  };

  HANDLE gameDirectory_ = INVALID_HANDLE_VALUE;
  UnsyncedDirectory unsynced_;
};

SaveProtocol<WindowsPrimitives> windowsFiles;
HostBinding<HostFiles> binding(windowsFiles);

}  // namespace

HostFiles& Files() { return binding.Bound(); }

HostFiles* BindFiles(HostFiles* files) { return binding.Bind(files); }

FileFailure CauseOfError(DWORD osError) {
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
