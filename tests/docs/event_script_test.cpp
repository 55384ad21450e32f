// The example nightly event script: it logs both of Kelvor's streams, ends
// with Kelvor's own exit status or with a status of its own for a night that
// did nothing though Kelvor ended 0, that overran its time limit or whose log
// could not be written, each with Kelvor's own words; appends to no log
// another account could have pointed elsewhere; and the documents show its
// words as it says them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/event_script.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"

namespace {

ProgramRun RunScript(const ScratchDirectory& scratch, const std::string& games, const std::string& log,
                     const std::string& kelvorFolder = "") {
  return RunEventScript(scratch, {games, log}, {}, kelvorFolder);
}

enum class Games { Present, OneIsADirectory, CorruptedTimeclock, None, NoDirectory };

void MakeGames(const std::string& games, Games kind) {
  if (kind != Games::NoDirectory) mkdir(games.c_str(), 0755);
  if (kind == Games::CorruptedTimeclock) {
    WriteWholeFile(games + "/WAR01.DAT", JoinLines(SampleGameLines(1)));
    WriteWholeFile(games + "/WAR03.DAT", GameWithTimeclock(3, RealLine(Days(100000))));
  } else if (kind != Games::None && kind != Games::NoDirectory) {
    WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
  }
  if (kind == Games::OneIsADirectory) mkdir((games + "/WAR01.DAT").c_str(), 0755);
}

struct Night {
  const char* What;
  Games Directory;
  int Status;
  std::string Said;   // on standard error, for cron to mail
  std::string Cause;  // Kelvor's own words for it, in that line
  bool SaysWhere;     // the line names the game directory and the log
  std::vector<std::string> Logged;  // in this order
};

TEST(EventScript, LogsTheRunAndEndsWithWhatTheNightDid) {
  const Night nights[] = {
      {"a good night",
       Games::Present,
       0,
       "",
       "",
       false,
       {" kelvor 0 in ", "Kelvor v2.40", "Processing game #3", "== status 0: "}},
      {"a game that is a directory",
       Games::OneIsADirectory,
       5,
       "kelvor-nightly: kelvor ended with status 5 in ",
       ": WAR01.DAT: access denied: ",
       true,
       {" kelvor 0 in ", "Kelvor v2.40", "Runtime error 005 at ", "== status 5: "}},
      {"a corrupted timeclock",
       Games::CorruptedTimeclock,
       65,
       "kelvor-nightly: the timeclock of game 3 in ",
       ": WAR03.DAT: the timeclock, ",
       true,
       {" kelvor 0 in ", "Processing game #1", "Timeclock or game 3 corrupted!  Inform Sysop!", "== status 65: "}},
      {"no game in the directory",
       Games::None,
       66,
       "kelvor-nightly: no game found in ",
       ": kelvor: no game here (no file WAR01.DAT to WAR255.DAT); ",
       true,
       {" kelvor 0 in ", "kelvor: no game here", "== status 66: "}},
      {"no game directory",
       Games::NoDirectory,
       1,
       "kelvor-nightly: cannot enter the game directory ",
       ": the name games on its way cannot be entered; ",
       false,
       {" kelvor 0 in ", "kelvor-nightly: cannot enter the game directory ", "== status 1: nothing done\n"}},
  };
  for (const Night& night : nights) {
   for (bool toStandardOutput : {false, true}) {
    SCOPED_TRACE(std::string(night.What) + (toStandardOutput ? ", logged to standard output" : ""));
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games");
    const std::string log = toStandardOutput ? "its standard output" : scratch.PathOf("kelvor.log");
    MakeGames(games, night.Directory);
    ProgramRun run = RunScript(scratch, games, toStandardOutput ? "-" : log);
    EXPECT_EQ(run.Status, night.Status) << run.Err;
    if (night.Said.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Err.find(night.Said), 0u) << run.Err;
      EXPECT_NE(run.Err.find(night.Cause), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    }
    if (night.SaysWhere) {
      EXPECT_NE(run.Err.find(" in " + games), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find("; see " + log + "\n"), std::string::npos) << run.Err;
    }
    const std::string logged = toStandardOutput ? run.Out : ReadWholeFile(log);
    size_t at = 0;
    for (const std::string& text : night.Logged) {
      at = logged.find(text, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << text << "\" in order in\n" << logged;
    }
   }
  }
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// What the night says of a failed night, as the documents show it: for the
// games in /bbs/doors/war and the log /var/log/kelvor/kelvor.log, on the
// night of the README's log, whose game 3 a caller played until 23:58:50.
std::vector<std::string> FailedNightsAsShown() {
  std::vector<std::string> said;
  for (Games kind : {Games::CorruptedTimeclock, Games::None, Games::OneIsADirectory}) {
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
    MakeGames(games, kind);
    if (kind == Games::CorruptedTimeclock)
      WriteWholeFile(games + "/WAR03.DAT", GameWithTimeclock(3, RealLine(Days(0, 86330, 86400))));
    // Under an emulator the preload is the emulated program's alone; the
    // folder is one of its own, as the emulator's own wrapper is the scratch's.
    mkdir(scratch.PathOf("frozen").c_str(), 0755);
    const std::string frozen = KelvorAfter(
        scratch.PathOf("frozen"), "export " + ShellWords(TargetEnvironment({"LD_PRELOAD=" KELVOR_FAKETIME, "FAKETIME=2026-12-22 23:45:01",
                                                                   "TZ=UTC", "NO_FAKE_STAT=1",
                                                                   "FAKETIME_DONT_FAKE_MONOTONIC=1"})));
    const std::string err = RunScript(scratch, games, log, frozen).Err;
    said.push_back(Replaced(Replaced(err.substr(0, err.find('\n')), log, "/var/log/kelvor/kelvor.log"), games,
                            "/bbs/doors/war"));
  }
  return said;
}

TEST(EventScript, EveryFailedNightShownIsOneTheScriptSays) {
  if (std::string(KELVOR_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime that fakes this target's clock";
  const std::vector<std::string> said = FailedNightsAsShown();
  std::vector<std::string> documents = {"README.md", "CONTRIBUTING.md", "man/kelvor.1", "man/kelvor-nightly.8"};
  for (const auto& entry : std::filesystem::directory_iterator(KELVOR_SOURCE_DIR "/docs")) {
    if (entry.path().extension() == ".md") documents.push_back("docs/" + entry.path().filename().string());
  }
  for (const std::string& document : documents) {
    // A man page's example lines go on indented, and its hyphens are escaped.
    const std::string text =
        Replaced(Replaced(ReadWholeFile(KELVOR_SOURCE_DIR "/" + document), "\\-", "-"), "\n  ", " ");
    std::set<std::string> shown;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      if (line.rfind("kelvor-nightly: ", 0) != 0) continue;
      shown.insert(line);
      EXPECT_NE(std::find(said.begin(), said.end(), line), said.end())
          << document << " shows \"" << line << "\", which the night does not say";
    }
    if (document == "README.md" || document == "man/kelvor-nightly.8") {
      for (const std::string& line : said) EXPECT_TRUE(shown.count(line)) << document << " does not show " << line;
    }
  }
}

TEST(EventScript, MakesANewLogReadableByItsGroupAlone) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
  mkdir(games.c_str(), 0755);
  WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
  const mode_t mask = umask(0);
  ProgramRun run = RunScript(scratch, games, log);
  umask(mask);
  EXPECT_EQ(run.Status, 0) << run.Err;
  struct stat made {};
  ASSERT_EQ(stat(log.c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
}

// The dry run judges the log and the way as the night would and ends as it
// would, but changes nothing: no game, and no log made.
struct DryRun {
  const char* What;
  Games Directory;
  bool LogIsALink;
  int Status;
  std::string Said;  // the line on standard error, from its start
  std::string Shown;  // on standard output: what kelvor --check said
};

TEST(EventScript, TheDryRunEndsAsTheNightWouldAndChangesNothing) {
  const DryRun dryRuns[] = {
      {"a good night", Games::Present, false, 0, "", "WAR03.DAT: would be reset"},
      {"a game that is a directory", Games::OneIsADirectory, false, 5,
       "kelvor-nightly: dry run: kelvor ended with status 5 in ", "WAR01.DAT: access denied: "},
      {"a corrupted timeclock", Games::CorruptedTimeclock, false, 65,
       "kelvor-nightly: dry run: the timeclock of game 3 in ", "WAR03.DAT: the timeclock, "},
      {"no game", Games::None, false, 66, "kelvor-nightly: dry run: no game found in ", "kelvor: no game here"},
      {"no game directory", Games::NoDirectory, false, 1, "kelvor-nightly: cannot enter the game directory ", ""},
      {"a log that is a link", Games::Present, true, 1, "kelvor-nightly: refusing the log ", ""},
  };
  for (const DryRun& dryRun : dryRuns) {
    SCOPED_TRACE(dryRun.What);
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
    MakeGames(games, dryRun.Directory);
    if (dryRun.LogIsALink) symlink("elsewhere", log.c_str());
    const std::vector<std::string> before = ScratchDirectory::NamesIn(games);
    const std::string third = ReadWholeFile(games + "/WAR03.DAT");
    ProgramRun run = RunEventScript(scratch, {"--check", games, log});
    EXPECT_EQ(run.Status, dryRun.Status) << run.Err;
    if (dryRun.Said.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      EXPECT_EQ(run.Err.find(dryRun.Said), 0u) << run.Err;
      EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    }
    EXPECT_NE(run.Out.find(dryRun.Shown), std::string::npos) << run.Out;
    EXPECT_EQ(ScratchDirectory::NamesIn(games), before);
    EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), third);
    struct stat made {};
    EXPECT_EQ(lstat(log.c_str(), &made) == 0, dryRun.LogIsALink) << "a log made";
  }
}

// What kelvor has open, listed into the night's log by a kelvor that starts
// by listing it.
TEST(EventScript, KelvorIsNotGivenTheLog) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
  MakeGames(games, Games::Present);
  mkdir(scratch.PathOf("listing").c_str(), 0755);
  const std::string listing = KelvorAfter(scratch.PathOf("listing"), "ls -l /proc/$$/fd/");
  ProgramRun run = RunScript(scratch, games, log, listing);
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::string logged = ReadWholeFile(log);
  EXPECT_NE(logged.find("pipe:"), std::string::npos) << "no listing in\n" << logged;
  EXPECT_EQ(logged.find("kelvor.log"), std::string::npos) << logged;
}

// A kelvor stopped (as the account it runs as may stop it) is ended at the
// time limit, also one that ignores SIGTERM; the night says so, and the next
// directory's night runs as its own.
TEST(EventScript, AStoppedNightIsEndedAtItsTimeLimitAndHeard) {
  const char* const stops[] = {"kill -STOP $$", "trap '' TERM; kill -STOP $$; exec sleep 1000"};
  for (const char* stop : stops) {
    SCOPED_TRACE(stop);
    ScratchDirectory scratch;
    const std::string stopped = scratch.PathOf("stopped"), other = scratch.PathOf("other");
    const std::string log = scratch.PathOf("kelvor.log");
    MakeGames(stopped, Games::Present);
    MakeGames(other, Games::Present);
    WriteWholeFile(stopped + "/STOP", "");
    mkdir(scratch.PathOf("stopping").c_str(), 0755);
    const std::string stopping =
        KelvorAfter(scratch.PathOf("stopping"), std::string("if [ -e STOP ]; then ") + stop + "; fi");
    const std::string game = ReadWholeFile(other + "/WAR03.DAT");
    ProgramRun run = RunEventShell(
        scratch, "\"$0\" --timeout 1 \"$1\" \"$3\"; first=$?; \"$0\" \"$2\" \"$3\"; echo $first $?",
        {stopped, other, log}, {}, stopping);
    EXPECT_EQ(run.Out, "124 0\n") << run.Err;
    EXPECT_EQ(run.Err, "kelvor-nightly: kelvor had not finished in " + stopped +
                           " after the time limit of 1 seconds and was ended; see " + log + "\n");
    const std::string logged = ReadWholeFile(log);
    EXPECT_NE(logged.find("== status 124: 0 games reset, 1 left as they were\n== "), std::string::npos) << logged;
    EXPECT_NE(logged.find("kelvor 0 in " + other + "\n"), std::string::npos) << logged;
    EXPECT_NE(ReadWholeFile(other + "/WAR03.DAT"), game) << "the next directory's night was not done";
  }
}

// A log on a full or read-only disk: the night still runs, its lines go to
// standard output, and one line names the log and the night's status.
struct UnwritableLog {
  const char* What;
  const char* Make;  // shell text, with the log's directory as $1
  Games Directory;
  std::string Why;
  std::string Night;  // how the line ends
};

TEST(EventScript, ALogThatCannotBeWrittenIsHeardAndHidesNoNight) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small or read-only disk needs root";
  const UnwritableLog unwritableLogs[] = {
      {"a full disk", "head -c 1M /dev/zero >\"$1/fill\" 2>/dev/null", Games::Present,
       "a write to it failed: the disk is full", "the night ended with status 0\n"},
      {"a full disk on a corrupted night", "head -c 1M /dev/zero >\"$1/fill\" 2>/dev/null",
       Games::CorruptedTimeclock, "a write to it failed: the disk is full",
       "the night ended with status 65: the timeclock of game 3 in "},
      {"a read-only disk", "mount -o remount,ro \"$1\"", Games::Present,
       "it cannot be opened for appending: the file system is read-only", "the night ended with status 0\n"},
  };
  for (const UnwritableLog& unwritable : unwritableLogs) {
    SCOPED_TRACE(unwritable.What);
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), logs = scratch.PathOf("logs"), log = logs + "/kelvor.log";
    MakeGames(games, unwritable.Directory);
    mkdir(logs.c_str(), 0755);
    const std::string game = ReadWholeFile(games + "/WAR03.DAT");
    ProgramRun run = RunEventShell(scratch,
                                   "mount -t tmpfs -o size=4k,mode=0755 tmpfs \"$1\" && : >\"$1/kelvor.log\" || exit 90\n" +
                                       std::string(unwritable.Make) +
                                       "\n\"$0\" --check \"$2\" \"$1/kelvor.log\" >/dev/null 2>&1; echo \"dry $?\"\n"
                                       "\"$0\" \"$2\" \"$1/kelvor.log\"; echo \"night $?\"",
                                   {logs, games}, InPrivateMounts);
    EXPECT_NE(run.Out.find("\nnight 74\n"), std::string::npos) << run.Out << run.Err;
    EXPECT_EQ(run.Err.find("kelvor-nightly: the log " + log + " could not be written (" + unwritable.Why +
                           "), so its lines are on standard output; " + unwritable.Night),
              0u)
        << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    EXPECT_NE(run.Out.find(" kelvor 0 in " + games + "\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\n== status "), std::string::npos) << run.Out;
    EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT") == game, unwritable.Directory == Games::CorruptedTimeclock)
        << "the night's own work";
    if (unwritable.Why.starts_with("it cannot be opened for appending")) {
      EXPECT_EQ(run.Out.find("dry 74\n"), 0u) << "the dry run sees it: " << run.Out;
    }
  }
}

// A log the night must not append to: made in `logs` (which it may
// change), beside `victim`, a root-only file the night must leave as it was,
// in a directory where no log may appear.
struct HostileLog {
  const char* What;
  // Returns the log to give the night.
  std::string (*Make)(const std::string& logs, const std::string& victim);
  const char* Why;  // in the refusal
};

void ExpectRefused(const HostileLog& hostile) {
  SCOPED_TRACE(hostile.What);
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), logs = scratch.PathOf("logs");
  const std::string victim = scratch.PathOf("root-only/profile.sh");
  mkdir(games.c_str(), 0755);
  mkdir(logs.c_str(), 0755);
  mkdir(scratch.PathOf("root-only").c_str(), 0755);
  const std::string game = JoinLines(SampleGameLines(3));
  WriteWholeFile(games + "/WAR03.DAT", game);
  WriteWholeFile(victim, "root's own\n");
  const std::string log = hostile.Make(logs, victim);

  ProgramRun run = RunScript(scratch, games, log);
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(run.Err.find("kelvor-nightly: refusing the log " + log + ": " + hostile.Why), 0u) << run.Err;
  EXPECT_NE(run.Err.find("such as /var/log/kelvor/kelvor.log\n"), std::string::npos) << "what to do: " << run.Err;
  EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
  EXPECT_EQ(ScratchDirectory::NamesIn(scratch.PathOf("root-only")), std::vector<std::string>{"profile.sh"});
  EXPECT_EQ(ReadWholeFile(victim), "root's own\n");
  EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), game) << "refused before the run";
}

std::string InLogs(const std::string& logs) { return logs + "/kelvor.log"; }

std::string OpenToAll(const std::string& logs, mode_t mode) {
  chmod(logs.c_str(), mode);
  return InLogs(logs);
}

std::string RootOnlyFolder(const std::string& victim) { return victim.substr(0, victim.rfind('/')); }

TEST(EventScript, RefusesALogAnotherAccountCouldRedirect) {
  const HostileLog hostileLogs[] = {
      {"a link to a root-only file",
       [](const std::string& logs, const std::string& victim) {
         symlink(victim.c_str(), InLogs(logs).c_str());
         return InLogs(logs);
       },
       "it is a symbolic link"},
      {"a link to where a file would be made",
       [](const std::string& logs, const std::string& victim) {
         symlink((RootOnlyFolder(victim) + "/new.sh").c_str(), InLogs(logs).c_str());
         return InLogs(logs);
       },
       "it is a symbolic link"},
      {"a hard link to a root-only file",
       [](const std::string& logs, const std::string& victim) {
         link(victim.c_str(), InLogs(logs).c_str());
         return InLogs(logs);
       },
       "it has more than one hard link"},
      {"a pipe, which would hold the night on being opened",
       [](const std::string& logs, const std::string&) {
         mkfifo(InLogs(logs).c_str(), 0644);
         return InLogs(logs);
       },
       "it is not a regular file"},
      {"a directory",
       [](const std::string& logs, const std::string&) {
         mkdir(InLogs(logs).c_str(), 0755);
         return InLogs(logs);
       },
       "it is not a regular file"},
      {"in a directory anyone may write", [](const std::string& logs, const std::string&) { return OpenToAll(logs, 0777); },
       "its directory may be written by others"},
      {"in a sticky directory anyone may write",
       [](const std::string& logs, const std::string&) { return OpenToAll(logs, 01777); },
       "its directory may be written by others"},
      {"in a directory whose access list lets another account write",
       [](const std::string& logs, const std::string&) {
         EXPECT_EQ(std::system(("setfacl -m u:65534:rwx " + logs).c_str()), 0);
         return InLogs(logs);
       },
       "its directory may be written by others"},
  };
  for (const HostileLog& hostile : hostileLogs) ExpectRefused(hostile);
}

// An account's own directory, or one its group may write, is as open to it
// as a directory anyone may write.
TEST(EventScript, RefusesALogWhereAnotherAccountOrItsGroupMayWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a directory to another account needs root";
  const HostileLog hostileLogs[] = {
      {"in another account's directory",
       [](const std::string& logs, const std::string&) {
         EXPECT_EQ(chown(logs.c_str(), 65534, 0), 0);
         return InLogs(logs);
       },
       "its directory may be written by others"},
      {"in a directory another group may write",
       [](const std::string& logs, const std::string&) {
         EXPECT_EQ(chown(logs.c_str(), 0, 65534), 0);
         return OpenToAll(logs, 0775);
       },
       "its directory may be written by others"},
      {"through another account's link in a sticky directory anyone may write",
       [](const std::string& logs, const std::string& victim) {
         OpenToAll(logs, 01777);
         symlink(RootOnlyFolder(victim).c_str(), (logs + "/elsewhere").c_str());
         EXPECT_EQ(lchown((logs + "/elsewhere").c_str(), 65534, 65534), 0);
         return logs + "/elsewhere/kelvor.log";
       },
       "the link elsewhere on its way lies in a directory others may write"},
  };
  for (const HostileLog& hostile : hostileLogs) ExpectRefused(hostile);
}

// The directories above the log's own may be others' to write, as Ubuntu's
// /var/log is: walked by handles, no swap there leads the log elsewhere.
TEST(EventScript, TakesALogWhoseOwnDirectoryIsClosedBelowOnesOthersMayWrite) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), open = scratch.PathOf("open");
  MakeGames(games, Games::Present);
  mkdir(open.c_str(), 0755);
  chmod(open.c_str(), 0777);
  mkdir((open + "/private").c_str(), 0755);
  ProgramRun run = RunScript(scratch, games, open + "/private/kelvor.log");
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(ReadWholeFile(open + "/private/kelvor.log").find("\n== status 0: 1 game reset, 0 left as they were\n"),
            std::string::npos);
}

// Under the service a name below /home, /root or /run/user is hidden by the
// unit's own fence: the line says so, and where to widen it; run by hand,
// it says what it always says.
TEST(EventScript, AWayTheServicesFenceHidesIsNamedSo) {
  ScratchDirectory scratch;
  const std::string games = "/home/kelvor-no-such-account/war";
  for (bool underTheService : {false, true}) {
    SCOPED_TRACE(underTheService ? "under the service" : "by hand");
    ProgramRun run = RunEventShell(scratch, std::string(underTheService ? "INVOCATION_ID=1 " : "") + "exec \"$0\" \"$1\" -",
                                   {games});
    EXPECT_EQ(run.Status, 1);
    const std::string start = "kelvor-nightly: cannot enter the game directory " + games +
                              ": the name kelvor-no-such-account on its way cannot be entered; ";
    EXPECT_EQ(run.Err, start + (underTheService ? "the service's fence hides /home (ProtectHome=): widen it with the "
                                                  "drop-in kelvor-nightly(8) gives\n"
                                                : "see that it is there and this account may enter it\n"));
  }
}

// A night appends its block while no one else holds the log's lock: one
// that found it held writes after its holder.
TEST(EventScript, ANightWaitsForTheLogsLock) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
  MakeGames(games, Games::Present);
  WriteWholeFile(log, "");
  ProgramRun run = RunEventShell(
      scratch, "(flock 9; sleep 1; echo holder >&9) 9>>\"$2\" & sleep 0.3; \"$0\" \"$1\" \"$2\"; wait",
      {games, log});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadWholeFile(log).find("holder\n== "), 0u) << ReadWholeFile(log);
}

const char Usage[] = "usage: kelvor-nightly [--check] [--timeout SECONDS] GAME_DIRECTORY [LOG_FILE]\n";

TEST(EventScript, WithoutAGameDirectoryShowsItsUsage) {
  ScratchDirectory scratch;
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{}, {"--check"}, {"--timeout"}}) {
    ProgramRun run = RunEventScript(scratch, arguments);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, Usage);
  }
  ProgramRun run = RunEventScript(scratch, {"--timeout", "0", "games"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "kelvor-nightly: the time limit must be a whole number of seconds above 0, not 0\n");
}

// Kelvor's version, as the built program says it.
std::string KelvorsVersion() {
  const std::string banner = RunKelvor({"--version"}).Out;
  const size_t at = banner.find(" v") + 2;
  return banner.substr(at, banner.find(' ', at) - at);
}

TEST(EventScript, SaysItsUsageAndVersionOnStandardOutput) {
  ScratchDirectory scratch;
  for (const char* option : {"--help", "-h"}) {
    ProgramRun run = RunEventScript(scratch, {option});
    EXPECT_EQ(run.Status, 0) << option;
    EXPECT_EQ(run.Out.find(Usage), 0u) << option << ": " << run.Out;
    EXPECT_NE(run.Out.find("--timeout SECONDS"), std::string::npos);
    EXPECT_EQ(run.Err, "");
  }
  ProgramRun run = RunEventScript(scratch, {"--version"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "kelvor-nightly (Kelvor) " + KelvorsVersion() + "\n");
  EXPECT_EQ(run.Err, "");
}

}  // namespace
