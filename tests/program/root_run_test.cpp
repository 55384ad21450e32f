// Root's run around a BBS account's games: in the account's directory it
// holds the account's ids before it looks at a game; in a directory of
// root's that others may write it keeps root but handles each game with the
// file-system ids of the account that placed it, so that the kernel judges
// every step, reading and save as that account's; and it still reads
// nothing it has not judged.
#include <gtest/gtest.h>
#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
constexpr uid_t Other = 1234;  // an account without a user-database entry
constexpr gid_t RootsOwnGroup = 4242;  // a supplementary group of root's run, given up with root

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

std::string IdsLines(uid_t user, uid_t fileSystemUser, gid_t group, gid_t fileSystemGroup,
                     std::vector<gid_t> groups) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::string u = std::to_string(user), g = std::to_string(group), listed;
  for (gid_t each : groups) listed += std::to_string(each) + " ";
  return "Uid:\t" + u + "\t" + u + "\t" + u + "\t" + std::to_string(fileSystemUser) + "\nGid:\t" + g + "\t" + g +
         "\t" + g + "\t" + std::to_string(fileSystemGroup) + "\nGroups:\t" + listed + "\n";
}

// The group and groups a login of `user` would hold: none but `group`
// without a user-database entry.
std::vector<gid_t> LoginGroups(uid_t user, gid_t& group) {
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  const passwd* account = getpwuid(user);
  if (account == nullptr) return {};
  group = account->pw_gid;
  getgrouplist(account->pw_name, group, groups.data(), &count);
  groups.resize(static_cast<size_t>(count));
  return groups;
}

// The ids a process of `user`'s own, started by its login, would hold.
std::string IdsOfLogin(uid_t user, gid_t group) {
  std::vector<gid_t> groups = LoginGroups(user, group);
  return IdsLines(user, user, group, group, groups);
}

// The ids of root's run that handles a game with `user`'s file-system ids.
std::string IdsOfRootAsPlacer(uid_t user, gid_t group) {
  std::vector<gid_t> groups = LoginGroups(user, group);
  return IdsLines(0, user, getegid(), group, groups);
}

// This process's supplementary groups with one more, while it lives: a
// root run's groups beyond its own, which giving up root must give up too.
class ExtraGroup {
 public:
  explicit ExtraGroup(gid_t extra) : was_(static_cast<size_t>(getgroups(0, nullptr))) {
    getgroups(static_cast<int>(was_.size()), was_.data());
    std::vector<gid_t> more = was_;
    more.push_back(extra);
    set_ = setgroups(more.size(), more.data()) == 0;
  }
  ~ExtraGroup() {
    if (set_) setgroups(was_.size(), was_.data());
  }
  bool Set() const { return set_; }

 private:
  std::vector<gid_t> was_;
  bool set_ = false;
};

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
// counts them in a directory of root's of `mode` that holds the same game:
// giving up the ids looks at the directory as in any directory of root's,
// and taking a game's placer's ids is one look at its entry.
long FirstGameOperation(mode_t mode) {
  GameSet same({1});
  chmod(same.Path().c_str(), mode);
  return FirstOperation(LoggedOperations({"1"}, same.Path()), "open", "WAR01.DAT");
}

TEST(RootRun, HoldsTheDirectoryOwnersIdsBeforeItOpensItsFirstGame) {
  SKIP_UNLESS_ROOT();
  ExtraGroup extra(RootsOwnGroup);
  ASSERT_TRUE(extra.Set());
  struct Case {
    const char* What;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
    uid_t GameOwner;
  };
  const Case cases[] = {
      {"the account's directory", Account, Account, 0755, Account},
      {"root's directory", 0, 0, 0755, 0},
      {"root's directory the account's group may write, the account's game", 0, Account, 02775, Account},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    long at = FirstGameOperation(c.Mode);
    ASSERT_GT(at, 0) << "the shim saw no game opened";
    GameSet games({1});
    ScratchDirectory signals(GameDirectoryBase());
    Own(signals.Path(), c.GameOwner, c.GameOwner, 0755);  // the paused run makes its mark there
    Own(games.Path(), c.Owner, c.Group, c.Mode);
    Own(games.Path() + "/WAR01.DAT", c.GameOwner, c.GameOwner, 0644);
    std::string ids;
    ProgramRun run = RunPausedAt({"1"}, games.Path(), at, signals.PathOf("paused"),
                                 [&] { ids = IdsOf(StatusOfProcessIn(games.Path())); });
    // In root's directory the run keeps the ids it was started with, this test's.
    std::string expected = c.Owner != 0      ? IdsOfLogin(c.Owner, c.Group)
                           : c.GameOwner != 0 ? IdsOfRootAsPlacer(c.GameOwner, c.Group)
                                              : IdsOf(ReadWholeFile("/proc/self/status"));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(games.ShapeOf(1), GameShape::New);
  }
}

// Games the account may not save: refused in words that say whose ids the
// run held. Root's run holds a group of its own beyond root's, which it
// gives up with root, also for an owner without a user-database entry.
TEST(RootRun, AGameTheDirectorysAccountMayNotSaveIsRefused) {
  SKIP_UNLESS_ROOT();
  ASSERT_EQ(getpwuid(Other), nullptr) << "the test needs an account without a user-database entry";
  ExtraGroup extra(RootsOwnGroup);
  ASSERT_TRUE(extra.Set());
  struct Case {
    const char* What;
    uid_t DirectoryOwner;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
  };
  const Case cases[] = {
      {"root's game, which all may read", Account, 0, 0, 0644},
      {"another account's, of a group the account is not in", Account, Other, Other, 0660},
      {"root's, of root's own group, for the account", Account, 0, RootsOwnGroup, 0660},
      {"root's, of root's own group, for an account without a user entry", Other, 0, RootsOwnGroup, 0660},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    GameSet games({5});
    Own(games.Path(), c.DirectoryOwner, c.DirectoryOwner, 0755);
    Own(games.Path() + "/WAR05.DAT", c.Owner, c.Group, c.Mode);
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

// A directory of root's that the account's group may write, as a shared
// door directory is (root:bbs 2775): root keeps root there.
constexpr mode_t SharedMode = 02775;

void PlaceLink(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  ASSERT_EQ(lchown(link.c_str(), Account, Account), 0) << link;
}

// The account's link to its own game, by a way through a directory only
// root may search: whether anything lies behind that directory is not told,
// by a reset, a reading or the words.
TEST(RootRun, AWayThroughADirectoryTheAccountMayNotSearchTellsNothingOfIt) {
  SKIP_UNLESS_ROOT();
  const std::string game = JoinLines(SampleGameLines(4));
  std::vector<std::string> seen;
  for (const char* arguments : {"1", "--check 1"}) {
    for (bool secretThere : {true, false}) {
      SCOPED_TRACE(std::string(arguments) + (secretThere ? ", the secret directory there" : ", none there"));
      ScratchDirectory scratch(GameDirectoryBase());
      const std::string secrets = MakeDirectory(scratch, "secrets", 0, 0, 0700);
      if (secretThere) MakeDirectory(scratch, "secrets/secret-dir", 0, 0, 0755);
      MakeDirectory(scratch, "home", Account, Account, 0755);
      scratch.Write("home/probe", game);
      Own(scratch.PathOf("home/probe"), Account, Account, 0644);
      const std::string games = MakeDirectory(scratch, "games", 0, Account, SharedMode);
      PlaceLink(secrets + "/secret-dir/../../home/probe", games + "/WAR01.DAT");
      std::vector<std::string> words = {"--check", "1"};
      ProgramRun run = RunKelvor(arguments[0] == '-' ? words : std::vector<std::string>{"1"}, {games});
      ExpectReport(run, 5);
      seen.push_back(std::to_string(run.Status) + " " + run.Out + run.Err);
      EXPECT_EQ(scratch.Read("home/probe"), game);
      EXPECT_EQ(ScratchDirectory::NamesIn(scratch.PathOf("home")), std::vector<std::string>{"probe"});
    }
    EXPECT_EQ(seen[seen.size() - 2], seen.back()) << "the run tells whether the secret directory is there";
  }
  EXPECT_NE(seen[0].find("WAR01.DAT: access denied: the account that placed it may not reach, read and write it"),
            std::string::npos)
      << seen[0];
}

// The account's link, in a shared directory, to its mailbox in a directory
// of a group it is not in (root:mail 2775, as /var/mail is): only the group
// may make files there, and the account could not have saved it itself.
TEST(RootRun, AGameInADirectoryOfAGroupTheAccountIsNotInIsNotSaved) {
  SKIP_UNLESS_ROOT();
  constexpr gid_t Mail = 1235;
  gid_t group = 0;
  std::vector<gid_t> accountGroups = LoginGroups(Account, group);
  ASSERT_EQ(std::count(accountGroups.begin(), accountGroups.end(), Mail), 0);
  const std::string box = JoinLines(SampleGameLines(5));
  for (const char* argument : {"", "--check"}) {
    SCOPED_TRACE(*argument != '\0' ? "checked" : "run");
    ScratchDirectory scratch(GameDirectoryBase());
    const std::string mail = MakeDirectory(scratch, "mail", 0, Mail, 02775);
    scratch.Write("mail/account", box);
    Own(mail + "/account", Account, Mail, 0660);
    const std::string games = MakeDirectory(scratch, "games", 0, Account, SharedMode);
    PlaceLink("../mail/account", games + "/WAR01.DAT");
    std::vector<std::string> arguments = {"1"};
    if (*argument != '\0') arguments.insert(arguments.begin(), argument);
    ProgramRun run = RunKelvor(arguments, {games});
    ExpectReport(run, 5);
    EXPECT_EQ(ConsoleLines(run.Err).back(),
              "WAR01.DAT: access denied: a link leads into a directory where the game's owner could not make "
              "its new file; move the game into the game directory (error 5)");
    EXPECT_EQ(scratch.Read("mail/account"), box);
    EXPECT_EQ(ScratchDirectory::NamesIn(mail), std::vector<std::string>{"account"});
  }
}

// In a shared directory of root's, each game is read and saved as the
// account that placed it: what that account may not read or reach is
// refused though root could; what it may, it saves as its own; root's own
// games are root's.
TEST(RootRun, InASharedDirectoryEachGameIsHandledAsItsPlacer) {
  SKIP_UNLESS_ROOT();
  struct Case {
    const char* What;
    const char* Target;  // the account's link's, from the game directory; none: the game lies there
    uid_t Owner;
    mode_t Mode;
    bool Saved;
  };
  const Case cases[] = {
      {"the account's game it may not read, behind its link", "../home/game", Account, 0200, false},
      {"the account's game it may not read, in the directory", nullptr, Account, 0200, false},
      {"the account's game in a directory it may not search", "../home/locked/game", Account, 0644, false},
      {"the account's game behind its link", "../home/game", Account, 0644, true},
      {"the account's game in the directory", nullptr, Account, 0644, true},
      {"root's game only root may read", nullptr, 0, 0600, true},
  };
  const std::string game = JoinLines(SampleGameLines(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ScratchDirectory scratch(GameDirectoryBase());
    const std::string games = MakeDirectory(scratch, "games", 0, Account, SharedMode);
    MakeDirectory(scratch, "home", Account, Account, 0755);
    MakeDirectory(scratch, "home/locked", 0, 0, 0700);
    const std::string path = c.Target == nullptr ? "games/WAR01.DAT" : "games/" + std::string(c.Target);
    scratch.Write(path, game);
    Own(scratch.PathOf(path), c.Owner, c.Owner, c.Mode);
    if (c.Target != nullptr) PlaceLink(c.Target, games + "/WAR01.DAT");
    ProgramRun run = RunKelvor({"1"}, {games});
    if (c.Saved) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(ShapeAgainst(scratch.Read(path), game), GameShape::New);
      struct stat saved;
      ASSERT_EQ(stat(scratch.PathOf(path).c_str(), &saved), 0);
      EXPECT_EQ(saved.st_uid, c.Owner);
    } else {
      ExpectReport(run, 5);
      EXPECT_EQ(ConsoleLines(run.Err).back(),
                "WAR01.DAT: access denied: the account that placed it may not reach, read and write it (in a "
                "directory of root's that others may write, a root run takes each game's placer's ids); give the "
                "game to that account (error 5)");
      EXPECT_EQ(scratch.Read(path), game);
    }
  }
}

// One run over games of two placers takes each game's own in turn: root's
// game only root may read is saved between two of the account's, and the
// account's last game, behind a directory only root may search, is refused.
TEST(RootRun, ARunOverGamesOfTwoPlacersTakesEachGamesOwn) {
  SKIP_UNLESS_ROOT();
  ScratchDirectory scratch(GameDirectoryBase());
  const std::string games = MakeDirectory(scratch, "games", 0, Account, SharedMode);
  MakeDirectory(scratch, "home", Account, Account, 0755);
  MakeDirectory(scratch, "home/locked", 0, 0, 0700);
  const std::string game = JoinLines(SampleGameLines(7));
  const std::vector<std::pair<std::string, uid_t>> files = {
      {"games/WAR01.DAT", Account}, {"games/WAR02.DAT", 0}, {"home/locked/game", Account}};
  for (const auto& [path, owner] : files) {
    scratch.Write(path, game);
    Own(scratch.PathOf(path), owner, owner, owner == 0 ? 0600 : 0644);
  }
  PlaceLink("../home/locked/game", games + "/WAR03.DAT");
  ProgramRun run = RunKelvor({"0"}, {games});
  ExpectReport(run, 5);
  const std::string last = ConsoleLines(run.Err).back();
  EXPECT_TRUE(last.starts_with("WAR03.DAT: access denied: the account that placed it may not reach")) << last;
  EXPECT_EQ(ShapeAgainst(scratch.Read("games/WAR01.DAT"), game), GameShape::New);
  EXPECT_EQ(ShapeAgainst(scratch.Read("games/WAR02.DAT"), game), GameShape::New);
  EXPECT_EQ(scratch.Read("home/locked/game"), game);
}

}  // namespace
