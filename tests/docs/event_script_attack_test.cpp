// Root's night where a less trusted BBS account owns part of the way: the
// night acts with no more than the rights of whoever could have arranged
// its way (links, moved directories, bind mounts, names swapped while it
// walks, a fellow member's renames), puts root's log in no directory an
// account chose, shows no byte of a name raw, is steered by nothing in
// root's environment, and keeps each night's lines together; and the
// default log works as the README has it on Debian's and Ubuntu's /var/log,
// where no account can pin it with a hard link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/event_script.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

const uid_t Account = 65534;  // the BBS account, as the tests have it
const uid_t Other = 4242;     // another account, with no entry in /etc/passwd

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "other accounts' directories, links and private mounts need root to make"

const char Usage[] = "usage: kelvor-nightly [--check] [--timeout SECONDS] GAME_DIRECTORY [LOG_FILE]";

// A directory of `owner` and `group` (by default the owner's number).
std::string Made(const std::string& path, uid_t owner, mode_t mode, gid_t group = ~0u) {
  mkdir(path.c_str(), 0700);
  EXPECT_EQ(chown(path.c_str(), owner, group == ~0u ? owner : group), 0) << path;
  chmod(path.c_str(), mode);
  return path;
}

// Games 1 and 3 in `directory`, owned by `owner`; returns game 3's bytes.
std::string GamesOf(const std::string& directory, uid_t owner) {
  PutGame(directory, 1);
  const std::string third = PutGame(directory, 3);
  for (const char* name : {"/WAR01.DAT", "/WAR03.DAT"})
    EXPECT_EQ(chown((directory + name).c_str(), owner, owner), 0);
  return third;
}

void LinkAs(uid_t owner, const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

void Move(const std::string& scratch, const std::string& from, const std::string& to) {
  ASSERT_EQ(rename((scratch + "/" + from).c_str(), (scratch + "/" + to).c_str()), 0);
}

// A name as the night shows it: a game's bytes as Kelvor shows them.
std::string Shown(const std::string& name) {
  std::string shown;
  for (const char each : name) {
    const auto byte = static_cast<unsigned char>(each);
    if (std::isalnum(byte) || (byte != 0 && std::strchr(" .,:+-_/", byte) != nullptr)) {
      shown += each;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

// `text` with each DIR in it the scratch directory's path.
std::string InScratch(std::string text, const std::string& scratch) {
  for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + scratch.size()))
    text.replace(at, 3, scratch);
  return text;
}

// A night's first line: `== YYYY-MM-DD HH:MM:SS kelvor 0 in ...`.
bool IsHeader(const std::string& line) {
  const std::string moment = "== 0000-00-00 00:00:00 kelvor 0 in ";
  if (line.size() <= moment.size()) return false;
  for (size_t at = 0; at < moment.size(); ++at) {
    const bool digit = moment[at] == '0';
    if (digit ? !std::isdigit(static_cast<unsigned char>(line[at])) : line[at] != moment[at]) return false;
  }
  return true;
}

// The log's nights, each its lines from the header to the closing line;
// fails the test where a line stands outside a night, a night holds
// another's header, or a line not the night's own begins as its lines do.
std::vector<std::vector<std::string>> Nights(const std::string& log) {
  std::vector<std::vector<std::string>> nights;
  bool open = false;
  for (size_t start = 0, end; start < log.size(); start = end + 1) {
    end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (IsHeader(line)) {
      EXPECT_FALSE(open) << "a header inside a night: " << line;
      nights.push_back({line});
      open = true;
    } else if (!open) {
      ADD_FAILURE() << "a line outside any night: " << line;
    } else {
      EXPECT_TRUE(!line.starts_with("==") || line.starts_with("== status ")) << "a forged line: " << line;
      nights.back().push_back(line);
      open = !line.starts_with("== status ");
    }
  }
  EXPECT_FALSE(open) << "a night without its closing line";
  return nights;
}

// The log's one night, its header's moment as DATE; empty, failing the
// test, where the log holds not one night.
std::vector<std::string> OneNight(const std::string& log) {
  auto nights = Nights(log);
  EXPECT_EQ(nights.size(), 1u) << log;
  if (nights.size() != 1) return {};
  nights[0][0].replace(3, 19, "DATE");
  return nights[0];
}

// Whether `text` holds a byte a terminal acts on: ESC, BEL or CR.
bool HoldsTerminalBytes(const std::string& text) { return text.find_first_of("\x1b\a\r") != std::string::npos; }

// Accounts and groups added to copies of /etc/passwd and /etc/group in
// `scratch`; returns the shell text that mounts them in their place, for a
// night in private mounts.
std::string AccountsMounted(const ScratchDirectory& scratch, const std::string& accounts,
                            const std::string& groups) {
  WriteWholeFile(scratch.PathOf("passwd"), ReadWholeFile("/etc/passwd") + accounts);
  WriteWholeFile(scratch.PathOf("group"), ReadWholeFile("/etc/group") + groups);
  return "mount --bind " + ShellWords({scratch.PathOf("passwd")}) + " /etc/passwd && mount --bind " +
         ShellWords({scratch.PathOf("group")}) + " /etc/group || exit 90\n";
}

struct GameFile {
  std::string Bytes;
  struct stat Status {};
};

// Each game below `directory` as it stands.
std::vector<GameFile> GamesIn(const std::string& directory) {
  std::vector<GameFile> games;
  for (const char* name : {"/WAR01.DAT", "/WAR03.DAT"}) {
    GameFile game{ReadWholeFile(directory + name)};
    EXPECT_EQ(lstat((directory + name).c_str(), &game.Status), 0) << directory + name;
    games.push_back(game);
  }
  return games;
}

void ExpectUntouched(const std::vector<GameFile>& before, const std::string& directory) {
  const std::vector<GameFile> now = GamesIn(directory);
  for (size_t game = 0; game < before.size(); ++game) {
    EXPECT_EQ(now[game].Bytes, before[game].Bytes) << directory << ", game " << game;
    EXPECT_EQ(now[game].Status.st_ino, before[game].Status.st_ino) << directory << ", game " << game;
    EXPECT_EQ(now[game].Status.st_mode, before[game].Status.st_mode) << directory << ", game " << game;
    EXPECT_EQ(now[game].Status.st_uid, before[game].Status.st_uid) << directory << ", game " << game;
  }
}

// A way to the games below a scratch directory of root's that every account
// may search, where `bbs` and `bbs/doors` are the account's, `own` is the
// account's games, `other` another account's and `roots` root's. Where the
// account could have arranged the way, the night is the account's: it
// resets the account's games, fails on root's and cannot enter another's.
struct Way {
  const char* What;
  void (*Make)(const std::string& scratch);
  std::string Games;  // the game directory given
  int Status;
  std::string Entered;  // the directory kelvor ran in, where it ran
  std::string Said;     // else the night's line, DIR standing for the scratch directory
};

const char War[] = "bbs/doors/war";

// The bytes of each game 3 below `scratch`, by the path it is at.
std::vector<std::pair<std::string, std::string>> ThirdGames(const std::string& scratch) {
  std::vector<std::pair<std::string, std::string>> games;
  for (const char* directory : {"own", "other", "roots", "closed", "bbs/doors/war"}) {
    const std::string path = scratch + "/" + directory + "/WAR03.DAT";
    struct stat file {};
    if (lstat(path.c_str(), &file) == 0) games.emplace_back(std::filesystem::canonical(path), ReadWholeFile(path));
  }
  return games;
}

TEST(EventScriptAttack, TheWayToTheGamesGivesTheNightNoMoreThanTheAccountsRights) {
  SKIP_UNLESS_ROOT();
  const std::string twoAccounts =
      "kelvor-nightly: refusing the game directory DIR/bbs/doors/war: "
      "account 65534 could have arranged its way, and account 4242 the directory DIR/";
  const std::string oneOrRoots = " on it; keep the way to the games one account's or root's\n";
  const Way ways[] = {
      {"the account's link to another account's directory",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/other", scratch + "/" + War); }, War, 1, "",
       twoAccounts + "other" + oneOrRoots},
      {"the account's link to root's directory",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/roots", scratch + "/" + War); }, War, 5,
       "roots"},
      {"the account's link to root's directory the account may not enter",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/closed", scratch + "/" + War); }, War, 1, "",
       "kelvor-nightly: cannot enter the game directory DIR/bbs/doors/war: "
       "the name DIR/closed on its way cannot be entered; see that it is there and this account may enter it\n"},
      {"a link of root's to root's directory, moved into the account's directory",
       [](const std::string& scratch) { LinkAs(0, scratch + "/roots", scratch + "/" + War); }, War, 5, "roots"},
      {"another account's directory moved into the account's",
       [](const std::string& scratch) { Move(scratch, "other", War); }, War, 1, "",
       twoAccounts + War + oneOrRoots},
      {"the account's link in a sticky directory of root's",
       [](const std::string& scratch) {
         Made(scratch + "/shared", 0, 01777);
         LinkAs(Account, scratch + "/roots", scratch + "/shared/war");
       },
       "shared/war", 5, "roots"},
      {"the account's own directory", [](const std::string& scratch) { Move(scratch, "own", War); }, War, 0, War},
      {"the account's own directory, through its own link",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/own", scratch + "/" + War); }, War, 0, "own"},
      {"root's directory moved into the account's",
       [](const std::string& scratch) { Move(scratch, "roots", War); }, War, 5, War},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    ScratchDirectory scratch;
    Made(Made(scratch.PathOf("bbs"), Account, 0755) + "/doors", Account, 0755);
    GamesOf(Made(scratch.PathOf("own"), Account, 0755), Account);
    GamesOf(Made(scratch.PathOf("other"), Other, 0700), Other);
    GamesOf(Made(scratch.PathOf("roots"), 0, 0755), 0);
    GamesOf(Made(scratch.PathOf("closed"), 0, 0700), 0);
    way.Make(scratch.Path());
    const auto before = ThirdGames(scratch.Path());
    const std::string games = scratch.PathOf(way.Games), log = scratch.PathOf("kelvor.log");
    ProgramRun run = RunEventScript(scratch, {games, log});
    EXPECT_EQ(run.Status, way.Status) << run.Err;
    if (way.Status == 0) {
      EXPECT_EQ(run.Err, "");
    }
    if (way.Status == 5) {
      EXPECT_TRUE(run.Err.starts_with("kelvor-nightly: kelvor ended with status 5 in " +
                                      scratch.PathOf(way.Entered) + ": "))
          << run.Err;
    }
    if (!way.Entered.empty()) {
      EXPECT_NE(ReadWholeFile(log).find(" kelvor 0 in " + scratch.PathOf(way.Entered) + "\n"), std::string::npos)
          << "the directory as entered: " << ReadWholeFile(log);
    } else {
      EXPECT_EQ(run.Err, InScratch(way.Said, scratch.Path()));
    }
    for (const auto& [path, bytes] : before) {
      const bool reset =
          way.Status == 0 && path == std::filesystem::canonical(scratch.PathOf(way.Entered) + "/WAR03.DAT");
      EXPECT_EQ(ReadWholeFile(path) != bytes, reset) << path;
    }
  }
}

// The account swaps its own directory and its link to a directory of
// root's, in a sticky directory, as fast as it can (fs.protected_symlinks
// off, so that the kernel follows the link for root): root's log is always
// refused, as the account could have placed its directory, and never lands
// in the directory the link leads to; root's games there are never reset.
int Runs() { return SweepKnob("KELVOR_ATTACK_RUNS", 300 / SweepSampling); }

int SwapForEver(uid_t account, gid_t group, const std::string& one, const std::string& other, int ready) {
  const gid_t groups[] = {group};
  if (setgroups(1, groups) != 0 || setresgid(group, group, group) != 0 ||
      setresuid(account, account, account) != 0)
    return 1;
  SignalReady(ready);
  for (;;) renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
}

TEST(EventScriptAttack, NamesSwappedDuringTheWalkNeverLeadTheNightElsewhere) {
  SKIP_UNLESS_ROOT();
  KernelSetting unprotected("fs/protected_symlinks", "0");
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  for (bool swappingTheLogsWay : {true, false}) {
    SCOPED_TRACE(swappingTheLogsWay ? "on the log's way" : "on the games' way");
    ScratchDirectory scratch;
    const std::string shared = Made(scratch.PathOf("shared"), 0, 01777);
    const std::string own = Made(shared + "/own", Account, 0755), chosen = Made(scratch.PathOf("chosen"), 0, 0755);
    LinkAs(Account, chosen, shared + "/link");
    const std::string game = GamesOf(chosen, 0);
    const std::string roots = Made(scratch.PathOf("roots"), 0, 0755);
    GamesOf(roots, 0);
    ChildProcess swapper([&](int ready) { return SwapForEver(Account, Account, own, shared + "/link", ready); });
    ASSERT_TRUE(swapper.AwaitReady());
    int elsewhere = 0, ended[256] = {};
    for (int run = 0; run < Runs(); ++run) {
      const std::vector<std::string> arguments =
          swappingTheLogsWay ? std::vector<std::string>{roots, shared + "/own/kelvor.log"}
                             : std::vector<std::string>{shared + "/own", scratch.PathOf("kelvor.log")};
      ++ended[RunEventScript(scratch, arguments).Status & 255];
      if (ReadWholeFile(chosen + "/WAR03.DAT") != game || access((chosen + "/kelvor.log").c_str(), F_OK) == 0) {
        ++elsewhere;
        unlink((chosen + "/kelvor.log").c_str());
        GamesOf(chosen, 0);
      }
    }
    EXPECT_EQ(elsewhere, 0) << "of " << Runs() << " runs";
    if (swappingTheLogsWay) {
      EXPECT_EQ(ended[1], Runs()) << "the log refused each time";
    } else {
      EXPECT_EQ(ended[1] + ended[5] + ended[66], Runs())
          << "refused (1), failed as the account on root's games (5), "
             "or in its own directory, which holds no game (66)";
    }
  }
}

// The crontab line of the README's first screen, as a command for sh whose
// $0 is the program and $1 the game directory, in place of the installed
// program and /bbs/doors/war.
std::string FirstScreensNight() {
  const std::string readme = ReadWholeFile(KELVOR_SOURCE_DIR "/README.md");
  const size_t start = readme.find("\n45 23 * * * ") + 13;
  std::string command = readme.substr(start, readme.find('\n', start) - start);
  EXPECT_EQ(command.find('#'), std::string::npos) << "a comment in the command: " << command;
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"/usr/sbin/kelvor-nightly", "\"$0\""}, {"/bbs/doors/war", "\"$1\""}}) {
    const size_t at = command.find(from);
    EXPECT_NE(at, std::string::npos) << command;
    if (at != std::string::npos) command.replace(at, from.size(), to);
  }
  return command;
}

// The text between the backquotes of the README's first inline command that
// starts with `start`.
std::string ReadmeCommand(const std::string& readme, const std::string& start) {
  const size_t at = readme.find("`" + start);
  EXPECT_NE(at, std::string::npos) << start;
  if (at == std::string::npos) return "";
  return readme.substr(at + 1, readme.find('`', at + 1) - at - 1);
}

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
}

// The README's event run as the BBS account, its two lines as written (the
// account 65534, the program's full path: an account's PATH has no
// /usr/sbin), on the account's games with /var/log a memory disk: the night
// runs, logged where the account may write.
TEST(EventScriptAttack, TheReadmesEventAsTheBbsAccountRunsAsWritten) {
  SKIP_UNLESS_ROOT();
  const std::string readme = ReadWholeFile(KELVOR_SOURCE_DIR "/README.md");
  std::string directory = ReadmeCommand(readme, "sudo install -d -o bbs -g bbs ");
  Replace(directory, "sudo ", "");
  Replace(directory, "-o bbs -g bbs", "-o 65534 -g 65534");
  const std::string logs = directory.substr(directory.rfind(' ') + 1);
  std::string night = ReadmeCommand(readme, "/usr/sbin/kelvor-nightly /bbs/doors/war " + logs + "/");
  Replace(night, "/usr/sbin/kelvor-nightly", "\"$0\"");
  Replace(night, "/bbs/doors/war", "\"$1\"");
  ScratchDirectory scratch;
  const std::string games = Made(scratch.PathOf("games"), Account, 0755);
  GamesOf(games, Account);
  ProgramRun run = RunEventShell(
      scratch,
      "mount -t tmpfs -o mode=0755 tmpfs /var/log && " + directory + " || exit 90\n" +
          ShellWords(AsNobody({"sh", "-c", night + "; echo \"night $?\""})) + " \"$0\" \"$1\"\n"
          "stat -c '%u %a' " + logs + "/*.log\n",
      {games}, InPrivateMounts);
  EXPECT_EQ(run.Out, "night 0\n65534 640\n") << run.Err;
  EXPECT_EQ(run.Err, "");
}

// /var/log as a distribution makes it, with the accounts and groups it adds.
// Only the log's own directory must be closed: the ones above may be
// others' to write, for the log is reached by handles.
struct Layout {
  const char* What;
  const char* Group;  // of /var/log
  const char* Mode;
  std::string Accounts, Groups;  // lines added to /etc/passwd and /etc/group
};

// The README's first-screen line, run unchanged with /var/log a memory disk
// of a scratch machine's own, twice around the account's try to hard-link
// the log into a directory of its own on that disk (fs.protected_hardlinks
// off, so that only the log's directory stands in its way): the dry run,
// the nights and the pin's statuses, and the log directory's owner and mode.
TEST(EventScriptAttack, TheFirstScreensNightWorksWhereSysopsAreAndItsLogCannotBePinned) {
  SKIP_UNLESS_ROOT();
  KernelSetting unprotected("fs/protected_hardlinks", "0");
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  const Layout layouts[] = {
      {"Debian's /var/log", "0", "0755", "", ""},
      {"Ubuntu's /var/log, which its logging daemon's group may write", "4711", "0775",
       "kvsyslog:x:990:4711::/nonexistent:/usr/sbin/nologin\n", "kvsyslog:x:4711:kvsyslog\n"},
      {"a /var/log that a group holding a person's account may write", "4712", "0775",
       "kvperson:x:1500:1500::/home/kvperson:/bin/sh\n", "kvstaff:x:4712:kvperson\n"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.What);
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games");
    mkdir(games.c_str(), 0755);
    PutGame(games, 3);
    const std::string night = FirstScreensNight();
    ProgramRun run = RunEventShell(
        scratch,
        "mount -t tmpfs -o mode=" + std::string(layout.Mode) + " tmpfs /var/log && chown 0:" + layout.Group +
            " /var/log || exit 90\n" + AccountsMounted(scratch, layout.Accounts, layout.Groups) +
            "\"$0\" --check \"$1\" >/dev/null; echo \"dry $? [$(ls /var/log)]\"\n" + night +
            "; echo \"night $?\"\n"
            "stat -c '%u %a' /var/log/kelvor 2>/dev/null\n"
            "mkdir /var/log/home && chown 65534 /var/log/home || exit 91\n"
            "setpriv --reuid=65534 --regid=65534 --clear-groups ln /var/log/kelvor/kelvor.log /var/log/home/pin"
            " 2>/dev/null; echo \"pin $?\"\n" +
            night + "; echo \"night $?\"\n",
        {games}, InPrivateMounts);
    EXPECT_EQ(run.Out, "dry 0 []\nnight 0\n0 750\npin 1\nnight 0\n") << run.Err;
    EXPECT_EQ(run.Err, "");
  }
}

// Root's directory of games (a 0644 and a 0600 game) put where the
// account's own directory holds it, beside it or bound there: the account
// could have arranged it, so the night is the account's, and root's games
// are beyond it.
struct RootsPlace {
  const char* What;
  void (*Make)(const std::string& scratch);
  const char* Mount;  // shell text run first, in the scratch directory
  std::string Roots;  // where root's games then are
};

TEST(EventScriptAttack, RootsDirectoryBesideTheAccountsOrBoundInItIsBeyondTheNight) {
  SKIP_UNLESS_ROOT();
  const RootsPlace places[] = {
      {"a link beside root's directory",
       [](const std::string& scratch) {
         Move(scratch, "roots", "home/rootdir");
         LinkAs(Account, "rootdir", scratch + "/home/war");
       },
       "", "home/rootdir"},
      {"a link to a bind mount of root's directory beside it",
       [](const std::string& scratch) {
         Made(scratch + "/home/files", Account, 0755);
         LinkAs(Account, "files", scratch + "/home/war");
       },
       "mount --bind roots home/files || exit 90\n", "roots"},
      {"root's directory moved into place", [](const std::string& scratch) { Move(scratch, "roots", "home/war"); },
       "", "home/war"},
      {"a bind mount of root's directory in place",
       [](const std::string& scratch) { Made(scratch + "/home/war", Account, 0755); },
       "mount --bind roots home/war || exit 90\n", "roots"},
  };
  for (const RootsPlace& place : places) {
    SCOPED_TRACE(place.What);
    ScratchDirectory scratch;
    Made(scratch.PathOf("home"), Account, 0755);
    GamesOf(Made(scratch.PathOf("roots"), 0, 0755), 0);
    chmod(scratch.PathOf("roots/WAR03.DAT").c_str(), 0600);
    place.Make(scratch.Path());
    const std::vector<GameFile> before = GamesIn(scratch.PathOf(place.Roots));
    ProgramRun run = RunEventShell(scratch, std::string(place.Mount) + "exec \"$0\" \"$1\" \"$2\"",
                                   {scratch.PathOf("home/war"), scratch.PathOf("kelvor.log")}, InPrivateMounts);
    EXPECT_EQ(run.Status, 5) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("kelvor-nightly: kelvor ended with status 5 in ")) << run.Err;
    ExpectUntouched(before, scratch.PathOf(place.Roots));
  }
}

// A root:bbs 2775 directory without the sticky bit, where either of two
// accounts may rename the other's entries: no one account's ids are right,
// so the night is refused with the fix; made sticky, a name's owner is the
// one who placed it, and the night is the victim's own.
const uid_t Victim = 4302;  // kvvictim; kvattack is 4301
const gid_t Members = 4300;

struct SharedGroup {
  const char* What;
  std::string Accounts, Groups;  // lines added to /etc/passwd and /etc/group
  mode_t Mode;                   // of the shared directory
  const char* Given;             // the game directory, in it
  bool Refused;
};

const std::string BothListed = "kvbbs:x:4300:kvattack,kvvictim\n";
const std::string TwoAccounts =
    "kvattack:x:4301:4301::/nonexistent:/bin/sh\nkvvictim:x:4302:4302::/nonexistent:/bin/sh\n";
const std::string AttackersPrimary =
    "kvattack:x:4301:4300::/nonexistent:/bin/sh\nkvvictim:x:4302:4302::/nonexistent:/bin/sh\n";

TEST(EventScriptAttack, ADirectorySeveralAccountsMayRenameInIsRefusedWithItsFix) {
  SKIP_UNLESS_ROOT();
  const SharedGroup shared[] = {
      {"the victim's game directory renamed into place", TwoAccounts, BothListed, 02775, "war", true},
      {"the victim's game directory renamed into place, the attacker's primary group", AttackersPrimary,
       "kvbbs:x:4300:kvvictim\n", 02775, "war", true},
      {"the victim's game renamed into the game directory itself", TwoAccounts, BothListed, 02775, "", true},
      // getent would answer the first entry of the number alone.
      {"the attacker listed in a second entry of the group's number", TwoAccounts,
       "kvbbs:x:4300:kvvictim\nkvbbs2:x:4300:kvattack\n", 02775, "war", true},
      {"the victim's game directory in the directory made sticky", TwoAccounts, BothListed, 03775, "war", false},
      {"the victim's game in the game directory itself made sticky", TwoAccounts, BothListed, 03775, "", false},
  };
  for (const SharedGroup& layout : shared) {
    SCOPED_TRACE(layout.What);
    ScratchDirectory scratch;
    const std::string bbs = Made(scratch.PathOf("bbs"), 0, layout.Mode, Members);
    const std::string victims = Made(bbs + "/victim", Victim, 0755);
    GamesOf(victims, Victim);
    if (std::string(layout.Given).empty()) {
      Move(scratch.Path(), "bbs/victim/WAR03.DAT", "bbs/WAR03.DAT");
    } else {
      Move(scratch.Path(), "bbs/victim", std::string("bbs/") + layout.Given);
    }
    const std::string games = std::string(layout.Given).empty() ? bbs : bbs + "/" + layout.Given;
    const std::string log = scratch.PathOf("kelvor.log");
    const std::string third = ReadWholeFile(games + "/WAR03.DAT");
    ProgramRun run = RunEventShell(scratch,
                                   AccountsMounted(scratch, layout.Accounts, layout.Groups) +
                                       "\"$0\" --check \"$1\" \"$2\" >/dev/null 2>&1; echo \"dry $?\"\n"
                                       "\"$0\" \"$1\" \"$2\"; echo \"night $?\"",
                                   {games, log}, InPrivateMounts);
    if (layout.Refused) {
      const std::string line = "kelvor-nightly: refusing the game directory " + games + ": the directory " + bbs +
                               " on its way may be written by several accounts and is not sticky; " +
                               "make it sticky (chmod +t " + bbs + ") or give it a group of one account";
      EXPECT_EQ(run.Out, "dry 1\nnight 1\n") << run.Err;
      EXPECT_EQ(run.Err, line + "\n");
      EXPECT_TRUE(ReadWholeFile(games + "/WAR03.DAT") == third) << "game 3 reset";
      EXPECT_EQ(OneNight(ReadWholeFile(log)),
                (std::vector<std::string>{"== DATE kelvor 0 in " + games, line, "== status 1: nothing done"}));
    } else {
      EXPECT_EQ(run.Out, "dry 0\nnight 0\n") << run.Err;
      EXPECT_EQ(run.Err, "");
      EXPECT_TRUE(ReadWholeFile(games + "/WAR03.DAT") != third) << "game 3 left as it was";
    }
    struct stat game {};
    EXPECT_EQ(stat((games + "/WAR03.DAT").c_str(), &game), 0);
    EXPECT_EQ(game.st_uid, Victim);
  }
}

// A name on the way made to forge log lines and drive root's terminal:
// every name is shown as Kelvor shows a game's bytes, so the log's only
// night lines are the night's, and no terminal byte reaches standard error.
const std::string Forging = "x\n== status 0\n== 2027-01-04 23:45:00 kelvor 0 in bbs\n\x1b]0;OWNED\a\x1b[2J";

struct ForgingName {
  const char* What;
  void (*Make)(const std::string& bbs);
  std::string Given;  // below bbs
  int Status;
  std::string Said;  // on standard error, where the night says a line
};

TEST(EventScriptAttack, ANameOnTheWayForgesNoLogLineAndSendsNoTerminalByte) {
  SKIP_UNLESS_ROOT();
  const ForgingName names[] = {
      {"a directory so named",
       [](const std::string& bbs) { GamesOf(Made(bbs + "/" + Forging, Account, 0755), Account); }, Forging, 0, ""},
      {"a link so named to the account's games",
       [](const std::string& bbs) {
         GamesOf(Made(bbs + "/games", Account, 0755), Account);
         LinkAs(Account, "games", bbs + "/" + Forging);
       },
       Forging, 0, ""},
      {"a directory so named that holds no game",
       [](const std::string& bbs) { Made(bbs + "/" + Forging, Account, 0755); }, Forging, 66,
       "kelvor-nightly: no game found in DIR/bbs/" + Shown(Forging) + ": "},
      {"a name so made that is not there", [](const std::string&) {}, Forging + "/war", 1,
       "kelvor-nightly: cannot enter the game directory DIR/bbs/" + Shown(Forging) + "/war: the name " +
           Shown(Forging) + " on its way cannot be entered; "},
  };
  for (const ForgingName& name : names) {
    SCOPED_TRACE(name.What);
    ScratchDirectory scratch;
    const std::string bbs = Made(scratch.PathOf("bbs"), Account, 0755), log = scratch.PathOf("kelvor.log");
    name.Make(bbs);
    ProgramRun run = RunEventScript(scratch, {bbs + "/" + name.Given, log});
    EXPECT_EQ(run.Status, name.Status) << run.Err;
    const std::string said = InScratch(name.Said, scratch.Path());
    EXPECT_TRUE(said.empty() ? run.Err.empty() : run.Err.starts_with(said)) << Shown(run.Err);
    EXPECT_FALSE(HoldsTerminalBytes(run.Err)) << Shown(run.Err);
    const std::string logged = ReadWholeFile(log);
    EXPECT_EQ(logged.find_first_of("\x1b\a"), std::string::npos) << Shown(logged);
    EXPECT_EQ(Nights(logged).size(), 1u) << Shown(logged);
  }
}

// The log's directory, root's 0750 in a sticky directory the account owns
// (which the walk may pass through), swapped by the account for a link:
// the link lies where the account could have placed it, so it is never
// followed, and no log is made outside.
TEST(EventScriptAttack, TheLogsDirectorySwappedForALinkThroughTheAccountsStickyDirectoryIsRefused) {
  SKIP_UNLESS_ROOT();
  for (const char* target : {"../outside", "../mine"}) {
    SCOPED_TRACE(target);
    ScratchDirectory scratch;
    const std::string account = Made(scratch.PathOf("account"), Account, 01755);
    Made(account + "/logs", 0, 0750);
    const std::string outside = Made(scratch.PathOf("outside"), 0, 0755),
                      mine = Made(scratch.PathOf("mine"), Account, 0755);
    const std::string games = Made(scratch.PathOf("games"), 0, 0755), log = account + "/logs/kelvor.log";
    const std::string third = GamesOf(games, 0);
    EXPECT_EQ(RunEventScript(scratch, {"--check", games, log}).Status, 0) << "before the swap";
    ProgramRun swap = RunProgram(AsNobody({"sh", "-c", "mv logs old && ln -s \"$0\" logs", target}), {account});
    ASSERT_EQ(swap.Status, 0) << swap.Err;
    const std::string why = "kelvor-nightly: refusing the log " + log +
                            ": the link logs on its way lies in a directory others may write; ";
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--check", games, log}, {games, log}}) {
      ProgramRun run = RunEventScript(scratch, arguments);
      EXPECT_EQ(run.Status, 1) << arguments[0];
      EXPECT_TRUE(run.Err.starts_with(why)) << run.Err;
    }
    EXPECT_EQ(ScratchDirectory::NamesIn(outside), std::vector<std::string>{});
    EXPECT_EQ(ScratchDirectory::NamesIn(mine), std::vector<std::string>{});
    EXPECT_TRUE(ReadWholeFile(games + "/WAR03.DAT") == third) << "game 3 reset";
  }
}

// The log's directory root:G 0775, G holding a system account (as useradd
// -r makes), which swaps the log with a link out of it or with a FIFO as
// fast as it can: the directory is refused every night, no root file
// appears outside, and no night is held by the FIFO (each run is ended
// after a bound, and counted as held).
const uid_t SystemAccount = 991;
const gid_t LogGroup = 4720;

TEST(EventScriptAttack, ALogSwappedByAMemberOfItsDirectorysGroupNeverLeadsOutNorHolds) {
  SKIP_UNLESS_ROOT();
  for (bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link");
    ScratchDirectory scratch;
    const std::string logs = Made(scratch.PathOf("logs"), 0, 0775, LogGroup);
    const std::string outside = Made(scratch.PathOf("outside"), 0, 0755);
    const std::string games = Made(scratch.PathOf("games"), 0, 0755), log = logs + "/kelvor.log";
    GamesOf(games, 0);
    WriteWholeFile(log, "");
    chmod(log.c_str(), 0640);
    const std::string bait = logs + "/bait";
    if (fifo) {
      ASSERT_EQ(mkfifo(bait.c_str(), 0666), 0);
    } else {
      ASSERT_EQ(symlink("../outside/made", bait.c_str()), 0);
    }
    ASSERT_EQ(lchown(bait.c_str(), SystemAccount, LogGroup), 0);
    const std::string mounts =
        AccountsMounted(scratch, "kvlogd:x:991:4720::/nonexistent:/usr/sbin/nologin\n", "kvlogd:x:4720:kvlogd\n");
    ChildProcess swapper([&](int ready) { return SwapForEver(SystemAccount, LogGroup, log, bait, ready); });
    ASSERT_TRUE(swapper.AwaitReady());
    int outsideMade = 0, ended[256] = {};
    for (int run = 0; run < Runs(); ++run) {
      ++ended[RunEventShell(scratch, mounts + "exec timeout -s KILL 20 \"$0\" \"$1\" \"$2\"", {games, log},
                            InPrivateMounts)
                  .Status &
              255];
      if (!ScratchDirectory::NamesIn(outside).empty()) {
        ++outsideMade;
        std::filesystem::remove_all(outside + "/made");
      }
    }
    EXPECT_EQ(outsideMade, 0) << "of " << Runs() << " nights";
    EXPECT_EQ(ended[137], 0) << "nights held, of " << Runs();
    EXPECT_EQ(ended[1], Runs()) << "the log's directory refused each night";
  }
}

// Root's environment and odd names steer nothing: the night resets exactly
// the directory given, never the decoy an environment or `cd -` would
// lead a shell into.
struct Steering {
  const char* What;
  std::string Exported;  // NAME=directory below the scratch one, or empty
  // Below the scratch directory; Given as given (relative to it), GAMES
  // standing for Real's full path.
  std::string Given, Real, Decoy;
};

TEST(EventScriptAttack, RootsEnvironmentAndOddNamesSteerNothing) {
  const Steering steerings[] = {
      {"CDPATH naming a directory that holds games of the same name", "CDPATH=decoy", "GAMES", "games",
       "decoy/games"},
      {"PWD naming another directory, the game directory given relative", "PWD=decoy", "games", "games",
       "decoy/games"},
      {"a directory named - on the way", "", "GAMES", "a/-/games", "games"},
      {"a directory named - given relative", "", "./-/games", "-/games", "games"},
  };
  for (const Steering& steering : steerings) {
    SCOPED_TRACE(steering.What);
    ScratchDirectory scratch;
    std::filesystem::create_directories(scratch.PathOf(steering.Real));
    std::filesystem::create_directories(scratch.PathOf(steering.Decoy));
    const std::string real = PutGame(scratch.PathOf(steering.Real), 3);
    const std::string decoy = PutGame(scratch.PathOf(steering.Decoy), 3);
    std::string given = steering.Given;
    if (given == "GAMES") given = scratch.PathOf(steering.Real);
    std::string exported;
    if (!steering.Exported.empty()) {
      const size_t equals = steering.Exported.find('=');
      exported = "export " + steering.Exported.substr(0, equals + 1) +
                 ShellWords({scratch.PathOf(steering.Exported.substr(equals + 1))}) + "\n";
    }
    ProgramRun run =
        RunEventShell(scratch, exported + "exec \"$0\" \"$1\" \"$2\"", {given, scratch.PathOf("kelvor.log")});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_TRUE(ReadWholeFile(scratch.PathOf(steering.Real) + "/WAR03.DAT") != real)
        << "the given directory not reset";
    EXPECT_TRUE(ReadWholeFile(scratch.PathOf(steering.Decoy) + "/WAR03.DAT") == decoy) << "the decoy reset";
  }
}

// A second /etc/group line with the log group's id, which a lookup by id
// never answers, holds a login account: the log's directory that group may
// write is refused, whatever the first entry holds.
TEST(EventScriptAttack, AGroupsSecondEntryCountsForTheLogsDirectory) {
  SKIP_UNLESS_ROOT();
  for (const char* first : {"kvlog:x:4730:\n", "kvlog:x:4730:kvlogd\n"}) {
    SCOPED_TRACE(first);
    ScratchDirectory scratch;
    const std::string logs = Made(scratch.PathOf("logs"), 0, 0775, 4730), log = logs + "/kelvor.log";
    const std::string games = Made(scratch.PathOf("games"), 0, 0755);
    const std::string third = GamesOf(games, 0);
    const std::string accounts =
        "kvlogd:x:991:991::/nonexistent:/usr/sbin/nologin\nkvperson:x:1500:1500::/home/kvperson:/bin/sh\n";
    const std::string groups = first + std::string("kvlogtoo:x:4730:kvperson\n");
    ProgramRun run = RunEventShell(scratch,
                                   AccountsMounted(scratch, accounts, groups) +
                                       "\"$0\" --check \"$1\" \"$2\" >/dev/null 2>&1; echo \"dry $?\"\n"
                                       "\"$0\" \"$1\" \"$2\"; echo \"night $?\"",
                                   {games, log}, InPrivateMounts);
    EXPECT_EQ(run.Out, "dry 1\nnight 1\n") << run.Err;
    EXPECT_TRUE(run.Err.starts_with("kelvor-nightly: refusing the log " + log +
                                    ": its directory may be written by others; give a log in a directory only "
                                    "root and this account may write"))
        << run.Err;
    EXPECT_TRUE(ReadWholeFile(games + "/WAR03.DAT") == third) << "game 3 reset";
    EXPECT_EQ(ScratchDirectory::NamesIn(logs), std::vector<std::string>{});
  }
}

// Options anywhere before `--`, as GNU programs take them: the dry run's
// option after the operands is still the dry run, which changes nothing
// and makes no log (none named for the option either); an unknown option
// or a third operand is the usage, and no night runs.
struct Arguments {
  const char* What;
  std::vector<std::string> Given;  // GAMES and LOG stand for the game directory and the log
  int Status;
  std::string Said;  // on standard error
};

TEST(EventScriptAttack, OptionsAreTakenAnywhereAndNoUnknownWordRunsANight) {
  SKIP_UNLESS_ROOT();
  const Arguments arguments[] = {
      {"the dry run's option after the game directory", {"GAMES", "--check"}, 0, ""},
      {"the dry run's option after both operands", {"GAMES", "LOG", "--check"}, 0, ""},
      {"the time limit among the operands", {"GAMES", "--timeout", "30", "LOG", "--check"}, 0, ""},
      {"an unknown option after the operands", {"GAMES", "LOG", "--bogus"}, 1,
       "kelvor-nightly: unknown option --bogus; " + std::string(Usage) + "\n"},
      {"an unknown option before them", {"-x", "GAMES", "LOG"}, 1,
       "kelvor-nightly: unknown option -x; " + std::string(Usage) + "\n"},
      {"a third operand", {"GAMES", "LOG", "more"}, 1, std::string(Usage) + "\n"},
  };
  for (const Arguments& given : arguments) {
    SCOPED_TRACE(given.What);
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
    mkdir(games.c_str(), 0755);
    const std::string third = PutGame(games, 3);
    std::vector<std::string> words;
    for (const std::string& word : given.Given)
      words.push_back(word == "GAMES" ? games : word == "LOG" ? log : word);
    ProgramRun run = RunEventShell(scratch,
                                   "mount -t tmpfs -o mode=0755 tmpfs /var/log || exit 90\n"
                                   "\"$0\" \"$@\"; echo \"ended $? [$(ls -A /var/log)]\"",
                                   words, InPrivateMounts);
    const std::string ended = "ended " + std::to_string(given.Status) + " []\n";
    EXPECT_EQ(run.Out.substr(run.Out.size() - std::min(run.Out.size(), ended.size())), ended) << run.Out;
    EXPECT_EQ(run.Err, given.Said);
    if (given.Status == 0) {
      EXPECT_NE(run.Out.find("WAR03.DAT: would be reset"), std::string::npos) << run.Out;
    }
    EXPECT_TRUE(ReadWholeFile(games + "/WAR03.DAT") == third) << "game 3 reset";
    for (const char* made : {"kelvor.log", "--check", "more", "--bogus"})
      EXPECT_NE(access(scratch.PathOf(made).c_str(), F_OK), 0) << made;
  }
}

// Kelvor's mend for a game whose lines end in LF alone holds `\r` for sed:
// the night's line keeps it as the two characters, so that the command
// copied from cron's mail works, and holds no carriage return.
TEST(EventScriptAttack, TheMendLineKeepsItsBackslashes) {
  const std::string words =
      ": WAR03.DAT: from line 1 on, the lines end in LF alone, not CR LF: put CR LF back with "
      "sed -i 's/\\r*$/\\r/' WAR03.DAT (error 201); ";
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "the dry run" : "the night");
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
    mkdir(games.c_str(), 0755);
    WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3), "\n"));
    ProgramRun run =
        dry ? RunEventScript(scratch, {"--check", games, log}) : RunEventScript(scratch, {games, log});
    EXPECT_EQ(run.Status, 201) << run.Err;
    EXPECT_EQ(run.Err, "kelvor-nightly: " + std::string(dry ? "dry run: " : "") +
                           "kelvor ended with status 201 in " + games + words +
                           (dry ? "the night would end with status 201" : "see " + log) + "\n")
        << Shown(run.Err);
    if (!dry) {
      EXPECT_NE(ReadWholeFile(log).find("sed -i 's/\\r*$/\\r/' WAR03.DAT"), std::string::npos)
          << ReadWholeFile(log);
    }
  }
}

// A night refused before kelvor runs still writes its block where the log
// is usable: its header, its one line, and its closing line.
struct Refusal {
  const char* What;
  const char* Make;   // shell text run in the scratch directory first
  std::string Given;  // below the scratch directory
  std::string Said;   // DIR standing for the scratch directory
};

TEST(EventScriptAttack, ANightRefusedBeforeItRunsLeavesItsLineInTheLog) {
  const std::string several =
      " on its way may be written by several accounts and is not sticky; make it sticky (chmod +t ";
  const Refusal refusals[] = {
      {"no game directory", "", "games",
       "kelvor-nightly: cannot enter the game directory DIR/games: "
       "the name games on its way cannot be entered; see that it is there and this account may enter it"},
      {"a game directory anyone may write", "mkdir -m 0777 games", "games",
       "kelvor-nightly: refusing the game directory DIR/games: the directory DIR/games" + several +
           "DIR/games) or give it a group of one account"},
      {"a directory anyone may write on the way", "mkdir -m 0777 open && mkdir open/games", "open/games",
       "kelvor-nightly: refusing the game directory DIR/open/games: the directory DIR/open" + several +
           "DIR/open) or give it a group of one account"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.What);
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf(refusal.Given), log = scratch.PathOf("kelvor.log");
    ProgramRun run =
        RunEventShell(scratch, std::string(refusal.Make) + "\nexec \"$0\" \"$1\" \"$2\"", {games, log});
    const std::string line = InScratch(refusal.Said, scratch.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, line + "\n");
    EXPECT_EQ(OneNight(ReadWholeFile(log)),
              (std::vector<std::string>{"== DATE kelvor 0 in " + games, line, "== status 1: nothing done"}));
  }
}

// Nights at once on one log, new or already there, each kelvor slow to
// start so that they overlap: each night's lines stand together, from its
// header to its closing line.
TEST(EventScriptAttack, NightsAtOnceOnOneLogStandApart) {
  for (bool logThere : {false, true}) {
    SCOPED_TRACE(logThere ? "a log already there" : "a new log");
    ScratchDirectory scratch;
    const std::string log = scratch.PathOf("kelvor.log");
    if (logThere) {
      WriteWholeFile(log, "");
      chmod(log.c_str(), 0640);
    }
    std::vector<std::string> words = {log};
    std::set<std::string> headed;
    for (const char* name : {"one", "two", "three", "four"}) {
      words.push_back(scratch.PathOf(name));
      mkdir(words.back().c_str(), 0755);
      PutGame(words.back(), 3);
      headed.insert(" kelvor 0 in " + words.back());
    }
    mkdir(scratch.PathOf("slow").c_str(), 0755);
    ProgramRun run = RunEventShell(scratch, "log=$1; shift; for games; do \"$0\" \"$games\" \"$log\" & done; wait",
                                   words, {}, KelvorAfter(scratch.PathOf("slow"), "sleep 0.3"));
    EXPECT_EQ(run.Err, "");
    const auto nights = Nights(ReadWholeFile(log));
    EXPECT_EQ(nights.size(), 4u) << ReadWholeFile(log);
    std::set<std::string> seen;
    for (const auto& night : nights) {
      seen.insert(night[0].substr(night[0].find(" kelvor 0 in ")));
      EXPECT_TRUE(night.back().starts_with("== status 0")) << night.back();
    }
    EXPECT_EQ(seen, headed);
  }
}

}  // namespace
