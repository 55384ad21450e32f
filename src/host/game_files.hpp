#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "host/files.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

// Where a file lies: its volume and its number there.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The game files over the primitives of one host. Every decision is made
// here; a host's primitives only call its system, and answer why a call
// failed. They hold the game directory, the game in hand (what its lookup
// left open) and the directory whose renames wait for their sync:
//
//   State                      a file's state at one moment
//   OpenGameDirectory(id)      closes the one open; opens the current directory
//   LookUp(name, found)        takes the name in hand; Locked while it is held
//   HasGame()                  whether the lookup found a file
//   Forget()                   lets the game in hand go
//   TryLock()                  the game's lock, once; Locked while it is held
//   ReadState(state)           the game's state now
//   Same(a, b)                 the very file, not written between the two
//   ReadAt(buffer, n, at, got) reads the game
//   StateOfName(present, s)    what the game's name names now; its state if asked
//   CheckReplaceable(loaded)   why the game may not be replaced, if so
//   OwnsDirectory()            the game's directory is one the lookup opened
//   ReopenDirectory(id)        opens that directory anew, fit for its sync
//   PrepareDirectory()         once for each directory saved into
//   CreateReplacement(replacing, file)
//   CopyOwnershipAndAccess(file, loaded)
//   Write(file, bytes, n, written), Flush(file), RenameOverGame(file)
//   Close(file)                closes a replacement put in place
//   Remove(file)               removes a replacement and closes it
//   NoteDirectoryUnsynced()    keeps the game's directory for its sync
//   SyncNotedDirectory()       syncs and lets go the one kept
//   List(visit, context)       the names in the game directory
template <typename Primitives>
class GameFiles final : public HostFiles {
  using State = typename Primitives::State;

 public:
  FileError OpenGameDirectory() override {
    Release();
    FileError error = SyncDirectories();
    prepared_ = {};
    FileIdentity identity;
    if (FileFailure failure = host_.OpenGameDirectory(identity); failure != FileFailure::None)
      return Refused(failure);
    gameDirectoryIdentity_ = identity;
    return error;
  }

  FileError OpenForReading(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, true); error != 0) return error;
      if (host_.HasGame()) {
        if (FileError error = Snapshot(); error != 0) return error;
      }
    }
    if (!host_.HasGame()) return Refused(FileFailure::NoSuchFile);
    position_ = 0;
    file.Kind = HostFileKind::Reading;
    return 0;
  }

  FileError CreateForWriting(const char* name, HostFile& file) override {
    file = HostFile{};
    if (!Holds(name)) {
      if (FileError error = Take(name, false); error != 0) return error;
      game_.Loaded = game_.Found;
    }
    bool exists = host_.HasGame();
    if (exists) {
      if (FileFailure failure = host_.CheckReplaceable(game_.Loaded); failure != FileFailure::None)
        return Refused(failure);
    }
    if (FileError error = PrepareDirectory(); error != 0) return error;
    if (FileFailure failure = host_.CreateReplacement(exists, file); failure != FileFailure::None)
      return Refused(failure);
    file.Kind = HostFileKind::Replacement;
    written_ = 0;
    if (!exists) return 0;
    FileFailure failure = host_.CopyOwnershipAndAccess(file, game_.Loaded);
    if (failure != FileFailure::None) Abandon(file);
    return Refused(failure);
  }

  FileError JudgeReplacement(const char* name) override {
    FileFailure failure = FileFailure::None;
    if (Holds(name) && host_.HasGame()) failure = host_.CheckReplaceable(game_.Loaded);
    Release();
    return Refused(failure);
  }

  FileError Read(HostFile&, std::uint8_t* buffer, int capacity, int& count) override {
    count = 0;
    if (position_ < game_.SnapshotLength) {
      count = capacity < game_.SnapshotLength - position_ ? capacity : game_.SnapshotLength - position_;
      std::memcpy(buffer, snapshot_ + position_, static_cast<size_t>(count));
    } else if (!game_.Whole) {
      // A file too large for one reading is read on from the disk.
      int got = 0;
      if (FileFailure failure = host_.ReadAt(buffer, capacity, position_, got); failure != FileFailure::None)
        return Refused(failure);
      count = got;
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

  FileFailure LastFailure() const override { return lastFailure_; }

  void ListGameDirectory(EntryVisitor visit, void* context) override { host_.List(visit, context); }

  void Abandon(HostFile& file) override {
    if (file.Kind == HostFileKind::Replacement) host_.Remove(file);
    file = HostFile{};
  }

  FileError SyncDirectories() override {
    if (!unsynced_) return 0;
    FileFailure failure = host_.SyncNotedDirectory();
    unsynced_.reset();
    return Refused(failure);
  }

 private:
  // A game file is a few kilobytes: one read takes it whole.
  static constexpr int SnapshotCapacity = 65536;
  static constexpr int WriteBufferCapacity = 65536;
  // Someone else's hold on a game: how long to wait for it, and how often to look.
  static constexpr int LockWaitMilliseconds = 2000;
  static constexpr int LockPollMilliseconds = 20;
  // A game that keeps changing while it is read is in use.
  static constexpr int MostReadings = 5;
  static constexpr int ReadingPauseMilliseconds = 10;

  // The game in hand: from its first opening to its replacement.
  struct GameInHand {
    char Name[HostNameCapacity + 1] = {};  // as asked for; empty when none is in hand
    State Found = {};                      // as its lookup found it, or as last seen while its lock was waited for
    State Loaded = {};                     // as it was read
    int SnapshotLength = 0;
    bool Whole = false;  // the snapshot holds the whole file
  };

  // Every error the binding answers goes through here, so that its cause is
  // known when the run ends with it.
  FileError Refused(FileFailure failure) {
    if (failure != FileFailure::None) lastFailure_ = failure;
    return NumberOf(failure);
  }

  bool Holds(const char* name) const { return game_.Name[0] != '\0' && std::strcmp(game_.Name, name) == 0; }

  void Release() {
    host_.Forget();
    game_ = GameInHand{};
  }

  // Looks the name up afresh and takes what it leads to in hand, locked. To
  // a reader, a name that leads nowhere names no file.
  FileError Take(const char* name, bool reading) {
    Release();
    if (std::strlen(name) > HostNameCapacity) return Refused(FileFailure::NameTooLong);
    FileFailure failure =
        WaitedOut([&] { return host_.LookUp(name, game_.Found); }, [] { return FileFailure::None; });
    if (failure != FileFailure::None) {
      bool leadsNowhere = failure == FileFailure::NoSuchFile || failure == FileFailure::NotADirectory;
      return Refused(reading && leadsNowhere ? FileFailure::NoSuchFile : failure);
    }
    std::strcpy(game_.Name, name);
    if (!host_.HasGame()) return 0;
    // The holder of the lock may write the game before it lets go.
    failure = WaitedOut([&] { return host_.TryLock(); }, [&] { return host_.ReadState(game_.Found); });
    if (failure != FileFailure::None) Release();
    return Refused(failure);
  }

  // Someone else's hold is waited for: after each pause, `afterPause` and
  // then `attempt` again, until the attempt meets no hold, the wait is over
  // or a break ends it.
  template <typename Attempt, typename AfterPause>
  static FileFailure WaitedOut(Attempt attempt, AfterPause afterPause) {
    for (int waited = 0;; waited += LockPollMilliseconds) {
      FileFailure failure = attempt();
      if (failure != FileFailure::Locked || waited >= LockWaitMilliseconds || BreakSignalPending()) return failure;
      SleepMilliseconds(LockPollMilliseconds);
      if (FileFailure seen = afterPause(); seen != FileFailure::None) return seen;
    }
  }

  // The file as it stood at one moment, taken in one reading.
  FileError Snapshot() {
    State before = game_.Found;
    for (int reading = 1;; ++reading) {
      int length = 0;
      if (FileFailure failure = host_.ReadAt(snapshot_, SnapshotCapacity, 0, length); failure != FileFailure::None)
        return Refused(failure);
      State after;
      if (FileFailure failure = host_.ReadState(after); failure != FileFailure::None) return Refused(failure);
      if (Primitives::Same(after, before)) {
        game_.Loaded = after;
        game_.SnapshotLength = length;
        game_.Whole = length < SnapshotCapacity;
        return 0;
      }
      if (reading == MostReadings || BreakSignalPending()) return Refused(FileFailure::KeptChanging);
      SleepMilliseconds(ReadingPauseMilliseconds);
      before = after;
    }
  }

  // The directory the replacement goes into, fit for its sync, and made
  // ready once.
  FileError PrepareDirectory() {
    FileIdentity identity = gameDirectoryIdentity_;
    if (host_.OwnsDirectory()) {
      if (FileFailure failure = host_.ReopenDirectory(identity); failure != FileFailure::None)
        return Refused(failure);
    }
    if (prepared_ == identity) return 0;
    host_.PrepareDirectory();
    prepared_ = identity;
    return 0;
  }

  FileError WriteOut(HostFile& file) {
    int length = 0;
    FileFailure failure = host_.Write(file, writeBuffer_, written_, length);
    if (failure == FileFailure::None && length != written_) failure = FileFailure::ShortWrite;
    written_ = 0;
    if (failure != FileFailure::None) return Failed(file, failure);
    return 0;
  }

  // Nothing is renamed unless the new contents are known to be on the disk
  // and the game is still the file that was loaded.
  FileError Commit(HostFile& file) {
    if (FileError error = WriteOut(file); error != 0) return error;
    if (FileFailure failure = host_.Flush(file); failure != FileFailure::None) return Failed(file, failure);
    if (FileError error = CheckStillLoaded(); error != 0) {
      Abandon(file);
      Release();
      return error;
    }
    if (FileFailure failure = host_.RenameOverGame(file); failure != FileFailure::None)
      return Failed(file, failure);
    // Kept open up to here, so that a run clearing dead replacements never
    // takes this one; its contents are on the disk, so its close cannot fail them.
    host_.Close(file);
    file = HostFile{};
    FileError error = NoteUnsynced();
    Release();
    return error;
  }

  FileError CheckStillLoaded() {
    bool hadGame = host_.HasGame();
    bool present = false;
    State now;
    if (FileFailure failure = host_.StateOfName(present, hadGame ? &now : nullptr); failure != FileFailure::None)
      return Refused(failure);
    if (!hadGame) return present ? FileChanged : 0;
    return present && Primitives::Same(now, game_.Loaded) ? 0 : FileChanged;
  }

  // The directory sync waits for the end of the run, or for a rename in
  // another directory: each game is whole on the disk before its rename, so
  // a power cut before the sync leaves it old, never partial.
  FileError NoteUnsynced() {
    if (unsynced_ == prepared_) return 0;
    FileError error = SyncDirectories();
    host_.NoteDirectoryUnsynced();
    unsynced_ = prepared_;
    return error;
  }

  FileError Failed(HostFile& file, FileFailure failure) {
    FileError error = Refused(failure);
    Abandon(file);
    return error;
  }

  Primitives host_;
  FileFailure lastFailure_ = FileFailure::None;
  FileIdentity gameDirectoryIdentity_;
  GameInHand game_;
  int position_ = 0;
  FileIdentity prepared_;
  std::optional<FileIdentity> unsynced_;  // the directory that holds renames not yet synced
  int written_ = 0;
  std::uint8_t snapshot_[SnapshotCapacity];
  std::uint8_t writeBuffer_[WriteBufferCapacity];
};
