// The example nightly event script for a Windows BBS's event scheduler, run
// by cmd as the scheduler runs it: it logs both of Kelvor's streams, ends
// with Kelvor's own exit status or with 65 or 66 for a night that did
// nothing though Kelvor ended 0, and appends to no log another account could
// have pointed elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"

namespace {

enum class Games { Present, OneIsADirectory, CorruptedTimeclock, None, NoDirectory };

struct Night {
  const char* What;
  Games Directory;
  int Status;
  std::string Said;                 // on standard error, for the scheduler's log
  std::vector<std::string> Logged;  // in this order
};

// cmd takes a script's and a folder's names with backslashes only.
std::string Native(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

// A folder `bbs` in `scratch` with the script and the kelvor.exe beside it.
std::string MakeBbsFolder(const ScratchDirectory& scratch) {
  const std::string bbs = scratch.PathOf("bbs");
  std::filesystem::create_directory(bbs);
  std::filesystem::copy_file(KELVOR_BINARY, bbs + "/kelvor.exe");
  std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/kelvor-nightly.cmd", bbs + "/kelvor-nightly.cmd");
  return bbs;
}

// The run's first log line, its moment as the Linux script logs it and not
// in the locale's words (1/2/2027 11:45 PM).
const std::regex IsoMomentLine("^== [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} kelvor 0 in ");

TEST(WindowsEventScript, LogsTheRunAndEndsWithKelvorsStatus) {
  const Night nights[] = {
      {"a good night", Games::Present, 0, "",
       {" kelvor 0 in ", "Kelvor v2.40", "Processing game #3", "== status 0\r\n"}},
      {"a game that is a directory", Games::OneIsADirectory, 5, "kelvor-nightly: kelvor ended with status 5 in ",
       {" kelvor 0 in ", "Kelvor v2.40", "Runtime error 005 at ", "== status 5\r\n"}},
      {"a corrupted timeclock", Games::CorruptedTimeclock, 65, "kelvor-nightly: the timeclock of game 3 in ",
       {" kelvor 0 in ", "Processing game #1", "Timeclock or game 3 corrupted!  Inform Sysop!", "== status 0\r\n"}},
      {"no game in the directory", Games::None, 66, "kelvor-nightly: no game found in ",
       {" kelvor 0 in ", "kelvor: no game here", "== status 0\r\n"}},
      {"no game directory", Games::NoDirectory, 1, "", {}},
  };
  for (const Night& night : nights) {
    SCOPED_TRACE(night.What);
    ScratchDirectory scratch;
    // The script runs the kelvor.exe beside it and logs beside it.
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games");
    if (night.Directory != Games::NoDirectory) std::filesystem::create_directory(games);
    if (night.Directory == Games::CorruptedTimeclock) {
      WriteWholeFile(games + "/WAR01.DAT", JoinLines(SampleGameLines(1)));
      WriteWholeFile(games + "/WAR03.DAT", GameWithTimeclock(3, RealLine(Days(100000))));
    } else if (night.Directory == Games::Present || night.Directory == Games::OneIsADirectory) {
      WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
    }
    if (night.Directory == Games::OneIsADirectory) std::filesystem::create_directory(games + "/WAR01.DAT");
    ProgramRun run = RunProgram({"cmd", "/c", Native(bbs + "/kelvor-nightly.cmd"), Native(games)}, {scratch.Path()});
    EXPECT_EQ(run.Status, night.Status) << run.Err;
    if (night.Said.empty()) {
      EXPECT_EQ(run.Err.find("kelvor ended"), std::string::npos) << run.Err;
    } else {
      EXPECT_NE(run.Err.find(night.Said), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find(" in " + Native(games)), std::string::npos) << run.Err;
      EXPECT_NE(run.Err.find("see " + Native(bbs + "/kelvor.log") + "\r\n"), std::string::npos) << run.Err;
      EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    }
    const std::string logged = night.Logged.empty() ? "" : ReadWholeFile(bbs + "/kelvor.log");
    if (!logged.empty()) {
      EXPECT_TRUE(std::regex_search(logged, IsoMomentLine)) << logged;
    }
    size_t at = 0;
    for (const std::string& text : night.Logged) {
      at = logged.find(text, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << text << "\" in order in\n" << logged;
    }
  }
}

// What Windows tells of a log's folder and of a file's names comes from
// icacls and fsutil, which wine does not carry out: the folder `tools`, put
// first in PATH, holds stand-ins that say what a real system would.
struct HostileLog {
  const char* What;
  const char* Icacls;  // the lines icacls prints of the log's folder
  const char* Fsutil;  // the names `fsutil hardlink list` prints of the log; none: it cannot tell
  bool LogIsAFolder;
  const char* Why;  // in the refusal, or nullptr: the log is taken
};

// A stand-in that prints nothing fails, as fsutil does where it cannot tell.
void WriteStandIn(const std::string& tools, const std::string& name, const std::string& lines) {
  std::string script = "@echo off\r\n";
  for (const std::string& line : SplitLines(lines)) script += "echo " + line + "\r\n";
  WriteWholeFile(tools + "/" + name + ".cmd", script + (lines.empty() ? "exit /b 1\r\n" : "exit /b 0\r\n"));
}

TEST(WindowsEventScript, RefusesALogAnotherAccountCouldRedirect) {
  const char* const lockedFolder = "C:\\BBS\\KELVOR NT AUTHORITY\\SYSTEM:(OI)(CI)(F)\r\n"
                                   "                BUILTIN\\Administrators:(OI)(CI)(F)\r\n"
                                   "                BUILTIN\\Users:(OI)(CI)(RX)\r\n";
  const HostileLog logs[] = {
      {"a folder only administrators may write", lockedFolder, "", false, nullptr},
      {"a log with one name", lockedFolder, "\\BBS\\KELVOR\\kelvor.log\r\n", false, nullptr},
      {"a folder Users may change", "C:\\BBS\\KELVOR BUILTIN\\Users:(OI)(CI)(M)\r\n", "", false,
       "its folder lets Users or Everyone write"},
      {"a folder where Users may add files", "C:\\BBS\\KELVOR BUILTIN\\Users:(CI)(AD)\r\n", "", false,
       "its folder lets Users or Everyone write"},
      {"a folder Everyone may write", "C:\\BBS\\KELVOR Everyone:(OI)(CI)(RX,W)\r\n", "", false,
       "its folder lets Users or Everyone write"},
      {"a folder every signed-in account may change",
       "C:\\BBS\\KELVOR NT AUTHORITY\\Authenticated Users:(I)(OI)(CI)(IO)(M)\r\n", "", false,
       "its folder lets Users or Everyone write"},
      {"a log with a second name", lockedFolder,
       "\\BBS\\KELVOR\\kelvor.log\r\n\\Users\\bbs\\kelvor.log\r\n", false, "it has more than one hard link"},
      {"a log that is a folder", lockedFolder, "", true, "it is not a regular file"},
  };
  for (const HostileLog& hostile : logs) {
    SCOPED_TRACE(hostile.What);
    ScratchDirectory scratch;
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games"), tools = scratch.PathOf("tools");
    const std::string log = bbs + "/kelvor.log";
    std::filesystem::create_directory(games);
    std::filesystem::create_directory(tools);
    const std::string game = JoinLines(SampleGameLines(3));
    WriteWholeFile(games + "/WAR03.DAT", game);
    if (hostile.LogIsAFolder) {
      std::filesystem::create_directory(log);
    } else {
      WriteWholeFile(log, "");
    }
    WriteStandIn(tools, "icacls", hostile.Icacls);
    WriteStandIn(tools, "fsutil", hostile.Fsutil);
    ProgramRun run = RunProgram({"cmd", "/c", Native(bbs + "/kelvor-nightly.cmd"), Native(games)},
                                {scratch.Path(), {"PATH=" + Native(tools) + ";" + std::getenv("PATH")}});
    if (hostile.Why == nullptr) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(ReadWholeFile(games + "/WAR03.DAT"), game);
      continue;
    }
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err, "kelvor-nightly: refusing the log " + Native(log) + ": " + hostile.Why +
                           "; give a log in a folder only administrators may write (icacls shows who may)\r\n");
    EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), game) << "refused before the run";
  }
}

// The moment comes from PowerShell where it answers, else from wmic: wine's
// PowerShell prints nothing, and its wmic answers.
TEST(WindowsEventScript, LogsTheMomentInOneFormWhateverTheLocale) {
  struct Clock {
    const char* What;
    const char* PowerShell;  // what a stand-in prints, or nullptr: wine's own
    const char* Logged;      // the moment logged, or nullptr: any in that form
  };
  const Clock clocks[] = {
      {"PowerShell's", "2027-01-02T23:45:07", "== 2027-01-02 23:45:07 kelvor 0 in "},
      {"wmic's, where PowerShell prints nothing", nullptr, nullptr},
  };
  for (const Clock& clock : clocks) {
    SCOPED_TRACE(clock.What);
    ScratchDirectory scratch;
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games"), tools = scratch.PathOf("tools");
    std::filesystem::create_directory(games);
    std::filesystem::create_directory(tools);
    WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
    if (clock.PowerShell != nullptr) WriteStandIn(tools, "powershell", clock.PowerShell);
    ProgramRun run = RunProgram({"cmd", "/c", Native(bbs + "/kelvor-nightly.cmd"), Native(games)},
                                {scratch.Path(), {"PATH=" + Native(tools) + ";" + std::getenv("PATH")}});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const std::string logged = ReadWholeFile(bbs + "/kelvor.log");
    EXPECT_TRUE(std::regex_search(logged, IsoMomentLine)) << logged;
    if (clock.Logged != nullptr) {
      EXPECT_TRUE(logged.starts_with(clock.Logged)) << logged;
    }
  }
}

// The program under another name than the one called (a release's own,
// unrenamed): the script says so, touching neither game nor log.
TEST(WindowsEventScript, WithoutItsProgramSaysWhichFileIsMissing) {
  ScratchDirectory scratch;
  const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games");
  std::filesystem::rename(bbs + "/kelvor.exe", bbs + "/kelvor-2.40-windows-x86_64.exe");
  std::filesystem::create_directory(games);
  const std::string game = JoinLines(SampleGameLines(3));
  WriteWholeFile(games + "/WAR03.DAT", game);
  ProgramRun run = RunProgram({"cmd", "/c", Native(bbs + "/kelvor-nightly.cmd"), Native(games)}, {scratch.Path()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "kelvor-nightly: no program " + Native(bbs + "/kelvor.exe") +
                         "; put kelvor.exe beside this script\r\n");
  EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), game);
  EXPECT_FALSE(std::filesystem::exists(bbs + "/kelvor.log"));
}

TEST(WindowsEventScript, WithoutAGameDirectoryShowsItsUsage) {
  ScratchDirectory scratch;
  ProgramRun run = RunProgram({"cmd", "/c", Native(KELVOR_SOURCE_DIR "/examples/kelvor-nightly.cmd")}, {scratch.Path()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]"), std::string::npos) << run.Err;
}

}  // namespace
