#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "host/files.hpp"

// Where a file lies: its volume and its number there.
struct FileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A game's new file beside it: its own handle, and its name there.
struct HostFile {
  HostHandle Handle = NoHandle;
  char Name[HostNameCapacity + 1] = {};
};

// What the protocol judges a file by, as each host reads it from a state.
struct FileFacts {
  // Read-only as the host has it, as the sysop's report calls it: no write
  // bit, or the attribute; None where the file may be written.
  FileFailure ReadOnly = FileFailure::None;
  std::uint64_t Links = 1;
  FileIdentity Identity;
  std::uint64_t Size = 0;
  // The host's marks of the file's last changes: while they stay, it was not written.
  std::uint64_t Written = 0;
  std::uint64_t Changed = 0;
};

// What a lookup took in hand: the file its name leads to and its handle,
// none where it names nothing, and whether a link led it into another
// directory, which it opened.
template <typename State>
struct NameTaken {
  std::optional<State> Game;
  HostHandle Handle = NoHandle;
  bool OwnDirectory = false;
};

// A directory as it was opened, and whether only a file's owner may remove
// a file from it.
struct DirectoryFacts {
  FileIdentity Identity;
  bool Sticky = false;
};

// A primitive's answer: what it found, or why a call failed (and nothing found).
template <typename T>
struct OrFailure {
  FileFailure Failure = FileFailure::None;
  T Value = {};
};

// Where a game lies, and whether the run may make a file there.
struct GameLocation {
  FileIdentity Directory;
  bool MayMakeFiles = false;
};

// What is made ready in a directory before a new file is made there.
enum class Sweep : std::uint8_t { Nothing, DeadReplacements };
// What a new file is for: a game that is not there yet, or one it replaces.
enum class NewFile : std::uint8_t { ForANewGame, InPlaceOfAGame };
// What becomes of a new file at its close: kept (put in place, or maybe the
// only game left), or removed.
enum class Closing : std::uint8_t { Kept, Removed };

// A host's calls of the system for the save. Each makes a call or a few and
// answers what it found, or why a call failed; every rule is the protocol's.
// They hold the run's handles: the game directory's and the directory whose
// renames wait for their sync. A game's own (what its lookup left open) are
// in its record, `Game`, which its holder keeps.
template <typename P>
concept SavePrimitives = requires(P host, typename P::Game game, const typename P::State constState, HostFile file,
                                  std::uint8_t* buffer, int count, EntryVisitor visit, void* context) {
  // A file's state at one moment, and a game's own handles: plain values.
  requires std::default_initializable<typename P::State> && std::default_initializable<typename P::Game>;
  // Closes the one open; opens the current directory.
  { host.OpenGameDirectory() } -> std::same_as<OrFailure<DirectoryFacts>>;
  // Takes the name in hand into `game`, handled with the ids; Locked while it is held.
  { host.LookUp(game, "", HeldIds{}) } -> std::same_as<OrFailure<NameTaken<typename P::State>>>;
  // Lets the game go: closes what its lookup left open.
  { host.Forget(game) } -> std::same_as<void>;
  // The game's lock, once; Locked while someone else holds it.
  { host.TryLock(game) } -> std::same_as<FileFailure>;
  // A file's state now, through its own handle: the game's or a
  // replacement's; what the protocol judges in a state.
  { host.StateOf(HostHandle{}) } -> std::same_as<OrFailure<typename P::State>>;
  { P::FactsOf(constState) } -> std::same_as<FileFacts>;
  // Reads the game from its start: the number of bytes read.
  { host.ReadAt(game, buffer, count) } -> std::same_as<OrFailure<int>>;
  // What the game's name names now, none if nothing.
  { host.StateOfName(game) } -> std::same_as<OrFailure<std::optional<typename P::State>>>;
  // Closes the game's own handles, its lock with them; its directory and name stay.
  { host.CloseGame(game) } -> std::same_as<void>;
  // Whether the process may write the game.
  { host.MayWrite(game) } -> std::same_as<FileFailure>;
  // Where the game lies, and whether the run, with the ids it handles the
  // game with (never more than its placer's), may make a file there.
  { host.WhereTheGameLies(game, constState) } -> std::same_as<OrFailure<GameLocation>>;
  // Opens the directory the lookup opened anew, fit for its sync.
  { host.ReopenDirectory(game) } -> std::same_as<OrFailure<DirectoryFacts>>;
  // Removes what the sweep takes (the replacements no live run holds); readies the directory.
  { host.PrepareDirectory(game, Sweep{}, constState) } -> std::same_as<void>;
  { host.CreateReplacement(game, NewFile{}) } -> std::same_as<OrFailure<HostFile>>;
  { host.CopyOwnershipAndAccess(game, file, constState) } -> std::same_as<FileFailure>;
  // The number of bytes written.
  { host.Write(file, buffer, count) } -> std::same_as<OrFailure<int>>;
  { host.Flush(file) } -> std::same_as<FileFailure>;
  { host.RenameOverGame(game, file) } -> std::same_as<FileFailure>;
  { host.Close(game, file, Closing{}) } -> std::same_as<void>;
  // Keeps the game's directory for its sync; syncs and lets go the one kept.
  { host.NoteDirectoryUnsynced(game) } -> std::same_as<void>;
  { host.SyncNotedDirectory() } -> std::same_as<FileFailure>;
  // The names in the game directory.
  { host.List(visit, context) } -> std::same_as<void>;
  // Waits, unless a break asks the run to end, which ends any wait at once:
  // whether it waited. A test's primitives take no time.
  { host.Paused(count) } -> std::same_as<bool>;
};

// The save protocol: the game files over the primitives of one host, every
// decision the same on every host. It keeps only what is the run's: the
// game directory, the directory made ready and the one whose renames wait
// for their sync. Each game's record is in its holder's HeldGame.
template <SavePrimitives Primitives>
class SaveProtocol final : public HostFiles {
  using State = typename Primitives::State;

 public:
  SaveProtocol() = default;
  // A test's primitives come ready-made.
  explicit SaveProtocol(Primitives host) : host_(std::move(host)) {}

  FileFailure OpenGameDirectory() override {
    // A game's record may lead through the directory's handle.
    if (gamesHeld_ > 0) return FileFailure::Busy;
    FileFailure failure = SyncDirectories();
    prepared_ = {};
    OrFailure<DirectoryFacts> directory = host_.OpenGameDirectory();
    if (directory.Failure != FileFailure::None) return directory.Failure;
    gameDirectory_ = directory.Value;
    return failure;
  }

  FileFailure TakeGame(const char* name, const HeldIds& ids, GameUse use, HeldGame& game) override {
    game.LetGo();
    if (std::strlen(name) > HostNameCapacity) return FileFailure::NameTooLong;
    game.Taken(*this, name);
    Record& record = *new (game.Record()) Record{};
    ++gamesHeld_;
    if (FileFailure failure = LookUpLocked(record, name, ids, use); failure != FileFailure::None) {
      game.LetGo();
      return failure;
    }
    if (!record.Present) return FileFailure::None;
    if (use == GameUse::Saving) {
      record.Loaded = record.Found;
      game.Read(0);
      return FileFailure::None;
    }
    // A load that failed keeps the game in hand, as it found it.
    if (FileFailure failed = Snapshot(game, record); failed != FileFailure::None) return failed;
    if (use == GameUse::Checking) game.Judged(WhyNotReplaceable(record));
    return FileFailure::None;
  }

  SavedGame ReplaceGame(HeldGame& game, const std::uint8_t* bytes, int length) override {
    if (!game.HeldBy(*this)) return {SaveOutcome::Refused, FileFailure::OtherFailure};
    Record& record = RecordOf(game);
    HostFile file;
    if (FileFailure failure = MakeReplacement(record, file); failure != FileFailure::None)
      return {SaveOutcome::Refused, failure};
    return Commit(game, file, bytes, length);
  }

  void LetGo(HeldGame& game) override {
    if (!game.HeldBy(*this)) return;
    Record& record = RecordOf(game);
    host_.Forget(record.Host);
    record.~Record();
    --gamesHeld_;
    game.Released();
  }

  void ListGameDirectory(EntryVisitor visit, void* context) override { host_.List(visit, context); }

  FileFailure SyncDirectories() override {
    if (!unsynced_) return FileFailure::None;
    FileFailure failure = host_.SyncNotedDirectory();
    unsynced_.reset();
    return failure;
  }

  // Someone else's hold on a game: how long to wait for it, and how often to look.
  static constexpr int LockWaitMilliseconds = 2000;
  static constexpr int LockPollMilliseconds = 20;
  // A game that keeps changing while it is read is in use.
  static constexpr int MostReadings = 5;
  static constexpr int ReadingPauseMilliseconds = 10;

 private:
  // A game's record, from its first opening to its replacement.
  struct Record {
    typename Primitives::Game Host;  // what its lookup left open
    State Found = {};                // as its lookup found it, or as last seen while its lock was waited for
    State Loaded = {};               // as it was read
    HostHandle Handle = NoHandle;    // its own, while it is in hand
    bool Present = false;            // its name named a file
    bool OwnDirectory = false;       // a link led its lookup into another directory
  };
  static_assert(sizeof(Record) <= HeldGame::RecordCapacity && alignof(Record) <= alignof(std::max_align_t),
                "a held game has no room for this host's record");

  static Record& RecordOf(HeldGame& game) { return *std::launder(static_cast<Record*>(game.Record())); }

  // Keeps what was found; answers why nothing was.
  template <typename T>
  static FileFailure Keep(T& kept, const OrFailure<T>& found) {
    if (found.Failure == FileFailure::None) kept = found.Value;
    return found.Failure;
  }

  // Keeps what a lookup took in hand.
  static FileFailure Keep(Record& record, const OrFailure<NameTaken<State>>& taken) {
    if (taken.Failure != FileFailure::None) return taken.Failure;
    record.Present = taken.Value.Game.has_value();
    record.Handle = taken.Value.Handle;
    record.Found = taken.Value.Game.value_or(State{});
    record.OwnDirectory = taken.Value.OwnDirectory;
    return FileFailure::None;
  }

  // The very file, not written since.
  static bool Same(const State& now, const State& then) {
    FileFacts a = Primitives::FactsOf(now), b = Primitives::FactsOf(then);
    return a.Identity == b.Identity && a.Size == b.Size && a.Written == b.Written && a.Changed == b.Changed;
  }

  // Whether two states are of one file, changed or not.
  static bool SameFile(const State& a, const State& b) {
    return Primitives::FactsOf(a).Identity == Primitives::FactsOf(b).Identity;
  }

  // The game's new file, made beside it with its owner and access, once the
  // game is judged fit to be replaced.
  FileFailure MakeReplacement(Record& record, HostFile& file) {
    bool exists = record.Present;
    if (exists) {
      if (FileFailure failure = WhyNotReplaceable(record); failure != FileFailure::None) return failure;
    }
    if (FileFailure failure = PrepareDirectory(record); failure != FileFailure::None) return failure;
    OrFailure<HostFile> made =
        host_.CreateReplacement(record.Host, exists ? NewFile::InPlaceOfAGame : NewFile::ForANewGame);
    if (made.Failure != FileFailure::None) return made.Failure;
    file = made.Value;
    if (!exists) return FileFailure::None;
    FileFailure failure = host_.CopyOwnershipAndAccess(record.Host, file, record.Loaded);
    if (failure != FileFailure::None) Remove(record, file);
    return failure;
  }

  // Looks the name up afresh and takes what it leads to in hand, locked. To
  // a reader, a name that leads nowhere names no file.
  FileFailure LookUpLocked(Record& record, const char* name, const HeldIds& ids, GameUse use) {
    FileFailure failure = WaitedOut([&] { return Keep(record, host_.LookUp(record.Host, name, ids)); },
                                    [] { return FileFailure::None; });
    if (failure != FileFailure::None) {
      bool leadsNowhere = failure == FileFailure::NoSuchFile || failure == FileFailure::NotADirectory;
      return use != GameUse::Saving && leadsNowhere ? FileFailure::NoSuchFile : failure;
    }
    if (!record.Present) return use == GameUse::Saving ? FileFailure::None : FileFailure::NoSuchFile;
    // The holder of the lock may write the game before it lets go.
    auto seenAgain = [&] { return Keep(record.Found, host_.StateOf(record.Handle)); };
    return WaitedOut([&] { return host_.TryLock(record.Host); }, seenAgain);
  }

  // Someone else's hold is waited for: after each pause, `afterPause` and
  // then `attempt` again, until the attempt meets no hold, the wait is over
  // or a break ends it.
  template <typename Attempt, typename AfterPause>
  FileFailure WaitedOut(Attempt attempt, AfterPause afterPause) {
    for (int waited = 0;; waited += LockPollMilliseconds) {
      FileFailure failure = attempt();
      if (failure != FileFailure::Locked || waited >= LockWaitMilliseconds || !host_.Paused(LockPollMilliseconds))
        return failure;
      if (FileFailure seen = afterPause(); seen != FileFailure::None) return seen;
    }
  }

  // The file as it stood at one moment, taken in one reading. A file larger
  // than any game is refused by its size before a byte of it is read.
  FileFailure Snapshot(HeldGame& game, Record& record) {
    State before = record.Found;
    for (int reading = 1;; ++reading) {
      if (Primitives::FactsOf(before).Size > MostGameFileBytes) return FileFailure::LargerThanAnyGame;
      OrFailure<int> read = host_.ReadAt(record.Host, game.Buffer(), HeldGame::BytesCapacity);
      if (read.Failure != FileFailure::None) return read.Failure;
      if (read.Value > MostGameFileBytes) return FileFailure::LargerThanAnyGame;
      OrFailure<State> now = host_.StateOf(record.Handle);
      if (now.Failure != FileFailure::None) return now.Failure;
      const State& after = now.Value;
      if (Same(after, before)) {
        record.Loaded = after;
        game.Read(read.Value);
        return FileFailure::None;
      }
      if (reading == MostReadings || !host_.Paused(ReadingPauseMilliseconds)) return FileFailure::KeptChanging;
      before = after;
    }
  }

  // A rename would silently part a game of several links from its other
  // names. A game a link led into another directory is saved only where the
  // account handled as its placer could have made the new file: a link of
  // the owner's own is trusted, and must not lend it the run's rights.
  FileFailure WhyNotReplaceable(Record& record) {
    FileFacts facts = Primitives::FactsOf(record.Loaded);
    if (facts.ReadOnly != FileFailure::None) return facts.ReadOnly;
    if (facts.Links > 1) return FileFailure::MoreThanOneLink;
    if (record.OwnDirectory) {
      OrFailure<GameLocation> lies = host_.WhereTheGameLies(record.Host, record.Loaded);
      if (lies.Failure != FileFailure::None) return lies.Failure;
      if (!lies.Value.MayMakeFiles && lies.Value.Directory != gameDirectory_.Identity)
        return FileFailure::OwnerMayNotWriteThere;
    }
    return host_.MayWrite(record.Host);
  }

  // The directory the replacement goes into, fit for its sync, and made
  // ready once. Only the game directory is cleared of what killed runs left,
  // and not when it is sticky: there, others' files of the name form may be
  // alive. Another directory a link led to is never cleared.
  FileFailure PrepareDirectory(Record& record) {
    DirectoryFacts directory = gameDirectory_;
    if (record.OwnDirectory) {
      OrFailure<DirectoryFacts> reopened = host_.ReopenDirectory(record.Host);
      if (reopened.Failure != FileFailure::None) return reopened.Failure;
      directory = reopened.Value;
    }
    FileIdentity identity = directory.Identity;
    if (prepared_ == identity) return FileFailure::None;
    bool sweeps = identity == gameDirectory_.Identity && !directory.Sticky;
    host_.PrepareDirectory(record.Host, sweeps ? Sweep::DeadReplacements : Sweep::Nothing, record.Loaded);
    prepared_ = identity;
    return FileFailure::None;
  }

  // Nothing is renamed unless the new contents are known to be on the disk
  // and the game is still the file that was loaded.
  SavedGame Commit(HeldGame& game, HostFile& file, const std::uint8_t* bytes, int length) {
    Record& record = RecordOf(game);
    OrFailure<int> written = host_.Write(file, bytes, length);
    FileFailure failure = written.Failure;
    if (failure == FileFailure::None && written.Value != length) failure = FileFailure::ShortWrite;
    if (failure == FileFailure::None) failure = host_.Flush(file);
    if (failure != FileFailure::None) return Failed(record, file, failure);
    if (SavedGame still = StillAsLoaded(record); still.Outcome != SaveOutcome::Saved) return Dropped(game, file, still);
    FileFailure refused = host_.RenameOverGame(record.Host, file);
    return refused == FileFailure::None ? Placed(game, file) : AfterRefusal(game, file, refused);
  }

  // Saved: nothing stops the rename. The name leads to the very game
  // loaded, unchanged, or to nothing where nothing was.
  SavedGame StillAsLoaded(Record& record) {
    OrFailure<std::optional<State>> now = host_.StateOfName(record.Host);
    if (now.Failure != FileFailure::None) return {SaveOutcome::Failed, now.Failure};
    if (!record.Present) return now.Value ? ChangedMeanwhile() : SavedGame{};
    return now.Value && Same(*now.Value, record.Loaded) ? SavedGame{} : ChangedMeanwhile();
  }

  static SavedGame ChangedMeanwhile() { return {SaveOutcome::ChangedMeanwhile}; }

  // Kept open up to its rename, so that a run clearing dead replacements
  // never takes it; its contents are on the disk, so its close cannot fail
  // them. A sync of another directory before it may.
  SavedGame Placed(HeldGame& game, HostFile& file) {
    Record& record = RecordOf(game);
    host_.Close(record.Host, file, Closing::Kept);
    file = HostFile{};
    FileFailure failure = NoteUnsynced(record);
    LetGo(game);
    return failure == FileFailure::None ? SavedGame{} : SavedGame{SaveOutcome::Failed, failure};
  }

  // The replacement dropped and the game let go: one that someone else
  // changed is whole, and is taken again.
  SavedGame Dropped(HeldGame& game, HostFile& file, SavedGame answer) {
    Remove(RecordOf(game), file);
    LetGo(game);
    return answer;
  }

  // The replacement may be the only game left: it stays under its hidden
  // name, which a later run's sweep leaves alone while the game's is free.
  SavedGame Kept(HeldGame& game, HostFile& file, FileFailure failure) {
    host_.Close(RecordOf(game).Host, file, Closing::Kept);
    file = HostFile{};
    LetGo(game);
    return {SaveOutcome::Failed, failure};
  }

  enum class NameLeads { Nowhere, ToTheLoadedGame, ToTheReplacement, Elsewhere, Unseen };

  // Where the game's name leads now, looked up afresh.
  NameLeads WhereTheNameLeads(Record& record, const HostFile& file) {
    OrFailure<std::optional<State>> now = host_.StateOfName(record.Host);
    if (now.Failure != FileFailure::None) return NameLeads::Unseen;
    if (!now.Value) return NameLeads::Nowhere;
    if (record.Present && Same(*now.Value, record.Loaded)) return NameLeads::ToTheLoadedGame;
    OrFailure<State> written = host_.StateOf(file.Handle);
    if (written.Failure != FileFailure::None) return NameLeads::Unseen;
    return SameFile(*now.Value, written.Value) ? NameLeads::ToTheReplacement : NameLeads::Elsewhere;
  }

  // A refusal a share gives while the file to be replaced is open.
  static bool RefusedWhileOpen(FileFailure refused) {
    return refused == FileFailure::NoPermission || refused == FileFailure::Busy;
  }

  // A refused rename may have changed the name all the same: a share's
  // client may remove the game first, and the server keep it only until its
  // last handle closes (cifs: its delete on close), or the rename may be
  // done and only its answer lost. So the replacement is removed only where
  // the name is seen to lead to the very game loaded, unchanged.
  SavedGame AfterRefusal(HeldGame& game, HostFile& file, FileFailure refused) {
    Record& record = RecordOf(game);
    switch (WhereTheNameLeads(record, file)) {
      case NameLeads::ToTheReplacement: return Placed(game, file);
      case NameLeads::Elsewhere: return Dropped(game, file, ChangedMeanwhile());
      case NameLeads::Unseen: return Kept(game, file, refused);
      case NameLeads::Nowhere:
        if (!record.Present) return Failed(record, file, refused);
        return RenameWithTheGameClosed(game, file);
      case NameLeads::ToTheLoadedGame:
        if (!RefusedWhileOpen(refused)) return Failed(record, file, refused);
        return RenameWithTheGameClosed(game, file);
    }
    return Kept(game, file, refused);
  }

  // A share that cannot replace a file while any handle of it is open (an
  // SMB server) is asked again with the game closed. Its lock goes with its
  // handle; the replacement, locked since it was made, stands in for it, and
  // the game is seen unchanged once more right before the rename. A writer
  // that opens the old game in between holds it open, and the share refuses
  // again: only one that opens, writes and closes it between that last look
  // and the rename could lose its update. Afterwards the name must lead to
  // the very replacement written.
  SavedGame RenameWithTheGameClosed(HeldGame& game, HostFile& file) {
    Record& record = RecordOf(game);
    host_.CloseGame(record.Host);
    NameLeads before = WhereTheNameLeads(record, file);
    if (before == NameLeads::Elsewhere) return Dropped(game, file, ChangedMeanwhile());
    if (before == NameLeads::Unseen) return Kept(game, file, FileFailure::ReplacementKept);
    host_.RenameOverGame(record.Host, file);  // answered by where the name then leads
    switch (WhereTheNameLeads(record, file)) {
      case NameLeads::ToTheReplacement: return Placed(game, file);
      case NameLeads::ToTheLoadedGame:
        return Dropped(game, file, {SaveOutcome::Failed, FileFailure::RenameRefused});
      case NameLeads::Elsewhere: return Dropped(game, file, ChangedMeanwhile());
      case NameLeads::Nowhere:
      case NameLeads::Unseen: break;
    }
    return Kept(game, file, FileFailure::ReplacementKept);
  }

  // The directory sync waits for the end of the run, or for a rename in
  // another directory: each game is whole on the disk before its rename, so
  // a power cut before the sync leaves it old, never partial.
  FileFailure NoteUnsynced(Record& record) {
    if (unsynced_ == prepared_) return FileFailure::None;
    FileFailure failure = SyncDirectories();
    host_.NoteDirectoryUnsynced(record.Host);
    unsynced_ = prepared_;
    return failure;
  }

  SavedGame Failed(Record& record, HostFile& file, FileFailure failure) {
    Remove(record, file);
    return {SaveOutcome::Failed, failure};
  }

  // Removes a new file and leaves its game as it was.
  void Remove(Record& record, HostFile& file) {
    host_.Close(record.Host, file, Closing::Removed);
    file = HostFile{};
  }

  Primitives host_;
  DirectoryFacts gameDirectory_;
  FileIdentity prepared_;
  std::optional<FileIdentity> unsynced_;  // the directory that holds renames not yet synced
  int gamesHeld_ = 0;
};
