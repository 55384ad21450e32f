#include "host/save_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/dead_replacements.hpp"
#include "support/file_runs.hpp"

namespace {

constexpr FileIdentity GameDirectory{1, 1};
constexpr FileIdentity OtherDirectory{1, 2};

// One game directory and what happens in it, as a script says: whoever holds
// the game, whoever rewrites it, which call fails. Every call is logged.
struct World {
  // The game on the disk: its file, its version (bumped by each write of
  // anyone's), its contents.
  bool GamePresent = true;
  int GameFile = 7;
  int Version = 1;
  std::string Contents = "old game";
  std::uint64_t ClaimedSize = 0;  // the size its state tells, where not that of the contents (a sparse file)
  FileFacts Facts;
  bool MayWrite = true;
  // Where the game's name led: the game directory itself, or one beside it;
  // through a link, the lookup opened the directory anew.
  FileIdentity GamesDirectory = GameDirectory;
  bool ThroughALink = false;
  bool RunMayMakeFiles = true;
  bool Sticky = false;

  int LookUpsLocked = 0;    // this many lookups meet someone else's hold
  int LocksLocked = 0;      // this many lock attempts meet one
  int RewritesAtLock = 0;   // the holder rewrites the game before letting go
  int ChangesWhileRead = 0; // this many readings are overtaken by a writer
  bool ChangesBeforeRename = false;
  bool AppearsBeforeRename = false;  // a game made by someone else while a new one was written
  // A share's renames: refused while the game is open (an SMB server); the
  // refusal preceded by the game's removal, kept by the server until its
  // last close (cifs's delete on close); refused whatever is open. And a
  // writer that takes the game as soon as it is closed; a name that cannot
  // be looked at once a rename over it was refused.
  struct {
    bool RefusesOverAnOpenGame = false;
    bool RemovesTheGameWhenRefusing = false;
    bool RefusesEveryRename = false;
    bool RewrittenOnceClosed = false;
    bool UnseenOnceRefused = false;
  } Share;
  std::map<std::string, FileFailure> Failing;  // a primitive and what it answers

  int BreakFromPause = 0;  // a break is pending from this pause on; 0: never

  std::vector<std::string> Calls;
  int Paused = 0;  // milliseconds
  int Pauses = 0;
  std::string Replacement;
  int ReplacementFile = 0;
  std::vector<bool> Sweeps;  // each preparation of a directory: whether it was cleared
  int Syncs = 0;

  FileFailure Call(const std::string& name) {
    Calls.push_back(name);
    auto failing = Failing.find(name);
    return failing == Failing.end() ? FileFailure::None : failing->second;
  }
  // What the game's name holds now.
  std::string Game() const { return GamePresent ? Contents : "(gone)"; }
  int Count(const std::string& name) const {
    int count = 0;
    for (const std::string& call : Calls) count += call == name;
    return count;
  }
};

struct FakeState {
  int File = 0;
  int Version = 0;
  FileFacts Facts;
  std::uint64_t Size = 0;
};

class FakePrimitives {
 public:
  using State = FakeState;
  struct Game {
    bool Open = false;
  };

  explicit FakePrimitives(World* world = nullptr) : world_(world) {}

  OrFailure<DirectoryFacts> OpenGameDirectory() {
    return {world_->Call("OpenGameDirectory"), {GameDirectory, world_->Sticky}};
  }
  OrFailure<NameTaken<State>> LookUp(Game& game, const char*, const HeldIds&) {
    if (FileFailure failure = world_->Call("LookUp"); failure != FileFailure::None) return {failure};
    if (world_->LookUpsLocked > 0 && world_->LookUpsLocked--) return {FileFailure::Locked};
    game.Open = world_->GamePresent;
    if (!game.Open) return {};
    bool ownDirectory = world_->ThroughALink || world_->GamesDirectory != GameDirectory;
    return {FileFailure::None, {Now(), GameHandle, ownDirectory}};
  }
  void Forget(Game& game) { game.Open = false; }
  void CloseGame(Game& game) {
    world_->Call("CloseGame");
    if (game.Open && world_->Share.RewrittenOnceClosed) Rewrite("game by a writer");
    game.Open = false;
  }
  FileFailure TryLock(Game&) {
    if (FileFailure failure = world_->Call("TryLock"); failure != FileFailure::None) return failure;
    if (world_->LocksLocked > 0 && world_->LocksLocked--) {
      if (world_->RewritesAtLock > 0 && world_->RewritesAtLock--) Rewrite("game by the holder");
      return FileFailure::Locked;
    }
    return FileFailure::None;
  }
  OrFailure<State> StateOf(HostHandle handle) {
    if (handle == GameHandle) return {world_->Call("ReadState"), Now()};
    return {world_->Call("StateOfReplacement"), {world_->ReplacementFile, 1, {}, world_->Replacement.size()}};
  }
  // The very file, not written since: the same file and version.
  static FileFacts FactsOf(const State& state) {
    FileFacts facts = state.Facts;
    facts.Identity = {0, static_cast<std::uint64_t>(state.File)};
    facts.Size = state.Size;
    facts.Written = static_cast<std::uint64_t>(state.Version);
    return facts;
  }
  OrFailure<int> ReadAt(Game&, std::uint8_t* buffer, int capacity) {
    if (FileFailure failure = world_->Call("ReadAt"); failure != FileFailure::None) return {failure};
    const std::string& contents = world_->Contents;
    int count = static_cast<int>(contents.size()) < capacity ? static_cast<int>(contents.size()) : capacity;
    std::memcpy(buffer, contents.data(), static_cast<size_t>(count));
    if (world_->ChangesWhileRead > 0 && world_->ChangesWhileRead--) Rewrite("game by a writer");
    return {FileFailure::None, count};
  }
  OrFailure<std::optional<State>> StateOfName(Game&) {
    WhatHappensBeforeTheRename();
    FileFailure failure = world_->Call("StateOfName");
    if (failure != FileFailure::None || !world_->GamePresent) return {failure};
    return {FileFailure::None, Now()};
  }
  FileFailure MayWrite(Game&) {
    FileFailure failure = world_->Call("MayWrite");
    return failure == FileFailure::None && !world_->MayWrite ? FileFailure::NoPermission : failure;
  }
  OrFailure<GameLocation> WhereTheGameLies(Game&, const State&) {
    return {world_->Call("WhereTheGameLies"), {world_->GamesDirectory, world_->RunMayMakeFiles}};
  }
  OrFailure<DirectoryFacts> ReopenDirectory(Game&) {
    return {world_->Call("ReopenDirectory"), {world_->GamesDirectory, world_->Sticky}};
  }
  void PrepareDirectory(Game&, Sweep sweep, const State&) {
    world_->Call("PrepareDirectory");
    world_->Sweeps.push_back(sweep == Sweep::DeadReplacements);
  }
  OrFailure<HostFile> CreateReplacement(Game&, NewFile) {
    world_->Replacement.clear();
    world_->ReplacementFile = world_->GameFile + 100;
    OrFailure<HostFile> made{world_->Call("CreateReplacement")};
    made.Value.Handle = 1;
    return made;
  }
  FileFailure CopyOwnershipAndAccess(Game&, const HostFile&, const State&) { return world_->Call("CopyOwnershipAndAccess"); }
  OrFailure<int> Write(const HostFile&, const std::uint8_t* bytes, int count) {
    if (FileFailure failure = world_->Call("Write"); failure != FileFailure::None) return {failure};
    world_->Replacement.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return {FileFailure::None, world_->Failing.count("short Write") != 0 ? count - 1 : count};
  }
  FileFailure Flush(const HostFile&) { return world_->Call("Flush"); }
  FileFailure RenameOverGame(Game& game, const HostFile&) {
    if (FileFailure failure = world_->Call("RenameOverGame"); failure != FileFailure::None) return failure;
    bool overAnOpenGame = world_->GamePresent && game.Open;
    if (world_->Share.RefusesEveryRename || (world_->Share.RefusesOverAnOpenGame && overAnOpenGame)) {
      if (world_->Share.RemovesTheGameWhenRefusing) world_->GamePresent = false;
      if (world_->Share.UnseenOnceRefused) world_->Failing["StateOfName"] = FileFailure::InputOutputError;
      return FileFailure::NoPermission;
    }
    world_->GamePresent = true;
    world_->Contents = world_->Replacement;
    world_->GameFile = world_->ReplacementFile;
    return FileFailure::None;
  }
  void Close(Game&, const HostFile&, Closing closing) { world_->Call(closing == Closing::Kept ? "Close" : "Remove"); }
  void NoteDirectoryUnsynced(Game&) { world_->Call("NoteDirectoryUnsynced"); }
  FileFailure SyncNotedDirectory() {
    ++world_->Syncs;
    return world_->Call("SyncNotedDirectory");
  }
  void List(EntryVisitor, void*) {}
  bool Paused(int milliseconds) {
    if (world_->BreakFromPause > 0 && world_->Pauses >= world_->BreakFromPause) return false;
    world_->Paused += milliseconds;
    ++world_->Pauses;
    return true;
  }

 private:
  void WhatHappensBeforeTheRename() {
    if (world_->ChangesBeforeRename) Rewrite("game rewritten while saved");
    if (world_->AppearsBeforeRename) world_->GamePresent = true;
  }
  State Now() const {
    std::uint64_t size = world_->ClaimedSize != 0 ? world_->ClaimedSize : world_->Contents.size();
    return {world_->GameFile, world_->Version, world_->Facts, size};
  }
  void Rewrite(const char* contents) {
    world_->Contents = contents;
    ++world_->Version;
  }

  static constexpr HostHandle GameHandle = 7;  // a replacement's is 1

  World* world_;
};

static_assert(SavePrimitives<FakePrimitives>);

using Protocol = SaveProtocol<FakePrimitives>;
constexpr FileError InUse = 5;

class SaveProtocolTest : public testing::Test {
 protected:
  std::unique_ptr<Protocol> files = std::make_unique<Protocol>(FakePrimitives(&world));
  World world;
  HeldGame held;  // the game the last load took, which a save replaces

  // The cause the last load or save answered.
  FileFailure told = FileFailure::None;

  void SetUp() override { Reopen(); }

  // The game directory opened anew for a case, the last case's game let go.
  void Reopen() {
    held.LetGo();
    ASSERT_EQ(files->OpenGameDirectory(), FileFailure::None);
  }

  // What the program does with a game: reads it whole, then saves it.
  FileError Load(std::string& contents) {
    told = files->TakeGame("WAR01.DAT", {}, GameUse::Loading, held);
    if (told == FileFailure::None)
      contents.assign(reinterpret_cast<const char*>(held.Bytes()), static_cast<size_t>(held.Length()));
    return NumberOf(told);
  }
  FileError Save(const std::string& contents) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(contents.data());
    SavedGame saved = {SaveOutcome::Refused};
    saved.Cause = held.InHand() ? FileFailure::None : files->TakeGame("WAR01.DAT", {}, GameUse::Saving, held);
    if (saved.Cause == FileFailure::None) saved = files->ReplaceGame(held, bytes, static_cast<int>(contents.size()));
    told = saved.Cause;
    return AnswerOf(saved);
  }
  FileError LoadAndSave(const std::string& contents = "new game") {
    std::string loaded;
    if (FileError error = Load(loaded); error != 0) return error;
    return Save(contents);
  }
};

TEST_F(SaveProtocolTest, SomeoneElsesHoldIsWaitedForThenTheGameIsInUse) {
  struct Case {
    const char* Hold;
    int LookUpsLocked, LocksLocked;
    FileError Answer;
    int Paused;
  };
  constexpr int Poll = Protocol::LockPollMilliseconds;
  const Case cases[] = {
      {"a lookup locked three times, then free", 3, 0, 0, 3 * Poll},
      {"a lock held three times, then free", 0, 3, 0, 3 * Poll},
      {"a lookup locked for the whole wait", 1000, 0, InUse, Protocol::LockWaitMilliseconds},
      {"a lock held for the whole wait", 0, 1000, InUse, Protocol::LockWaitMilliseconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hold);
    world = World{};
    world.LookUpsLocked = c.LookUpsLocked;
    world.LocksLocked = c.LocksLocked;
    Reopen();
    EXPECT_EQ(LoadAndSave(), c.Answer);
    EXPECT_EQ(world.Paused, c.Paused);
    if (c.Answer == 0) {
      EXPECT_EQ(world.Contents, "new game");
    } else {
      EXPECT_EQ(told, FileFailure::Locked);
      EXPECT_EQ(world.Contents, "old game");
      EXPECT_EQ(world.Count("CreateReplacement"), 0);
    }
  }
}

// A stop asked for during any wait ends it at once, with the answer the wait
// was for: the run then ends as a break, not after the whole wait.
TEST_F(SaveProtocolTest, ABreakEndsEveryWaitAtOnce) {
  struct Case {
    const char* Wait;
    int LookUpsLocked, LocksLocked, ChangesWhileRead;
    FileFailure Told;
  };
  const Case cases[] = {
      {"a lookup locked all along", 1000, 0, 0, FileFailure::Locked},
      {"a lock held all along", 0, 1000, 0, FileFailure::Locked},
      {"a game rewritten at every reading", 0, 0, 1000, FileFailure::KeptChanging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Wait);
    world = World{};
    world.LookUpsLocked = c.LookUpsLocked;
    world.LocksLocked = c.LocksLocked;
    world.ChangesWhileRead = c.ChangesWhileRead;
    world.BreakFromPause = 2;
    Reopen();
    std::string loaded;
    EXPECT_EQ(Load(loaded), InUse);
    EXPECT_EQ(told, c.Told);
    EXPECT_EQ(world.Pauses, 2);
    EXPECT_EQ(world.Count("CreateReplacement"), 0);
  }
}

// The holder may write the game before it lets go: what it wrote is what
// is loaded, not taken for a change during the reading.
TEST_F(SaveProtocolTest, WhatTheHolderWroteBeforeLettingGoIsWhatIsLoaded) {
  world.LocksLocked = 2;
  world.RewritesAtLock = 2;
  std::string loaded;
  ASSERT_EQ(Load(loaded), 0);
  EXPECT_EQ(loaded, "game by the holder");
  EXPECT_EQ(world.Count("ReadAt"), 1);
  EXPECT_EQ(Save("new game"), 0);
}

// A held game's record may lead through the game directory's handle: the
// directory is not opened anew until every game taken in it is let go.
TEST_F(SaveProtocolTest, TheGameDirectoryIsNotOpenedAnewWhileAGameOfItIsHeld) {
  std::string loaded;
  ASSERT_EQ(Load(loaded), 0);
  EXPECT_EQ(files->OpenGameDirectory(), FileFailure::Busy);
  EXPECT_EQ(world.Count("OpenGameDirectory"), 1);
  held.LetGo();
  EXPECT_EQ(files->OpenGameDirectory(), FileFailure::None);
}

TEST_F(SaveProtocolTest, AGameThatChangesWhileReadIsReadAgainUntilItKeepsChanging) {
  struct Case {
    int Changes;
    FileError Answer;
  };
  const Case cases[] = {{0, 0}, {1, 0}, {Protocol::MostReadings - 1, 0}, {Protocol::MostReadings, InUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "changes " << c.Changes << " times while read");
    world = World{};
    world.ChangesWhileRead = c.Changes;
    Reopen();
    std::string loaded;
    EXPECT_EQ(Load(loaded), c.Answer);
    EXPECT_EQ(world.Count("ReadAt"), c.Changes < Protocol::MostReadings ? c.Changes + 1 : Protocol::MostReadings);
    if (c.Answer == 0) {
      EXPECT_EQ(loaded, c.Changes == 0 ? "old game" : "game by a writer");
      EXPECT_EQ(Save("new game"), 0);
    } else {
      EXPECT_EQ(told, FileFailure::KeptChanging);
    }
  }
}

TEST_F(SaveProtocolTest, AGameChangedBeforeTheRenameIsNotReplacedButTakenAgain) {
  struct Case {
    const char* Change;
    bool GamePresent, ChangesBeforeRename, AppearsBeforeRename;
  };
  const Case cases[] = {
      {"rewritten while its new file was written", true, true, false},
      {"made by someone else while a new one was written", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Change);
    world = World{};
    world.GamePresent = c.GamePresent;
    world.ChangesBeforeRename = c.ChangesBeforeRename;
    world.AppearsBeforeRename = c.AppearsBeforeRename;
    Reopen();
    std::string before = world.Contents;
    EXPECT_EQ(c.GamePresent ? LoadAndSave() : Save("new game"), ChangedMeanwhile);
    EXPECT_EQ(world.Count("RenameOverGame"), 0);
    EXPECT_EQ(world.Count("Remove"), 1);
    EXPECT_NE(world.Contents, "new game");
    // Not held any more: the next load looks the name up afresh.
    world.ChangesBeforeRename = world.AppearsBeforeRename = false;
    int lookUps = world.Count("LookUp");
    EXPECT_EQ(LoadAndSave(), 0);
    EXPECT_EQ(world.Count("LookUp"), lookUps + 1);
    EXPECT_EQ(world.Contents, "new game");
  }
}

// Each game is on the disk before its rename; the directory's sync waits
// for the end of the run, and its failure is the run's.
TEST_F(SaveProtocolTest, TheDirectoryIsSyncedOnceAtTheEndAndItsFailureAnswered) {
  EXPECT_EQ(LoadAndSave(), 0);
  EXPECT_EQ(LoadAndSave(), 0);
  EXPECT_EQ(world.Syncs, 0);
  world.Failing["SyncNotedDirectory"] = FileFailure::InputOutputError;
  EXPECT_EQ(files->SyncDirectories(), FileFailure::InputOutputError);
  EXPECT_EQ(world.Syncs, 1);
  EXPECT_EQ(files->SyncDirectories(), FileFailure::None) << "synced once";
  EXPECT_EQ(world.Syncs, 1);
  // Every game's new file was flushed before its rename.
  std::vector<std::string> order;
  for (const std::string& call : world.Calls)
    if (call == "Flush" || call == "StateOfName" || call == "RenameOverGame") order.push_back(call);
  EXPECT_EQ(order, (std::vector<std::string>{"Flush", "StateOfName", "RenameOverGame", "Flush", "StateOfName",
                                             "RenameOverGame"}));
}

TEST_F(SaveProtocolTest, AFailureFromTheReplacementOnRemovesItAndKeepsTheGame) {
  struct Case {
    const char* Failing;
    FileFailure Failure;
    FileError Answer;
  };
  const Case cases[] = {
      {"CopyOwnershipAndAccess", FileFailure::AccessListNotCopied, 5},
      {"Write", FileFailure::DiskFull, 101},
      {"short Write", FileFailure::ShortWrite, 101},
      {"Flush", FileFailure::InputOutputError, 162},
      {"StateOfName", FileFailure::NoPermission, 5},
      {"RenameOverGame", FileFailure::InputOutputError, 162},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Failing);
    world = World{};
    world.Failing[c.Failing] = c.Failure;
    Reopen();
    EXPECT_EQ(LoadAndSave(), c.Answer);
    EXPECT_EQ(told, c.Failure);
    EXPECT_EQ(world.Count("Remove"), 1);
    EXPECT_EQ(world.Count("Close"), 0);
    EXPECT_EQ(world.Contents, "old game");
  }
}

// A share that will not replace a file while a handle holds it open, as an
// SMB server and its client answer the rename. Whatever they answer, the
// name then leads to the whole old game or the whole new one, or, where the
// old one is gone with the refusal or the name cannot be looked at, the new
// one is kept (it may be the only copy left) and told.
TEST_F(SaveProtocolTest, AShareThatRefusesToReplaceAnOpenGameNeverLosesIt) {
  struct Case {
    const char* What;
    decltype(World::Share) Share;
    FileError Answer;
    FileFailure Told;
    const char* Game;  // what the name holds afterwards
    bool Kept;         // the new file stays under its hidden name
  };
  const Case cases[] = {
      {"refuses while the game is open", {true, false, false, false}, 0, FileFailure::None, "new game", false},
      {"removes the open game when it refuses, keeping it until its close", {true, true, false, false}, 0,
       FileFailure::None, "new game", false},
      {"refuses even with the game closed", {false, false, true, false}, InUse, FileFailure::RenameRefused,
       "old game", false},
      {"removes the game and refuses even with it closed", {false, true, true, false}, InUse,
       FileFailure::ReplacementKept, "(gone)", true},
      {"refuses while the game is open, which a writer rewrites once it is closed", {true, false, false, true},
       ChangedMeanwhile, FileFailure::None, "game by a writer", false},
      {"refuses, and the game's name cannot then be looked at", {true, false, false, false, true}, InUse,
       FileFailure::NoPermission, "old game", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    world = World{};
    world.Share = c.Share;
    Reopen();
    EXPECT_EQ(LoadAndSave(), c.Answer);
    if (c.Told != FileFailure::None) {
      EXPECT_EQ(told, c.Told);
    }
    EXPECT_EQ(world.Game(), c.Game);
    EXPECT_EQ(world.Count("Remove"), c.Answer != 0 && !c.Kept ? 1 : 0);
    if (c.Kept) {
      EXPECT_EQ(world.Replacement, "new game");
    }
    // The game is closed only once seen unchanged, and seen so again right before the rename.
    if (c.Share.RefusesOverAnOpenGame && !c.Share.UnseenOnceRefused) {
      std::vector<std::string> order;
      for (const std::string& call : world.Calls)
        if (call == "StateOfName" || call == "CloseGame" || call == "RenameOverGame") order.push_back(call);
      std::vector<std::string> expected = {"StateOfName", "RenameOverGame", "StateOfName", "CloseGame",
                                           "StateOfName"};
      if (!c.Share.RewrittenOnceClosed) expected.insert(expected.end(), {"RenameOverGame", "StateOfName"});
      EXPECT_EQ(order, expected);
    }
  }
}

// A file larger than any game is refused by its size, before it is read;
// one of the largest size a game can have is read whole.
TEST_F(SaveProtocolTest, AFileLargerThanAnyGameIsRefusedUnread) {
  struct Case {
    std::uint64_t Size;
    FileError Answer;
  };
  const Case cases[] = {{MostGameFileBytes, 0},
                        {MostGameFileBytes + 1, 201},
                        {std::uint64_t{1} << 31, 201},
                        {std::uint64_t{1} << 40, 201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " bytes");
    world = World{};
    world.Contents = std::string(static_cast<std::size_t>(std::min<std::uint64_t>(c.Size, MostGameFileBytes + 1)), 'x');
    world.ClaimedSize = c.Size;
    Reopen();
    std::string loaded;
    EXPECT_EQ(Load(loaded), c.Answer);
    EXPECT_EQ(world.Count("ReadAt"), c.Answer == 0 ? 1 : 0);
    if (c.Answer == 0) {
      EXPECT_EQ(loaded.size(), c.Size);
    } else {
      EXPECT_EQ(told, FileFailure::LargerThanAnyGame);
    }
  }
}

TEST_F(SaveProtocolTest, OnlyAReplaceableGameIsReplaced) {
  struct Case {
    const char* Game;
    FileFacts Facts;
    bool MayWrite;
    FileIdentity GamesDirectory;
    bool RunMayMakeFiles;
    FileFailure Failure;
  };
  const Case cases[] = {
      {"writable, of one link", {}, true, GameDirectory, true, FileFailure::None},
      {"read-only", {FileFailure::ReadOnlyFile, 1}, true, GameDirectory, true, FileFailure::ReadOnlyFile},
      {"of two links", {FileFailure::None, 2}, true, GameDirectory, true, FileFailure::MoreThanOneLink},
      {"not writable by the run", {}, false, GameDirectory, true, FileFailure::NoPermission},
      {"led to where its owner could make files", {}, true, OtherDirectory, true, FileFailure::None},
      {"led to where its owner could not", {}, true, OtherDirectory, false, FileFailure::OwnerMayNotWriteThere},
      {"led back into the game directory", {}, true, GameDirectory, false, FileFailure::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Game);
    world = World{};
    world.Facts = c.Facts;
    world.MayWrite = c.MayWrite;
    world.GamesDirectory = c.GamesDirectory;
    world.RunMayMakeFiles = c.RunMayMakeFiles;
    world.ThroughALink = true;
    Reopen();
    EXPECT_EQ(LoadAndSave(), NumberOf(c.Failure));
    if (c.Failure != FileFailure::None) {
      EXPECT_EQ(told, c.Failure);
      EXPECT_EQ(world.Count("CreateReplacement"), 0);
      EXPECT_EQ(world.Contents, "old game");
    }
  }
}

TEST_F(SaveProtocolTest, OnlyTheGameDirectoryIsClearedOfDeadReplacementsUnlessSticky) {
  struct Case {
    const char* Directory;
    FileIdentity GamesDirectory;
    bool Sticky;
    bool Swept;
  };
  const Case cases[] = {
      {"the game directory", GameDirectory, false, true},
      {"the game directory, sticky", GameDirectory, true, false},
      {"another a link led to", OtherDirectory, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Directory);
    world = World{};
    world.GamesDirectory = c.GamesDirectory;
    world.Sticky = c.Sticky;
    Reopen();
    EXPECT_EQ(LoadAndSave(), 0);
    EXPECT_EQ(LoadAndSave(), 0);
    EXPECT_EQ(world.Sweeps, std::vector<bool>{c.Swept}) << "prepared once for each directory";
  }
}

TEST(DeadReplacements, OnlyNamesOfTheExactFormAreTaken) {
  struct Case {
    const char* Name;
    bool Taken;
  };
  const Case cases[] = {
      {".WAR01.DAT.kelvor-abc012", true},   {".WAR01.DAT.kelvor-zzzzzz", true},
      {"WAR01.DAT.kelvor-abc012", false},   {".WAR01.DAT.kelvor-abc01", false},
      {".WAR01.DAT.kelvor-abc0126", false}, {".WAR01.DAT.kelvor-ABC012", false},
      {".WAR01.DAT.kelvor-abc678", false},  {".WAR01.DAT.kelvor_abc012", false},
      {".kelvor-abc012", false},            {".", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReplacementName(c.Name), c.Taken) << c.Name;
}

TEST(DeadReplacements, OnlyARegularFileOfOneLinkThatASaverLeftIsRemoved) {
  struct Case {
    const char* File;
    LeftFile Left;
    bool Removed;
  };
  const Case cases[] = {
      {"a saver's regular file of one link", {true, 1, true}, true},
      {"no regular file", {false, 1, true}, false},
      {"of two links", {true, 2, true}, false},
      {"someone else's", {true, 1, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayBeRemoved(c.Left), c.Removed) << c.File;
}

}  // namespace
