// Root's night, run by the event script, where a less trusted BBS account
// owns part of the way: no account sends the night into a directory it does
// not own, nor root's log into a directory it chose, by links, by moving
// directories or by swapping names while the script walks; and the default
// log works as the README has it on Debian's and Ubuntu's /var/log, where no
// account can pin it with a hard link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.hpp"
#include "support/event_script.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/sweep_size.hpp"

namespace {

const uid_t Account = 65534;  // the BBS account, as the tests have it
const uid_t Other = 4242;     // another account, with no entry in /etc/passwd

#define SKIP_UNLESS_ROOT() \
  if (geteuid() != 0) GTEST_SKIP() << "other accounts' directories and links need root to make"

// A directory of `owner` and its group of the same number.
std::string Made(const std::string& path, uid_t owner, mode_t mode) {
  mkdir(path.c_str(), 0700);
  EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path;
  chmod(path.c_str(), mode);
  return path;
}

// Games 1 and 3 in `directory`, owned by `owner`; returns game 3's bytes.
std::string GamesOf(const std::string& directory, uid_t owner) {
  PutGame(directory, 1);
  const std::string third = PutGame(directory, 3);
  for (const char* name : {"/WAR01.DAT", "/WAR03.DAT"}) EXPECT_EQ(chown((directory + name).c_str(), owner, owner), 0);
  return third;
}

void LinkAs(uid_t owner, const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
  ASSERT_EQ(lchown(link.c_str(), owner, owner), 0);
}

// A way to the games below a scratch directory of root's that every account
// may search, where `bbs` and `bbs/doors` are the account's, `own` is the
// account's games, `other` another account's and `roots` root's.
struct Way {
  const char* What;
  void (*Make)(const std::string& scratch);
  std::string Games;    // the game directory given
  std::string Refused;  // the reason in the refusal; empty: the night runs
  std::string Entered;  // the games the night then resets
};

void Move(const std::string& scratch, const std::string& from, const std::string& to) {
  ASSERT_EQ(rename((scratch + "/" + from).c_str(), (scratch + "/" + to).c_str()), 0);
}

const char War[] = "bbs/doors/war";

// The bytes of each game 3 below `scratch`, by the path it is at.
std::vector<std::pair<std::string, std::string>> ThirdGames(const std::string& scratch) {
  std::vector<std::pair<std::string, std::string>> games;
  for (const char* directory : {"own", "other", "roots", "bbs/doors/war"}) {
    const std::string path = scratch + "/" + directory + "/WAR03.DAT";
    struct stat file {};
    if (lstat(path.c_str(), &file) == 0) games.emplace_back(std::filesystem::canonical(path), ReadWholeFile(path));
  }
  return games;
}

TEST(EventScriptAttack, TheWayToTheGamesLeadsIntoNoDirectoryTheAccountDoesNotOwn) {
  SKIP_UNLESS_ROOT();
  const Way ways[] = {
      {"the account's link to another account's directory",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/other", scratch + "/" + War); }, War,
       "the link war on its way lies where account 65534 may write, and leads into a directory of account 4242"},
      {"the account's link to root's directory",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/roots", scratch + "/" + War); }, War,
       "the link war on its way lies where account 65534 may write, and leads into a directory of account 0"},
      {"a link of root's to root's directory, moved into the account's directory",
       [](const std::string& scratch) { LinkAs(0, scratch + "/roots", scratch + "/" + War); }, War,
       "the link war on its way lies where account 65534 may write, and leads into a directory of account 0"},
      {"another account's directory moved into the account's",
       [](const std::string& scratch) { Move(scratch, "other", War); }, War,
       "the directory war on its way belongs to account 4242, but lies where account 65534 may write"},
      {"the account's link in a sticky directory of root's",
       [](const std::string& scratch) {
         Made(scratch + "/shared", 0, 01777);
         LinkAs(Account, scratch + "/roots", scratch + "/shared/war");
       },
       "shared/war", "the link war on its way lies in a directory others may write"},
      {"the account's own directory", [](const std::string& scratch) { Move(scratch, "own", War); }, War, "", War},
      {"the account's own directory, through its own link",
       [](const std::string& scratch) { LinkAs(Account, scratch + "/own", scratch + "/" + War); }, War, "", "own"},
      {"root's directory in the account's", [](const std::string& scratch) { Move(scratch, "roots", War); }, War,
       "", War},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    Made(Made(scratch.PathOf("bbs"), Account, 0755) + "/doors", Account, 0755);
    GamesOf(Made(scratch.PathOf("own"), Account, 0755), Account);
    GamesOf(Made(scratch.PathOf("other"), Other, 0700), Other);
    GamesOf(Made(scratch.PathOf("roots"), 0, 0755), 0);
    way.Make(scratch.Path());
    const auto before = ThirdGames(scratch.Path());
    const std::string games = scratch.PathOf(way.Games), log = scratch.PathOf("kelvor.log");
    ProgramRun run = RunEventScript(scratch, {games, log});
    if (way.Refused.empty()) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(ReadWholeFile(log).find(" kelvor 0 in " + scratch.PathOf(way.Entered) + "\n"), std::string::npos)
          << "the directory as entered: " << ReadWholeFile(log);
    } else {
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, "kelvor-nightly: refusing the game directory " + games + ": " + way.Refused +
                             "; no account may lead root's night into a directory it does not own\n");
      EXPECT_EQ(ReadWholeFile(log), "") << "refused before the night";
    }
    for (const auto& [path, bytes] : before) {
      const bool reset =
          way.Refused.empty() && path == std::filesystem::canonical(scratch.PathOf(way.Entered) + "/WAR03.DAT");
      EXPECT_EQ(ReadWholeFile(path) != bytes, reset) << path;
    }
  }
}

// The account swaps its own directory and its link to a directory of
// root's, in a sticky directory, as fast as it can (fs.protected_symlinks
// off, so that the kernel follows the link for root): the walk ends 1
// whenever a link was followed, and never puts root's log, nor root's
// night, in the directory the link leads to.
int Runs() { return SweepKnob("KELVOR_ATTACK_RUNS", 300 / SweepSampling); }

int SwapForEver(const std::string& one, const std::string& other, int ready) {
  if (setgroups(0, nullptr) != 0 || setresgid(Account, Account, Account) != 0 ||
      setresuid(Account, Account, Account) != 0)
    return 1;
  SignalReady(ready);
  for (;;) renameat2(AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
}

struct Swapped {
  std::string Scratch, Own, Chosen;  // the account's directory, and root's its link leads to
};

TEST(EventScriptAttack, NamesSwappedDuringTheWalkNeverLeadTheNightElsewhere) {
  SKIP_UNLESS_ROOT();
  KernelSetting unprotected("fs/protected_symlinks", "0");
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  for (bool swappingTheLogsWay : {true, false}) {
    SCOPED_TRACE(swappingTheLogsWay ? "on the log's way" : "on the games' way");
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string shared = Made(scratch.PathOf("shared"), 0, 01777);
    const std::string own = Made(shared + "/own", Account, 0755), chosen = Made(scratch.PathOf("chosen"), 0, 0755);
    LinkAs(Account, chosen, shared + "/link");
    const std::string game = GamesOf(chosen, 0);
    const std::string roots = Made(scratch.PathOf("roots"), 0, 0755);
    GamesOf(roots, 0);
    ChildProcess swapper([&](int ready) { return SwapForEver(own, shared + "/link", ready); });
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
    EXPECT_EQ(ended[1] + (swappingTheLogsWay ? 0 : ended[66]), Runs())
        << "refused (1) or, on the games' way, in the account's own directory, which holds no game (66)";
  }
}

// The crontab line of the README's first screen, as a command for sh whose
// $0 is the script and $1 the game directory, in place of the installed
// script and /bbs/doors/war.
std::string FirstScreensNight() {
  const std::string readme = ReadWholeFile(KELVOR_SOURCE_DIR "/README.md");
  const size_t start = readme.find("\n45 23 * * * ") + 13;
  std::string command = readme.substr(start, readme.find('\n', start) - start);
  EXPECT_EQ(command.find('#'), std::string::npos) << "a comment in the command: " << command;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"/usr/sbin/kelvor-nightly", "sh \"$0\""},
                                 {"/bbs/doors/war", "\"$1\""}}) {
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
// account 65534, the script's full path: an account's PATH has no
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
  Replace(night, "/usr/sbin/kelvor-nightly", "sh \"$0\"");
  Replace(night, "/bbs/doors/war", "\"$1\"");
  ScratchDirectory scratch;
  chmod(scratch.Path().c_str(), 0755);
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
struct Layout {
  const char* What;
  const char* Group;  // of /var/log
  const char* Mode;
  std::string Accounts, Groups;  // lines added to /etc/passwd and /etc/group
  std::string Out;  // the dry run's, the nights' and the pin's statuses, and the log directory's owner and mode
};

// The README's first-screen line, run unchanged with /var/log a memory disk
// of a scratch machine's own, twice around the account's try to hard-link
// the log into a directory of its own on that disk (fs.protected_hardlinks
// off, so that only the log's directory stands in its way).
TEST(EventScriptAttack, TheFirstScreensNightWorksWhereSysopsAreAndItsLogCannotBePinned) {
  SKIP_UNLESS_ROOT();
  KernelSetting unprotected("fs/protected_hardlinks", "0");
  if (!unprotected.Set()) GTEST_SKIP() << "fs.protected_hardlinks cannot be set here";
  const std::string passed = "dry 0 []\nnight 0\n0 750\npin 1\nnight 0\n";
  const Layout layouts[] = {
      {"Debian's /var/log", "0", "0755", "", "", passed},
      {"Ubuntu's /var/log, which its logging daemon's group may write", "4711", "0775",
       "kvsyslog:x:990:4711::/nonexistent:/usr/sbin/nologin\n", "kvsyslog:x:4711:kvsyslog\n", passed},
      {"a /var/log that a group holding a person's account may write", "4712", "0775",
       "kvperson:x:1500:1500::/home/kvperson:/bin/sh\n", "kvstaff:x:4712:kvperson\n",
       "dry 1 []\nnight 1\npin 1\nnight 1\n"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.What);
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string games = scratch.PathOf("games");
    mkdir(games.c_str(), 0755);
    PutGame(games, 3);
    WriteWholeFile(scratch.PathOf("passwd"), ReadWholeFile("/etc/passwd") + layout.Accounts);
    WriteWholeFile(scratch.PathOf("group"), ReadWholeFile("/etc/group") + layout.Groups);
    const std::string night = FirstScreensNight();
    ProgramRun run = RunEventShell(
        scratch,
        "mount -t tmpfs -o mode=" + std::string(layout.Mode) + " tmpfs /var/log && chown 0:" + layout.Group +
            " /var/log && mount --bind \"$2/passwd\" /etc/passwd && mount --bind \"$2/group\" /etc/group || exit 90\n"
            "sh \"$0\" --check \"$1\" >/dev/null; echo \"dry $? [$(ls /var/log)]\"\n" +
            night + "; echo \"night $?\"\n"
            "stat -c '%u %a' /var/log/kelvor 2>/dev/null\n"
            "mkdir /var/log/home && chown 65534 /var/log/home || exit 91\n"
            "setpriv --reuid=65534 --regid=65534 --clear-groups ln /var/log/kelvor/kelvor.log /var/log/home/pin"
            " 2>/dev/null; echo \"pin $?\"\n" +
            night + "; echo \"night $?\"\n",
        {games, scratch.Path()}, InPrivateMounts);
    EXPECT_EQ(run.Out, layout.Out) << run.Err;
    if (layout.Out == passed) {
      EXPECT_EQ(run.Err, "");
    } else {
      // The line recommends no log that would be refused.
      EXPECT_NE(run.Err.find("the directory log on its way may be written by others; give a log in a directory only "
                             "root and this account may write\n"),
                std::string::npos)
          << run.Err;
    }
  }
}

}  // namespace
