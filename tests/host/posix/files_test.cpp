#include "host/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <tuple>

#include "host/identity.hpp"
#include "host/posix/file_calls.hpp"
#include "host/posix/os_errors.hpp"
#include "support/fault_files.hpp"
#include "support/file_runs.hpp"
#include "support/game_directory.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
}

// Every name in the directory with its kind, permissions and, for a
// regular file, its contents.
std::string Snapshot(const ScratchDirectory& dir) {
  std::string snapshot;
  for (const std::string& name : dir.Names()) {
    mode_t mode = ModeOf(dir.PathOf(name));
    snapshot += name + " " + std::to_string(mode) + " " + (S_ISREG(mode) ? dir.Read(name) : "") + "\n";
  }
  return snapshot;
}

TEST(HostFiles, ReplacementKeepsPermissionsAndLeavesNothingBeside) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR07.DAT", OldGame);
  chmod(dir.PathOf("WAR07.DAT").c_str(), 0640);
  ASSERT_EQ(Replace("WAR07.DAT", NewGame), 0);
  EXPECT_EQ(dir.Read("WAR07.DAT"), NewGame);
  EXPECT_EQ(ModeOf(dir.PathOf("WAR07.DAT")) & 07777, 0640u);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR07.DAT"});
}

TEST(HostFiles, MissingFileIsCreated) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  ASSERT_EQ(Replace("WAR09.DAT", NewGame), 0);
  EXPECT_EQ(dir.Read("WAR09.DAT"), NewGame);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR09.DAT"});
}

TEST(HostFiles, SymbolicLinkStaysAndItsTargetIsReplaced) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  ASSERT_EQ(mkdir(dir.PathOf("games").c_str(), 0755), 0);
  dir.Write("games/real.dat", OldGame);
  ASSERT_EQ(symlink("games/real.dat", dir.PathOf("WAR07.DAT").c_str()), 0);
  ASSERT_EQ(symlink("WAR07.DAT", dir.PathOf("WAR08.DAT").c_str()), 0);  // a link to a link
  ASSERT_EQ(Replace("WAR08.DAT", NewGame), 0);
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.PathOf("WAR07.DAT"))));
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.PathOf("WAR08.DAT"))));
  EXPECT_EQ(dir.Read("games/real.dat"), NewGame);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR07.DAT", "WAR08.DAT", "games"}));
}

// A trusted link that leads to no game yet, in another directory: the new
// game is made there, and that directory's rename is synced like any other.
TEST(HostFiles, AGameMadeWhereALinkLeadsIsSyncedInItsDirectory) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  ASSERT_EQ(mkdir(dir.PathOf("games").c_str(), 0755), 0);
  ASSERT_EQ(symlink("games/new.dat", dir.PathOf("WAR09.DAT").c_str()), 0);
  ASSERT_EQ(Replace("WAR09.DAT", NewGame), 0);
  EXPECT_EQ(Files().SyncDirectories(), FileFailure::None);
  EXPECT_TRUE(S_ISLNK(ModeOf(dir.PathOf("WAR09.DAT"))));
  EXPECT_EQ(dir.Read("games/new.dat"), NewGame);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR09.DAT", "games"}));
}

// Every refusal leaves the old file as it was and no new file beside it,
// and the game files know why they refused.
TEST(HostFiles, RefusedTargets) {
  struct Case {
    const char* what;
    void (*prepare)(const ScratchDirectory&);
    FileError expected;
    FileFailure cause;
  };
  const Case cases[] = {
      {"no write permission bit, even for root",
       [](const ScratchDirectory& d) { chmod(d.PathOf("WAR05.DAT").c_str(), 0444); }, 5,
       FileFailure::ReadOnlyFile},
      {"a second hard link",
       [](const ScratchDirectory& d) { link(d.PathOf("WAR05.DAT").c_str(), d.PathOf("other").c_str()); }, 5,
       FileFailure::MoreThanOneLink},
      {"a directory",
       [](const ScratchDirectory& d) {
         unlink(d.PathOf("WAR05.DAT").c_str());
         mkdir(d.PathOf("WAR05.DAT").c_str(), 0755);
       },
       5, FileFailure::NotARegularFile},
      {"a link to a device",
       [](const ScratchDirectory& d) {
         unlink(d.PathOf("WAR05.DAT").c_str());
         symlink("/dev/null", d.PathOf("WAR05.DAT").c_str());
       },
       5, FileFailure::NotARegularFile},
      {"a link loop",
       [](const ScratchDirectory& d) {
         unlink(d.PathOf("WAR05.DAT").c_str());
         symlink("WAR05.DAT", d.PathOf("WAR05.DAT").c_str());
       },
       3, FileFailure::LinkLoop},
      {"a link whose target has a name too long",
       [](const ScratchDirectory& d) {
         unlink(d.PathOf("WAR05.DAT").c_str());
         symlink(std::string(300, 'x').c_str(), d.PathOf("WAR05.DAT").c_str());
       },
       3, FileFailure::NameTooLong},
  };
  // The links lead out of the scratch directory: neither the refusal nor the
  // scratch directory's removal may change what they lead to.
  const mode_t deviceMode = ModeOf("/dev/null");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR05.DAT", OldGame);
    c.prepare(dir);
    std::string before = Snapshot(dir);
    FileFailure told = FileFailure::None;
    EXPECT_EQ(Replace("WAR05.DAT", NewGame, &told), c.expected);
    EXPECT_EQ(told, c.cause);
    EXPECT_EQ(Snapshot(dir), before);
  }
  EXPECT_EQ(ModeOf("/dev/null"), deviceMode);
}

// Only a name that leads to no file is a missing game; anything else that
// cannot be read as one is an error of its own.
TEST(HostFiles, LoadGameErrors) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("plain", OldGame);
  mkdir(dir.PathOf("directory").c_str(), 0755);
  mkfifo(dir.PathOf("fifo").c_str(), 0644);
  symlink("/dev/zero", dir.PathOf("device").c_str());
  symlink("plain/below", dir.PathOf("through-a-file").c_str());
  symlink("loop", dir.PathOf("loop").c_str());
  symlink("missing", dir.PathOf("dangling").c_str());
  const FileFailure notAFile = FileFailure::NotARegularFile;
  const std::tuple<const char*, FileError, FileFailure> cases[] = {
      {"missing", 2, FileFailure::NoSuchFile},    {"dangling", 2, FileFailure::NoSuchFile},
      {"through-a-file", 2, FileFailure::NoSuchFile}, {"loop", 3, FileFailure::LinkLoop},
      {"directory", 5, notAFile},                 {"fifo", 5, notAFile},
      {"device", 5, notAFile}};
  for (auto [name, expected, cause] : cases) {
    HeldGame held;
    FileFailure told = Files().TakeGame(name, IdsAsStarted(), GameUse::Loading, held);
    EXPECT_EQ(NumberOf(told), expected) << name;
    EXPECT_EQ(told, cause) << name;
  }
}

// The errors that no run of the program or of the game files meets: the words
// tests fail a call of the program with every other error of the table in
// posix/files.cpp and check its number and cause, and LoadGameErrors
// meets a link loop.
TEST(HostFiles, ErrorsNoOtherTestMeets) {
  using F = FileFailure;
  const std::tuple<int, FileError, FileFailure> cases[] = {
      {ENAMETOOLONG, 3, F::NameTooLong}, {ENFILE, 4, F::TooManyOpenFiles}, {EPERM, 5, F::NoPermission},
      {EISDIR, 5, F::NotARegularFile},   {ETXTBSY, 5, F::Busy},            {ENODEV, 152, F::NoSuchDevice},
  };
  for (auto [osError, expected, cause] : cases) {
    EXPECT_EQ(CauseOfError(osError), cause) << osError;
    EXPECT_EQ(FileErrorOf(osError), expected) << osError;
  }
}

TEST(HostFiles, FaultAtEveryCallOfAReplacement) {
  ExpectAFaultAtEveryCallLeavesAWholeGame([] { return Replace("WAR07.DAT", NewGame); });
}

// The load's calls too: its look-up, locks and snapshot.
TEST(HostFiles, FaultAtEveryCallOfALoadAndSave) {
  ExpectAFaultAtEveryCallLeavesAWholeGame([] { return LoadAndSave("WAR07.DAT", NewGame); });
}

TEST(HostFiles, InterruptedCallsAreRetried) {
  const Calls calls = CallsOf([] { return Replace("WAR07.DAT", NewGame); });
  ASSERT_FALSE(calls.Kinds.empty());
  for (size_t at = 0; at < calls.Kinds.size(); ++at) {
    SCOPED_TRACE(calls.Kinds[at]);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR07.DAT", OldGame);
    FaultInjectingFiles faults({static_cast<int>(at + 1), EINTR, false});
    EXPECT_EQ(Replace("WAR07.DAT", NewGame), 0);
    EXPECT_EQ(dir.Read("WAR07.DAT"), NewGame);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR07.DAT"});
  }
}

}  // namespace

namespace {

constexpr uid_t Someone = 1234;
constexpr uid_t SomeoneElse = 4321;

// A link is followed only when its owner is the superuser, the user running
// the program, or the owner of what it leads to; the refusal touches nothing.
TEST(HostFiles, OnlyTrustedLinksAreFollowed) {
  struct Case {
    const char* what;
    uid_t linkOwner;
    uid_t fileOwner;
    FileError expected;
  };
  const Case cases[] = {
      {"the superuser's link", 0, Someone, 0},
      {"the file owner's link", Someone, Someone, 0},
      {"another user's link to someone's file", SomeoneElse, Someone, 5},
      {"another user's link to the superuser's file", Someone, 0, 5},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the cases give files and links to other accounts";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    ASSERT_EQ(mkdir(dir.PathOf("store").c_str(), 0755), 0);
    dir.Write("store/game", OldGame);
    ASSERT_EQ(chown(dir.PathOf("store/game").c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(chown(dir.PathOf("store").c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(symlink("store/game", dir.PathOf("WAR05.DAT").c_str()), 0);
    ASSERT_EQ(lchown(dir.PathOf("WAR05.DAT").c_str(), c.linkOwner, c.linkOwner), 0);
    std::string bytes;
    FileFailure told = FileFailure::None;
    EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(told, FileFailure::UntrustedLink);
    }
    EXPECT_EQ(Replace("WAR05.DAT", NewGame), c.expected);
    EXPECT_EQ(dir.Read("store/game"), c.expected == 0 ? NewGame : OldGame);
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"WAR05.DAT", "store"}));
  }
}

// The names the file table was asked to open for reading or writing, not
// merely to hold (O_PATH) nor to list (a directory), while it lives.
class OpensRecorded {
 public:
  OpensRecorded() {
    opened_.clear();
    FileCalls.OpenAt.Function = [](int directory, const char* name, int flags, mode_t mode) {
      if ((flags & (O_PATH | O_DIRECTORY)) == 0) opened_.push_back(name);
      return SystemFileCalls.OpenAt.Function(directory, name, flags, mode);
    };
  }
  ~OpensRecorded() { FileCalls.OpenAt = SystemFileCalls.OpenAt; }
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  static inline std::vector<std::string> opened_;
};

// Another account's link into a directory only root may read: whatever lies
// behind it, or does not, it is refused alike, and nothing behind it is
// opened, so that opening a device cannot act.
TEST(HostFiles, NothingBehindAnUntrustedLinkIsOpenedOrTold) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the link belongs to another account";
  const char* targets[] = {"private/game", "private/none", "private/none/game", "private/game/x", "/dev/null"};
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    ASSERT_EQ(mkdir(dir.PathOf("private").c_str(), 0700), 0);
    dir.Write("private/game", OldGame);
    ASSERT_EQ(symlink(target, dir.PathOf("WAR05.DAT").c_str()), 0);
    ASSERT_EQ(lchown(dir.PathOf("WAR05.DAT").c_str(), Someone, Someone), 0);
    OpensRecorded opens;
    std::string bytes;
    FileFailure told = FileFailure::None;
    EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), 5);
    EXPECT_EQ(told, FileFailure::UntrustedLink);
    EXPECT_EQ(opens.Opened(), std::vector<std::string>{});
  }
}

// Only what a killed run of the runner's or the game owner's left is taken:
// a regular file of one link; and nothing at all in a sticky directory,
// where others' files of that name may be alive.
TEST(HostFiles, TheSweepTakesOnlyTheRunnersOrTheOwnersDeadReplacements) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the files belong to other accounts";
  for (bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "sticky" : "not sticky");
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR05.DAT", OldGame);
    ASSERT_EQ(chown(dir.PathOf("WAR05.DAT").c_str(), Someone, Someone), 0);
    const std::pair<const char*, uid_t> owned[] = {
        {".WAR05.DAT.kelvor-aaaaaa", 0}, {".WAR05.DAT.kelvor-bbbbbb", Someone}, {".WAR05.DAT.kelvor-cccccc", SomeoneElse}};
    for (auto [name, owner] : owned) {
      dir.Write(name, "dead\n");
      ASSERT_EQ(chown(dir.PathOf(name).c_str(), owner, owner), 0);
    }
    dir.Write("linked", "dead\n");
    ASSERT_EQ(link(dir.PathOf("linked").c_str(), dir.PathOf(".WAR05.DAT.kelvor-dddddd").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.PathOf(".WAR05.DAT.kelvor-eeeeee").c_str(), 0600), 0);
    // The directory is judged as the run opens it.
    if (sticky) chmod(dir.Path().c_str(), 01777);
    ASSERT_EQ(Files().OpenGameDirectory(), FileFailure::None);
    EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
    std::vector<std::string> kept = {".WAR05.DAT.kelvor-cccccc", ".WAR05.DAT.kelvor-dddddd",
                                     ".WAR05.DAT.kelvor-eeeeee", "WAR05.DAT", "linked"};
    if (sticky) kept.insert(kept.begin(), {".WAR05.DAT.kelvor-aaaaaa", ".WAR05.DAT.kelvor-bbbbbb"});
    EXPECT_EQ(dir.Names(), kept);
    chmod(dir.Path().c_str(), 0755);
  }
}

// Each link is followed from the directory that holds it, so a long chain
// of relative links through long directory names never adds up to a path.
TEST(HostFiles, ALongChainOfRelativeLinksIsFollowedStepByStep) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  const std::string longName(200, 'd');
  ASSERT_EQ(mkdir(dir.PathOf(longName).c_str(), 0755), 0);
  dir.Write("game", OldGame);
  const int links = 30;
  for (int i = 0; i < links; ++i) {
    std::string next = i + 1 == links ? "game" : "link" + std::to_string(i + 1);
    ASSERT_EQ(symlink((longName + "/../" + next).c_str(), dir.PathOf("link" + std::to_string(i)).c_str()), 0);
  }
  std::string bytes;
  EXPECT_EQ(ReadThrough("link0", bytes), 0);
  EXPECT_EQ(bytes, OldGame);
  EXPECT_EQ(Replace("link0", NewGame), 0);
  EXPECT_EQ(dir.Read("game"), NewGame);
}

int LockRecordsForWriting(int descriptor) {
  struct flock records = {};
  records.l_type = F_WRLCK;
  records.l_whence = SEEK_SET;
  return fcntl(descriptor, F_OFD_SETLK, &records);
}

// A game someone holds locked is in use: it is waited for a little, then
// refused with 5, untouched.
TEST(HostFiles, AGameLockedBySomeoneElseIsInUse) {
  const std::pair<const char*, int (*)(int)> lockers[] = {
      {"an exclusive lock", [](int descriptor) { return flock(descriptor, LOCK_EX); }},
      {"a record lock for writing", LockRecordsForWriting},
      {"a write lease", [](int descriptor) { return fcntl(descriptor, F_SETLEASE, F_WRLCK); }},
  };
  // The lease's break is told by a signal that would otherwise end the test.
  sighandler_t before = signal(SIGIO, SIG_IGN);
  for (auto [what, lock] : lockers) {
    SCOPED_TRACE(what);
    InGameDirectory here;
    here.Dir().Write("WAR05.DAT", OldGame);
    int holder = open(here.Dir().PathOf("WAR05.DAT").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(lock(holder), 0);
    std::string bytes;
    FileFailure told = FileFailure::None;
    EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), 5);
    EXPECT_EQ(told, FileFailure::Locked);
    close(holder);
    EXPECT_EQ(here.Dir().Read("WAR05.DAT"), OldGame);
    EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR05.DAT"});
  }
  signal(SIGIO, before);
}

// An NFS mount takes an exclusive flock only through a descriptor open for
// writing, and refuses it on the game's read-only one with EBADF.
class ExclusiveFlockNeedsWriting {
 public:
  ExclusiveFlockNeedsWriting() {
    FileCalls.LockGame.Function = [](int descriptor, int operation) {
      if ((operation & LOCK_EX) == 0) return SystemFileCalls.LockGame.Function(descriptor, operation);
      errno = EBADF;
      return -1;
    };
  }
  ~ExclusiveFlockNeedsWriting() { FileCalls = SystemFileCalls; }
};

// There, another program's exclusive flock still makes the game in use, and
// the run's own locks never stop its own save.
TEST(HostFiles, WhereAnExclusiveFlockNeedsWritingAnotherProgramsLockIsStillSeen) {
  InGameDirectory here;
  here.Dir().Write("WAR05.DAT", OldGame);
  ExclusiveFlockNeedsWriting nfs;
  int holder = open(here.Dir().PathOf("WAR05.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  std::string bytes;
  FileFailure told = FileFailure::None;
  EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), 5);
  EXPECT_EQ(told, FileFailure::Locked);
  close(holder);
  EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
  EXPECT_EQ(here.Dir().Read("WAR05.DAT"), NewGame);
}

int refusal = 0;

// A lock the file system will not take, for any holder: the game is not
// read past it (another program's lock would go unseen), and says why.
TEST(HostFiles, ALockTheFileSystemRefusesStopsTheGame) {
  const std::pair<const char*, void (*)()> refusers[] = {
      {"flock", [] { FileCalls.LockGame.Function = [](int, int) { return errno = refusal, -1; }; }},
      {"record lock", [] { FileCalls.LockRecordsShared.Function = [](int) { return errno = refusal, -1; }; }},
  };
  for (int error : {ENOLCK, EBADF, ENOSYS, EOPNOTSUPP}) {
    for (auto [what, refuse] : refusers) {
      SCOPED_TRACE(std::string(what) + " refused with " + strerror(error));
      InGameDirectory here;
      here.Dir().Write("WAR05.DAT", OldGame);
      refusal = error;
      refuse();
      std::string bytes;
      FileFailure told = FileFailure::None;
      EXPECT_EQ(ReadThrough("WAR05.DAT", bytes, &told), 5);
      EXPECT_EQ(told, FileFailure::LockRefused);
      EXPECT_EQ(Replace("WAR05.DAT", NewGame), 5);
      FileCalls = SystemFileCalls;
      EXPECT_EQ(here.Dir().Read("WAR05.DAT"), OldGame);
      EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR05.DAT"});
    }
  }
}

int leaseHolder = -1;

// A lease's holder that lets go when it is told another process wants the
// file, as a file server does, is waited for like a lock's.
TEST(HostFiles, AGameIsSavedOnceALeaseOnItIsGivenUp) {
  InGameDirectory here;
  here.Dir().Write("WAR05.DAT", OldGame);
  leaseHolder = open(here.Dir().PathOf("WAR05.DAT").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(fcntl(leaseHolder, F_SETLEASE, F_WRLCK), 0);
  sighandler_t before = signal(SIGIO, [](int) { fcntl(leaseHolder, F_SETLEASE, F_UNLCK); });
  std::string bytes;
  EXPECT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
  EXPECT_EQ(bytes, OldGame);
  EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
  EXPECT_EQ(here.Dir().Read("WAR05.DAT"), NewGame);
  signal(SIGIO, before);
  close(leaseHolder);
}

// A game rewritten by someone else after it was read is never replaced with
// what was read: the save answers that it changed, and drops its new file.
TEST(HostFiles, AGameChangedSinceItWasReadIsNotReplaced) {
  const std::pair<const char*, void (*)(const ScratchDirectory&)> writers[] = {
      {"in place", [](const ScratchDirectory& d) { d.Write("WAR05.DAT", "theirs\r\n"); }},
      {"by a rename",
       [](const ScratchDirectory& d) {
         d.Write("theirs.tmp", "theirs\r\n");
         rename(d.PathOf("theirs.tmp").c_str(), d.PathOf("WAR05.DAT").c_str());
       }},
  };
  for (auto [what, write] : writers) {
    SCOPED_TRACE(what);
    InGameDirectory here;
    here.Dir().Write("WAR05.DAT", OldGame);
    std::string bytes;
    ASSERT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
    write(here.Dir());
    EXPECT_EQ(Replace("WAR05.DAT", NewGame), ChangedMeanwhile);
    EXPECT_EQ(here.Dir().Read("WAR05.DAT"), "theirs\r\n");
    EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR05.DAT"});
  }
}

// A share's renames as an SMB server and the Linux cifs client give them:
// a file held open may not be replaced (EACCES, or another error); the
// client may first remove the open target, which the server keeps, its name
// taken, until its last close; or every rename over a game is refused.
struct ShareRenames {
  bool RefusesOverAnOpenFile = false;
  bool RemovesTheTarget = false;
  bool RefusesEvery = false;
  int Error = EACCES;
};
ShareRenames share;
struct stat removedTarget = {};  // kept by the server until its last close

// Whether this process holds the file open.
bool HeldOpen(const struct stat& file) {
  for (int descriptor = 0; descriptor < 1024; ++descriptor) {
    struct stat open;
    if (fstat(descriptor, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino &&
        S_ISREG(open.st_mode))
      return true;
  }
  return false;
}

int ShareRename(int directory, const char* from, const char* to) {
  struct stat target;
  bool present = fstatat(directory, to, &target, AT_SYMLINK_NOFOLLOW) == 0;
  bool pending = removedTarget.st_ino != 0 && HeldOpen(removedTarget);
  if (share.RefusesEvery || pending || (share.RefusesOverAnOpenFile && present && HeldOpen(target))) {
    if (share.RemovesTheTarget && present && unlinkat(directory, to, 0) == 0) removedTarget = target;
    errno = share.Error;
    return -1;
  }
  return SystemFileCalls.RenameAt.Function(directory, from, to);
}

class OnAShare {
 public:
  explicit OnAShare(ShareRenames renames) {
    share = renames;
    removedTarget = {};
    FileCalls.RenameAt.Function = ShareRename;
  }
  ~OnAShare() { FileCalls.RenameAt = SystemFileCalls.RenameAt; }
};

// What the share's refusals come to is the save protocol's (its own test);
// what POSIX adds is which errors of a rename over an open game are a
// share's refusal, asked again with the game closed, and which fail the save.
TEST(HostFiles, WhichRenameErrorsOverAnOpenGameAreAShareRefusal) {
  const struct {
    int Error;
    FileError Answer;
    const char* Game;
  } cases[] = {{EACCES, 0, NewGame}, {EPERM, 0, NewGame}, {EBUSY, 0, NewGame}, {EIO, 162, OldGame}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.Error));
    InGameDirectory here;
    const ScratchDirectory& dir = here.Dir();
    dir.Write("WAR05.DAT", OldGame);
    std::string bytes;
    {
      OnAShare renames({true, false, false, c.Error});
      ASSERT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
      EXPECT_EQ(Replace("WAR05.DAT", NewGame), c.Answer);
    }
    EXPECT_EQ(dir.Read("WAR05.DAT"), c.Game);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"WAR05.DAT"});
  }
}

// Where the game is gone with the refusal and the share refuses the new one
// its place too, the new one is kept beside it, and the next save's sweep
// leaves it there.
TEST(HostFiles, AReplacementKeptWhereTheShareLostTheGameOutlivesTheNextSweep) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR05.DAT", OldGame);
  dir.Write("WAR06.DAT", OldGame);
  std::string bytes;
  FileFailure told = FileFailure::None;
  {
    OnAShare renames({false, true, true});
    ASSERT_EQ(ReadThrough("WAR05.DAT", bytes), 0);
    EXPECT_EQ(Replace("WAR05.DAT", NewGame, &told), 5);
  }
  EXPECT_EQ(told, FileFailure::ReplacementKept);
  std::vector<std::string> names = dir.Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1], "WAR06.DAT");
  EXPECT_EQ(dir.Read(names[0]), NewGame) << names[0];
  // The next run's save of another game, which clears dead replacements, leaves it.
  ASSERT_EQ(Files().OpenGameDirectory(), FileFailure::None);
  ASSERT_EQ(ReadThrough("WAR06.DAT", bytes), 0);
  EXPECT_EQ(Replace("WAR06.DAT", NewGame), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{names[0], "WAR06.DAT"}));
}

int lackingError = 0;

// A file system that keeps no owners, modes or extended attributes of its
// own (FAT, many FUSE ones): every call that sets or lists them fails.
class WithoutOwnersOrAttributes {
 public:
  explicit WithoutOwnersOrAttributes(int error) {
    lackingError = error;
    FileCalls.Fchown.Function = [](int, uid_t, gid_t) { return Lacking(); };
    FileCalls.Fchmod.Function = [](int, mode_t) { return Lacking(); };
    FileCalls.ListAttributes.Function = [](int, char*, size_t) { return ssize_t{Lacking()}; };
    FileCalls.GetAttribute.Function = [](int, const char*, void*, size_t) { return ssize_t{Lacking()}; };
    FileCalls.SetAttribute.Function = [](int, const char*, const void*, size_t) { return Lacking(); };
    FileCalls.RemoveAttribute.Function = [](int, const char*) { return Lacking(); };
  }
  ~WithoutOwnersOrAttributes() { FileCalls = SystemFileCalls; }

 private:
  static int Lacking() {
    errno = lackingError;
    return -1;
  }
};

constexpr int LackingErrors[] = {ENOSYS, EOPNOTSUPP};

// Where the new file already has the game's owner, group and mode, nothing
// is asked of the file system, so a save there is whole.
TEST(HostFiles, AFileSystemWithoutOwnersOrModesSavesWhatNeedsNoChange) {
  for (int error : LackingErrors) {
    SCOPED_TRACE(error);
    InGameDirectory here;
    here.Dir().Write("WAR05.DAT", OldGame);
    chmod(here.Dir().PathOf("WAR05.DAT").c_str(), 0600);
    WithoutOwnersOrAttributes lacking(error);
    EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
    EXPECT_EQ(Replace("WAR06.DAT", NewGame), 0);
    EXPECT_EQ(here.Dir().Read("WAR05.DAT"), NewGame);
    EXPECT_EQ(ModeOf(here.Dir().PathOf("WAR05.DAT")) & 07777, 0600u);
    EXPECT_EQ(here.Dir().Names(), (std::vector<std::string>{"WAR05.DAT", "WAR06.DAT"}));
  }
}

// A game whose owner, group or mode the new file would not have keeps its
// old file: its access never changes with a save.
TEST(HostFiles, AnOwnerOrModeTheFileSystemCannotSetFailsTheSave) {
  const bool root = geteuid() == 0;
  const std::pair<const char*, void (*)(const std::string&)> differences[] = {
      {"a mode", [](const std::string& game) { chmod(game.c_str(), 0640); }},
      {"an owner", [](const std::string& game) { ASSERT_EQ(chown(game.c_str(), 1234, 0), 0); }},
      {"a group", [](const std::string& game) { ASSERT_EQ(chown(game.c_str(), 0, 1234), 0); }},
  };
  for (int error : LackingErrors) {
    for (auto [what, differ] : differences) {
      if (!root && what != differences[0].first) continue;
      SCOPED_TRACE(std::string(what) + ", error " + std::to_string(error));
      InGameDirectory here;
      here.Dir().Write("WAR05.DAT", OldGame);
      chmod(here.Dir().PathOf("WAR05.DAT").c_str(), 0600);
      differ(here.Dir().PathOf("WAR05.DAT"));
      WithoutOwnersOrAttributes lacking(error);
      FileFailure told = FileFailure::None;
      EXPECT_EQ(Replace("WAR05.DAT", NewGame, &told), 5);
      EXPECT_EQ(told, FileFailure::OwnershipNotCopied);
      EXPECT_EQ(here.Dir().Read("WAR05.DAT"), OldGame);
      EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR05.DAT"});
    }
  }
  if (!root) GTEST_SKIP() << "only root can give a game another owner; the mode was tried";
}

std::string AccessListOf(const std::string& path) {
  ProgramRun run = RunProgram({"getfacl", "--omit-header", "--absolute-names", path});
  return run.Status == 0 ? run.Out : "getfacl failed: " + run.Err;
}

// The new file has the game's access list, not the one a directory's default
// would give it, and the game's other attributes.
TEST(HostFiles, AccessListsAndAttributesStayAsTheyWere) {
  InGameDirectory here;
  const ScratchDirectory& dir = here.Dir();
  dir.Write("WAR05.DAT", OldGame);
  dir.Write("WAR06.DAT", OldGame);
  chmod(dir.PathOf("WAR05.DAT").c_str(), 0640);
  chmod(dir.PathOf("WAR06.DAT").c_str(), 0640);
  ASSERT_EQ(RunProgram({"setfacl", "-m", "u:1234:rw", dir.PathOf("WAR05.DAT")}).Status, 0);
  ASSERT_EQ(setxattr(dir.PathOf("WAR05.DAT").c_str(), "user.origin", "node 2", 6, 0), 0);
  // New files in the directory would get an entry for user 4321.
  ASSERT_EQ(RunProgram({"setfacl", "-d", "-m", "u:4321:rwx", dir.Path()}).Status, 0);
  const std::string listed = AccessListOf(dir.PathOf("WAR05.DAT"));
  const std::string plain = AccessListOf(dir.PathOf("WAR06.DAT"));
  ASSERT_NE(listed.find("user:1234:rw-"), std::string::npos) << listed;
  ASSERT_EQ(plain.find("user:"), plain.find("user::")) << plain;
  EXPECT_EQ(Replace("WAR05.DAT", NewGame), 0);
  EXPECT_EQ(Replace("WAR06.DAT", NewGame), 0);
  EXPECT_EQ(AccessListOf(dir.PathOf("WAR05.DAT")), listed);
  EXPECT_EQ(AccessListOf(dir.PathOf("WAR06.DAT")), plain);
  EXPECT_EQ(ModeOf(dir.PathOf("WAR05.DAT")) & 07777, 0660u);  // the list's mask shows as the group's bits
  EXPECT_EQ(ModeOf(dir.PathOf("WAR06.DAT")) & 07777, 0640u);
  char origin[16] = {};
  EXPECT_EQ(getxattr(dir.PathOf("WAR05.DAT").c_str(), "user.origin", origin, sizeof origin), 6);
  EXPECT_STREQ(origin, "node 2");
}

}  // namespace

namespace {

// The controlling terminal of this process, 0 for none.
long ControllingTerminal() {
  std::string stat = ReadWholeFile("/proc/self/stat");
  // After the command's name in parentheses: state, parent, group, session, terminal.
  long parent = 0, group = 0, session = 0, terminal = -1;
  char state = 0;
  std::sscanf(stat.c_str() + stat.rfind(')') + 1, " %c %ld %ld %ld %ld", &state, &parent, &group, &session,
              &terminal);
  return terminal;
}

// A terminal planted in a game's place is refused, and opening it never makes
// it the terminal of a run that has none, where a ^C typed on it would stop the run.
TEST(HostFiles, ATerminalInAGamesPlaceNeverBecomesTheRunsTerminal) {
  InGameDirectory here;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  ASSERT_EQ(symlink(ptsname(master), here.Dir().PathOf("WAR01.DAT").c_str()), 0);
  EXPECT_EXIT(
      {
        setsid();  // a session of its own, as a run from cron has: no terminal yet
        HeldGame held;
        FileError error = NumberOf(Files().TakeGame("WAR01.DAT", IdsAsStarted(), GameUse::Loading, held));
        std::_Exit(error == 5 && ControllingTerminal() == 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  close(master);
}

}  // namespace
