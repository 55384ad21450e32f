// kelvor-nightly.exe as a Windows BBS's event scheduler or the Task
// Scheduler runs it: the kelvor.exe beside it in the game folder, both of
// Kelvor's streams logged as one block closed by what the night did, its
// statuses and one line on standard error, and no log another account could
// have pointed elsewhere.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "host/night.hpp"
#include "host/windows/night_access.hpp"
#include "host/windows/night_calls.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"
#include "support/windows/native_paths.hpp"

namespace {

// A folder `bbs` in `scratch` holding kelvor-nightly.exe and, beside it,
// `kelvor` as kelvor.exe.
std::string MakeBbsFolder(const ScratchDirectory& scratch, const char* kelvor = KELVOR_BINARY) {
  const std::string bbs = scratch.PathOf("bbs");
  std::filesystem::create_directory(bbs);
  std::filesystem::copy_file(KELVOR_NIGHTLY_BINARY, bbs + "/kelvor-nightly.exe");
  if (kelvor != nullptr) std::filesystem::copy_file(kelvor, bbs + "/kelvor.exe");
  return bbs;
}

ProgramRun RunNight(const ScratchDirectory& scratch, const std::string& bbs, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), Native(bbs + "/kelvor-nightly.exe"));
  return RunProgram(arguments, {scratch.Path()});
}

// The night's first log line, its moment in one form whatever the locale.
const std::regex IsoMomentLine("^== [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} kelvor 0 in ");

void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    ASSERT_NE(at, std::string::npos) << "no \"" << part << "\" in order in\n" << text;
  }
}

void ExpectOneLine(const std::string& text) { EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text; }

enum class Games { Present, OneIsADirectory, CorruptedTimeclock, None, NoDirectory };

TEST(WindowsEventScript, LogsTheNightAndEndsWithItsStatus) {
  struct Night {
    const char* What;
    Games Directory;
    int Status;
    std::vector<std::string> Said;    // on standard error, in this order, on one line
    std::vector<std::string> Logged;  // in this order
  };
  const Night nights[] = {
      {"a good night", Games::Present, 0, {},
       {" kelvor 0 in ", "Kelvor v2.40", "Processing game #3", "\n== status 0: 1 game reset, 0 left as they were\n"}},
      {"a game that is a directory", Games::OneIsADirectory, 5,
       {"kelvor-nightly: kelvor ended with status 5 in ", ": WAR01.DAT: "},
       {" kelvor 0 in ", "Kelvor v2.40", "Runtime error 005 at ", "\n== status 5: 0 games reset, 2 left as they were\n"}},
      {"a corrupted timeclock", Games::CorruptedTimeclock, 65,
       {"kelvor-nightly: the timeclock of game 3 in ", " is corrupted: WAR03.DAT: the timeclock, "},
       {" kelvor 0 in ", "Processing game #1", "Timeclock or game 3 corrupted!  Inform Sysop!",
        "\n== status 65: 1 game reset, 1 left as they were\n"}},
      {"no game in the directory", Games::None, 66, {"kelvor-nightly: no game found in ", ": kelvor: no game here"},
       {" kelvor 0 in ", "kelvor: no game here", "\n== status 66: 0 games reset, 0 left as they were\n"}},
      {"no game directory", Games::NoDirectory, 1, {"kelvor-nightly: cannot enter the game directory "},
       {" kelvor 0 in ", "kelvor-nightly: cannot enter the game directory ", "\n== status 1: nothing done\n"}},
  };
  for (const Night& night : nights) {
    SCOPED_TRACE(night.What);
    ScratchDirectory scratch;
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games");
    if (night.Directory != Games::NoDirectory) std::filesystem::create_directory(games);
    if (night.Directory == Games::CorruptedTimeclock) {
      WriteWholeFile(games + "/WAR01.DAT", JoinLines(SampleGameLines(1)));
      WriteWholeFile(games + "/WAR03.DAT", GameWithTimeclock(3, RealLine(Days(100000))));
    } else if (night.Directory == Games::Present || night.Directory == Games::OneIsADirectory) {
      WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
    }
    if (night.Directory == Games::OneIsADirectory) std::filesystem::create_directory(games + "/WAR01.DAT");
    ProgramRun run = RunNight(scratch, bbs, {Native(games)});
    EXPECT_EQ(run.Status, night.Status) << run.Err;
    if (night.Said.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      ExpectInOrder(run.Err, night.Said);
      EXPECT_NE(run.Err.find(Native(games)), std::string::npos) << run.Err;
      if (night.Status != 1) {
        EXPECT_TRUE(run.Err.ends_with("; see " + Native(bbs + "/kelvor.log") + "\n")) << run.Err;
      }
      ExpectOneLine(run.Err);
    }
    const std::string logged = ReadWholeFile(bbs + "/kelvor.log");
    EXPECT_TRUE(std::regex_search(logged, IsoMomentLine)) << logged;
    EXPECT_NE(logged.find(" kelvor 0 in " + Native(games) + "\n"), std::string::npos) << logged;
    ExpectInOrder(logged, night.Logged);
    // Nothing of the night's own beside its log.
    EXPECT_EQ(ScratchDirectory::NamesIn(bbs),
              (std::vector<std::string>{"kelvor-nightly.exe", "kelvor.exe", "kelvor.log"}));
  }
}

// The access list that lets Everyone write the folder too, beside what it
// lets already: where the system keeps rights as a mode (wine), the mode
// others may write.
bool LetEveryoneWrite(const std::string& folder) {
  PACL was = nullptr, now = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = Wide(folder);
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &was,
                            nullptr, &descriptor) != 0)
    return false;
  EXPLICIT_ACCESSW everyone = {};
  BuildExplicitAccessWithNameW(&everyone, const_cast<wchar_t*>(L"Everyone"), FILE_ALL_ACCESS, GRANT_ACCESS,
                               SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  bool set = SetEntriesInAclW(1, &everyone, was, &now) == 0 &&
             SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, now,
                                   nullptr) == 0;
  LocalFree(now);
  LocalFree(descriptor);
  return set;
}

bool IsReparsePoint(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(WindowsEventScript, RefusesALogAnotherAccountCouldRedirect) {
  struct HostileLog {
    const char* What;
    // Makes the case of the log `log` in the folder `folder`; false where
    // this system cannot make it.
    std::function<bool(const std::string& folder, const std::string& log)> Make;
    const char* Why;  // in the refusal, or nullptr: the log is taken
  };
  const HostileLog hostileLogs[] = {
      {"a folder only administrators and the night's own account may write",
       [](const std::string&, const std::string& log) { return WriteWholeFile(log, ""), true; }, nullptr},
      {"a log in a folder not there, which the night makes",
       [](const std::string& folder, const std::string&) { return std::filesystem::remove(folder), true; }, nullptr},
      {"a folder Everyone may write",
       [](const std::string& folder, const std::string&) { return LetEveryoneWrite(folder); },
       "its directory may be written by others"},
      {"a log with a second name",
       [](const std::string& folder, const std::string& log) {
         WriteWholeFile(log, "");
         return CreateHardLinkW(Wide(folder + "/other.log").c_str(), Wide(log).c_str(), nullptr) != 0;
       },
       "it has more than one hard link"},
      {"a log that is a folder",
       [](const std::string&, const std::string& log) { return std::filesystem::create_directory(log); },
       "it is not a regular file"},
      {"a log that is a symbolic link",
       [](const std::string& folder, const std::string& log) {
         WriteWholeFile(folder + "/elsewhere.log", "");
         CreateSymbolicLinkW(Wide(log).c_str(), L"elsewhere.log", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
         return IsReparsePoint(log);
       },
       "it is a symbolic link"},
      {"a folder that is a symbolic link",
       [](const std::string& folder, const std::string&) {
         std::filesystem::rename(folder, folder + "-elsewhere");
         CreateSymbolicLinkW(Wide(folder).c_str(), Wide(folder + "-elsewhere").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
         return IsReparsePoint(folder);
       },
       "its directory cannot be entered"},
  };
  for (const HostileLog& hostile : hostileLogs) {
    SCOPED_TRACE(hostile.What);
    ScratchDirectory scratch;
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games"), logs = scratch.PathOf("logs");
    const std::string log = logs + "/kelvor.log";
    std::filesystem::create_directory(games);
    std::filesystem::create_directory(logs);
    const std::string game = JoinLines(SampleGameLines(3));
    WriteWholeFile(games + "/WAR03.DAT", game);
    if (!hostile.Make(logs, log)) {
      std::printf("[  NOTE    ] %s: not to be made on this system, left out\n", hostile.What);
      continue;
    }
    ProgramRun run = RunNight(scratch, bbs, {Native(games), Native(log)});
    if (hostile.Why == nullptr) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_NE(ReadWholeFile(games + "/WAR03.DAT"), game);
      ExpectInOrder(ReadWholeFile(log), {"Processing game #3", "== status 0: 1 game reset"});
      continue;
    }
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_TRUE(run.Err.starts_with("kelvor-nightly: refusing the log " + Native(log) + ": " + hostile.Why +
                                    "; give a log in a folder only Administrators and SYSTEM may write"))
        << run.Err;
    ExpectOneLine(run.Err);
    EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), game) << "refused before the night";
    EXPECT_EQ(ReadWholeFile(log), "") << "nothing written through a refused log";
  }
}

// Who may write a log's folder, as its access list and owner tell: any
// account but Administrators, SYSTEM, the system's installer and the
// night's own makes the log another's to redirect.
TEST(WindowsEventScript, JudgesALogsFolderByItsAccessList) {
  const char* const runner = "S-1-5-21-1-2-3-1000";
  struct Folder {
    const char* What;
    const char* Descriptor;  // in SDDL
    Arrangers Writers;
  };
  const Folder folders[] = {
      {"Administrators and SYSTEM, Users reading",
       "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", Arrangers::None},
      {"the night's own account", "O:S-1-5-21-1-2-3-1000D:(A;OICI;FA;;;S-1-5-21-1-2-3-1000)", Arrangers::None},
      {"the creator of each entry, and the system's installer",
       "O:BAD:(A;OICIIO;FA;;;CO)(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)",
       Arrangers::None},
      {"Everyone denied writing", "O:BAD:(D;OICI;FA;;;WD)(A;OICI;FA;;;BA)", Arrangers::None},
      {"the owner's rights, the owner Administrators", "O:BAD:(A;;FA;;;OW)", Arrangers::None},
      {"Users may change", "O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", Arrangers::Several},
      {"Users may add folders", "O:BAD:(A;CI;0x4;;;BU)", Arrangers::Several},
      {"Everyone may write", "O:BAD:(A;OICI;0x120116;;;WD)", Arrangers::Several},
      {"every signed-in account may change what it inherits", "O:BAD:(A;OICIIOID;0x1301bf;;;AU)",
       Arrangers::Several},
      {"another account may remove entries", "O:BAD:(A;;0x40;;;S-1-5-21-1-2-3-1001)", Arrangers::Several},
      {"another account may change the access list", "O:BAD:(A;;0x40000;;;S-1-5-21-1-2-3-1001)",
       Arrangers::Several},
      {"the owner's rights, the owner another account", "O:S-1-5-21-1-2-3-1001D:(A;;FA;;;OW)", Arrangers::Several},
      {"no access list at all", "O:BA", Arrangers::Several},
  };
  PSID runnerSid = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA(runner, &runnerSid));
  for (const Folder& folder : folders) {
    SCOPED_TRACE(folder.What);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(folder.Descriptor, SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    EXPECT_EQ(WritersOfAccessList(present ? dacl : nullptr, owner, runnerSid), folder.Writers);
    LocalFree(descriptor);
  }
  LocalFree(runnerSid);
}

// Wine shows no link or junction as a reparse point: here the system's own
// answer for one name is made one, and the night, walking by handles, sees
// it where it stands and goes no further.
TEST(WindowsEventScript, RefusesAReparsePointOnTheWayOrAsTheLog) {
  static std::wstring marked;
  static HANDLE markedHandle = INVALID_HANDLE_VALUE;
  NightCalls.OpenAt.Function = [](HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share,
                                  ULONG disposition, ULONG options, HANDLE* opened) {
    DWORD error = SystemNightCalls.OpenAt.Function(directory, name, access, share, disposition, options, opened);
    if (error == 0 && marked == name) markedHandle = *opened;
    return error;
  };
  NightCalls.Information.Function = [](HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
    DWORD error = SystemNightCalls.Information.Function(handle, information);
    if (error == 0 && handle == markedHandle) information->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return error;
  };
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.PathOf("games/war"));
  std::filesystem::create_directory(scratch.PathOf("logs"));
  struct Case {
    const char* What;
    const wchar_t* Marked;
    std::function<std::string()> Answer;  // where the night stopped, or why it refused
    const char* Refused;
  };
  const Case cases[] = {
      {"a junction on the way to the games", L"games",
       [&] {
         Way way = WalkToGames(Native(scratch.PathOf("games/war")));
         CloseNightHandle(way.Directory);
         return way.Stop == WayStop::CannotEnter ? way.Name : "entered";
       },
       "games"},
      {"the log's folder a junction", L"logs",
       [&] {
         Way way = WalkToLogDirectory(Native(scratch.PathOf("logs")), true);
         CloseNightHandle(way.Directory);
         return way.Stop == WayStop::CannotEnter ? way.Name : "entered";
       },
       "logs"},
      {"the log a link", L"kelvor.log",
       [&] {
         Way way = WalkToLogDirectory(Native(scratch.PathOf("logs")), true);
         Log log = OpenLog(way, "kelvor.log", false);
         CloseNightHandle(log.File);
         CloseNightHandle(way.Directory);
         return log.Stop == LogStop::IsALink ? "a link" : "taken";
       },
       "a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    marked = c.Marked;
    markedHandle = INVALID_HANDLE_VALUE;
    EXPECT_EQ(c.Answer(), c.Refused);
  }
  NightCalls = SystemNightCalls;
}

// The night's command line, as GNU programs take one: the dry run changes
// nothing and logs nothing; help and version answer on standard output; an
// unknown option or a third operand is the usage line, and no night runs.
TEST(WindowsEventScript, TakesItsCommandLineAsTheLinuxNightDoes) {
  struct Call {
    const char* What;
    std::vector<std::string> Arguments;  // "{games}" and "{log}" stand for the folders' names
    int Status;
    std::vector<std::string> Out, Err;  // in this order
    bool Resets;
  };
  const Call calls[] = {
      {"the dry run, after the operand", {"{games}", "--check"}, 0,
       {"kelvor-nightly: dry run of the night in {games}, logged to {log}\n", "WAR03.DAT: would be reset"}, {}, false},
      {"help", {"--help"}, 0, {"usage: kelvor-nightly [--check] [--timeout SECONDS] GAME_DIRECTORY [LOG_FILE]\n",
                               "--timeout SECONDS"}, {}, false},
      {"the version", {"--version"}, 0, {"kelvor-nightly (Kelvor) 2.40\n"}, {}, false},
      {"an unknown option", {"{games}", "--frob"}, 1, {},
       {"kelvor-nightly: unknown option --frob; usage: kelvor-nightly "}, false},
      {"a third operand", {"{games}", "{log}", "more"}, 1, {}, {"usage: kelvor-nightly [--check] "}, false},
      {"no operand", {}, 1, {}, {"usage: kelvor-nightly [--check] "}, false},
      {"a time limit of no seconds", {"--timeout", "0", "{games}"}, 1, {},
       {"kelvor-nightly: the time limit must be a whole number of seconds above 0, not 0\n"}, false},
      {"options after the operands", {"{games}", "{log}", "--timeout", "60"}, 0, {}, {}, true},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.What);
    ScratchDirectory scratch;
    const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games"), log = bbs + "/kelvor.log";
    std::filesystem::create_directory(games);
    const std::string game = JoinLines(SampleGameLines(3));
    WriteWholeFile(games + "/WAR03.DAT", game);
    auto named = [&](std::string text) {
      for (auto [word, path] : {std::pair{"{games}", Native(games)}, std::pair{"{log}", Native(log)}})
        if (size_t at = text.find(word); at != std::string::npos) text.replace(at, std::string(word).size(), path);
      return text;
    };
    std::vector<std::string> arguments, out, err;
    for (const std::string& argument : call.Arguments) arguments.push_back(named(argument));
    for (const std::string& text : call.Out) out.push_back(named(text));
    for (const std::string& text : call.Err) err.push_back(named(text));
    ProgramRun run = RunNight(scratch, bbs, arguments);
    EXPECT_EQ(run.Status, call.Status) << run.Err;
    ExpectInOrder(run.Out, out);
    if (err.empty()) {
      EXPECT_EQ(run.Err, "");
    } else {
      ExpectInOrder(run.Err, err);
      ExpectOneLine(run.Err);
    }
    EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT") != game, call.Resets);
    EXPECT_EQ(std::filesystem::exists(log), call.Resets) << "only a night logs";
  }
}

// A kelvor that never finishes is ended at the limit, and nothing of it
// outlives the night.
TEST(WindowsEventScript, EndsAKelvorThatOverrunsItsTimeLimit) {
  ScratchDirectory scratch;
  const std::string bbs = MakeBbsFolder(scratch, KELVOR_HANGING_BINARY), games = scratch.PathOf("games");
  std::filesystem::create_directory(games);
  WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
  ProgramRun run = RunNight(scratch, bbs, {"--timeout", "1", Native(games)});
  EXPECT_EQ(run.Status, 124) << run.Err;
  EXPECT_EQ(run.Err, "kelvor-nightly: kelvor had not finished in " + Native(games) +
                         " after the time limit of 1 seconds and was ended; see " + Native(bbs + "/kelvor.log") + "\n");
  const std::string logged = ReadWholeFile(bbs + "/kelvor.log");
  ExpectInOrder(logged, {"Processing game #3", "\n== status 124: 0 games reset, 1 left as they were\n"});
  std::smatch process;
  ASSERT_TRUE(std::regex_search(logged, process, std::regex("kelvor_that_hangs: process ([0-9]+)"))) << logged;
  HANDLE kelvor = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(process[1])));
  EXPECT_TRUE(kelvor == nullptr || WaitForSingleObject(kelvor, 0) == WAIT_OBJECT_0) << "kelvor outlived the night";
  if (kelvor != nullptr) CloseHandle(kelvor);
}

// Without the kelvor.exe beside it (a release's own, unrenamed), the night
// says it could not start kelvor, touching no game.
TEST(WindowsEventScript, WithoutKelvorBesideItTouchesNoGame) {
  ScratchDirectory scratch;
  const std::string bbs = MakeBbsFolder(scratch), games = scratch.PathOf("games");
  std::filesystem::rename(bbs + "/kelvor.exe", bbs + "/kelvor-2.40-windows-x86_64.exe");
  std::filesystem::create_directory(games);
  const std::string game = JoinLines(SampleGameLines(3));
  WriteWholeFile(games + "/WAR03.DAT", game);
  ProgramRun run = RunNight(scratch, bbs, {Native(games)});
  EXPECT_EQ(run.Status, 1);
  EXPECT_TRUE(run.Err.starts_with("kelvor-nightly: kelvor could not be started in " + Native(games) + ": "))
      << run.Err;
  ExpectOneLine(run.Err);
  EXPECT_EQ(ReadWholeFile(games + "/WAR03.DAT"), game);
  ExpectInOrder(ReadWholeFile(bbs + "/kelvor.log"), {"kelvor-nightly: kelvor could not be started", "== status 1: nothing done\n"});
}

// The README's command, as a sysop copies it after unzipping the release
// into C:\BBS\KELVOR, on the games in C:\BBS\DOORS\WAR.
TEST(WindowsEventScript, TheReadmesCommandRunsAsWritten) {
  const std::string readme = ReadWholeFile(KELVOR_SOURCE_DIR "/README.md");
  const size_t start = readme.find("\nC:\\BBS\\KELVOR\\kelvor-nightly.exe ");
  ASSERT_NE(start, std::string::npos) << "no command in the README";
  const std::string command = readme.substr(start + 1, readme.find('\n', start + 1) - start - 1);
  std::filesystem::remove_all("C:/BBS");
  std::filesystem::create_directories("C:/BBS/KELVOR");
  std::filesystem::create_directories("C:/BBS/DOORS/WAR");
  std::filesystem::copy_file(KELVOR_NIGHTLY_BINARY, "C:/BBS/KELVOR/kelvor-nightly.exe");
  std::filesystem::copy_file(KELVOR_BINARY, "C:/BBS/KELVOR/kelvor.exe");
  const std::string game = JoinLines(SampleGameLines(3));
  WriteWholeFile("C:/BBS/DOORS/WAR/WAR03.DAT", game);
  ProgramRun run = RunProgram({"cmd", "/c", command}, {"C:/"});
  EXPECT_EQ(run.Status, 0) << command << ": " << run.Err;
  EXPECT_EQ(run.Err, "");
  EXPECT_NE(ReadWholeFile("C:/BBS/DOORS/WAR/WAR03.DAT"), game) << "the game was not reset";
  ExpectInOrder(ReadWholeFile("C:/BBS/KELVOR/kelvor.log"),
                {" kelvor 0 in C:\\BBS\\DOORS\\WAR\n", "\n== status 0: 1 game reset, 0 left as they were\n"});
  std::filesystem::remove_all("C:/BBS");
}

}  // namespace
