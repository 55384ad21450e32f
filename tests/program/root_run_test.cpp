// Root's run around a BBS account's games: in the account's directory it
// holds the account's ids before it looks at a game; in a directory root
// owns it keeps root, and still reads nothing it has not judged and writes
// nowhere the game's owner could not.
#include <gtest/gtest.h>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/game_set.hpp"
#include "support/program_report.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/shim_log.hpp"

namespace {

constexpr uid_t Account = 65534;
constexpr uid_t Other = 1234;

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the run is root's among other accounts' files"

void Own(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(lchown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::string MakeDirectory(const ScratchDirectory& scratch, const std::string& name, uid_t owner, gid_t group,
                          mode_t mode) {
  std::string path = scratch.PathOf(name);
  EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
  Own(path, owner, group, mode);
  return path;
}

// The "Uid:", "Gid:" and "Groups:" lines of a process's status.
std::string IdsOf(const std::string& status) {
  std::istringstream lines(status);
  std::string ids;
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("Uid:") || line.starts_with("Gid:") || line.starts_with("Groups:")) ids += line + "\n";
  return ids;
}

// The ids a process of `user`'s own, started by its login, would hold.
std::string IdsOfLogin(uid_t user, gid_t group) {
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  if (const passwd* account = getpwuid(user); account != nullptr) {
    group = account->pw_gid;
    getgrouplist(account->pw_name, group, groups.data(), &count);
    groups.resize(static_cast<size_t>(count));
  } else {
    groups.clear();
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::string u = std::to_string(user), g = std::to_string(group), listed;
  for (gid_t each : groups) listed += std::to_string(each) + " ";
  return "Uid:\t" + u + "\t" + u + "\t" + u + "\t" + u + "\nGid:\t" + g + "\t" + g + "\t" + g + "\t" + g +
         "\nGroups:\t" + listed + "\n";
}

// The status of the one process whose working directory is `directory`.
std::string StatusOfProcessIn(const std::string& directory) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
    if (!error && cwd == directory) return ReadWholeFile(entry.path() / "status");
  }
  return "no process in " + directory;
}

// The first operation of the run on its first game, counted as the shim
// counts them in a directory of root's that holds the same game: giving up
// the ids makes no call the shim counts.
long FirstGameOperation() {
  GameSet same({1});
  return FirstOperation(LoggedOperations({"1"}, same.Path()), "open", "WAR01.DAT");
}

TEST(RootRun, HoldsTheDirectoryOwnersIdsBeforeItOpensItsFirstGame) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* What;
    uid_t Owner;
  };
  const Case cases[] = {{"the account's directory", Account}, {"root's directory", 0}};
  long at = FirstGameOperation();
  ASSERT_GT(at, 0) << "the shim saw no game opened";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    GameSet games({1});
    ScratchDirectory signals(GameDirectoryBase());
    Own(signals.Path(), Account, Account, 0755);  // the paused run makes its mark there
    Own(games.Path(), c.Owner, c.Owner, 0755);
    Own(games.Path() + "/WAR01.DAT", c.Owner, c.Owner, 0644);
    std::string ids;
    ProgramRun run = RunPausedAt({"1"}, games.Path(), at, signals.PathOf("paused"),
                                 [&] { ids = IdsOf(StatusOfProcessIn(games.Path())); });
    // In root's directory the run keeps the ids it was started with, this test's.
    EXPECT_EQ(ids, c.Owner == 0 ? IdsOf(ReadWholeFile("/proc/self/status")) : IdsOfLogin(c.Owner, c.Owner));
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(games.ShapeOf(1), GameShape::New);
  }
}

// Games the account may not save: refused in words that say whose ids the run held.
TEST(RootRun, AGameTheDirectorysAccountMayNotSaveIsRefused) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* What;
    uid_t Owner;
    mode_t Mode;
  };
  const Case cases[] = {{"root's game, which all may read", 0, 0644},
                        {"another account's, of a group the account is not in", Other, 0660}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    GameSet games({5});
    Own(games.Path(), Account, Account, 0755);
    Own(games.Path() + "/WAR05.DAT", c.Owner, c.Owner, c.Mode);
    ProgramRun run = RunKelvor({"5"}, {games.Path()});
    ExpectReport(run, 5);
    EXPECT_EQ(ConsoleLines(run.Err).back(),
              "WAR05.DAT: access denied: the account that owns the game directory may not read and write it (a "
              "root run takes that account's ids); give the game to that account (error 5)");
    EXPECT_EQ(games.ShapeOf(5), GameShape::Old);
    EXPECT_EQ(games.StrayNames(), std::vector<std::string>{});
  }
}

// fs.protected_hardlinks set to 0 while it lives, and put back.
class UnprotectedHardLinks {
 public:
  UnprotectedHardLinks() : was_(ReadWholeFile(Setting)) { set_ = !was_.empty() && Write("0\n"); }
  ~UnprotectedHardLinks() {
    if (set_) Write(was_);
  }
  bool Set() const { return set_; }

 private:
  static constexpr const char* Setting = "/proc/sys/fs/protected_hardlinks";
  static bool Write(const std::string& value) {
    FILE* file = std::fopen(Setting, "w");
    if (file == nullptr) return false;
    bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
  }
  std::string was_;
  bool set_ = false;
};

// A shared directory of root's that the account may write: root keeps root
// there, and the account's hard link of a file only root may read is
// refused before a byte of it is read.
TEST(RootRun, AHardLinkOfARootOnlyFileIsRefusedUnread) {
  SKIP_UNLESS_ROOT();
  UnprotectedHardLinks unprotected;
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  ScratchDirectory scratch(GameDirectoryBase());
  const std::string secret = "SECRETWORD";
  std::vector<std::string> lines = SampleGameLines();
  lines[0] = secret;  // shown as a malformed field's text if it were ever parsed
  MakeDirectory(scratch, "private", 0, 0, 0755);
  scratch.Write("private/secret", JoinLines(lines));
  Own(scratch.PathOf("private/secret"), 0, 0, 0600);
  const std::string games = MakeDirectory(scratch, "games", 0, 0, 0777);
  ProgramRun link = RunProgram(AsNobody({"ln", scratch.PathOf("private/secret"), games + "/WAR01.DAT"}));
  ASSERT_EQ(link.Status, 0) << link.Err;
  ProgramRun run = RunKelvor({"1"}, {games});
  ExpectReport(run, 5);
  EXPECT_EQ(ConsoleLines(run.Err).back(),
            "WAR01.DAT: access denied: the file has more than one hard link: a save would part it from the others; "
            "remove them (find -samefile shows them) or copy the game to a file of its own (error 5)");
  EXPECT_EQ((run.Out + run.Err).find(secret), std::string::npos) << run.Err;
}

struct WhereCase {
  const char* What;
  uid_t DirectoryOwner;
  gid_t DirectoryGroup;
  mode_t DirectoryMode;
  bool Saved;
};

// The account's own link to its own game, in a shared directory of root's:
// trusted, but the game is saved only where the account could have made its
// new file, and a directory a link led to is never swept.
TEST(RootRun, AGameALinkLedToIsSavedOnlyWhereItsOwnerCouldWrite) {
  SKIP_UNLESS_ROOT();
  const WhereCase cases[] = {
      {"root's directory", 0, 0, 0755, false},
      {"a sticky directory open to all", 0, 0, 01777, false},
      {"a directory the owner's group may not write", 0, Account, 0755, false},
      {"the owner's own directory", Account, Account, 0755, true},
      {"a directory the owner's group may write", 0, Account, 0775, true},
  };
  for (const WhereCase& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory scratch(GameDirectoryBase());
    const std::string games = MakeDirectory(scratch, "games", 0, 0, 0777);
    const std::string store = MakeDirectory(scratch, "store", c.DirectoryOwner, c.DirectoryGroup, c.DirectoryMode);
    const std::string game = JoinLines(SampleGameLines(3));
    scratch.Write("store/own", game);
    Own(store + "/own", Account, Account, 0644);
    scratch.Write("store/.report.kelvor-abcdef", "root's own\n");
    Own(store + "/.report.kelvor-abcdef", 0, 0, 0600);
    ASSERT_EQ(symlink("../store/own", (games + "/WAR01.DAT").c_str()), 0);
    ASSERT_EQ(lchown((games + "/WAR01.DAT").c_str(), Account, Account), 0);
    ProgramRun run = RunKelvor({"1"}, {games});
    if (c.Saved) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(ShapeAgainst(scratch.Read("store/own"), game), GameShape::New);
    } else {
      ExpectReport(run, 5);
      EXPECT_EQ(ConsoleLines(run.Err).back(),
                "WAR01.DAT: access denied: a link leads into a directory where the game's owner could not make "
                "its new file; move the game into the game directory (error 5)");
      EXPECT_EQ(scratch.Read("store/own"), game);
    }
    EXPECT_EQ(ScratchDirectory::NamesIn(store), (std::vector<std::string>{".report.kelvor-abcdef", "own"}));
  }
}

}  // namespace
