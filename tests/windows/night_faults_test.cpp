// A call of the Windows night failing, each in turn, once and for good
// (that call and every later one of its kind): the night ends with a status
// and a line of its own, logs whole blocks or nothing, and a night refused
// or stopped before kelvor touches no game.
#include <gtest/gtest.h>
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "host/windows/night_calls.hpp"
#include "night/night.hpp"
#include "support/game_fixture.hpp"
#include "support/night_fault_end.hpp"
#include "support/scratch_directory.hpp"
#include "support/windows/native_paths.hpp"

namespace {

struct Fault {
  int Calls = 0;
  int FailAt = 0;
  bool ForGood = false;
  const CallFacts* Failing = nullptr;
};
Fault fault;

// The night's own lines, and where it finds itself, are the test's.
HANDLE standardError = INVALID_HANDLE_VALUE, standardOutput = INVALID_HANDLE_VALUE;
std::wstring programPath;

DWORD FailTheChosenCall(const CallFacts& call, const wchar_t*) {
  if (&call == &NightCalls.Say.Facts || &call == &NightCalls.StandardHandle.Facts ||
      &call == &NightCalls.ProgramPath.Facts)
    return 0;
  if (++fault.Calls == fault.FailAt) {
    fault.Failing = &call;
    return ERROR_GEN_FAILURE;
  }
  return fault.ForGood && fault.Failing == &call ? ERROR_GEN_FAILURE : 0;
}

HANDLE Created(const std::string& path) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, FALSE};
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

struct Night {
  int Status = -1;
  std::string Err;
};

Night RunWithFault(const ScratchDirectory& scratch, const std::vector<std::string>& arguments) {
  const std::string err = scratch.PathOf("err.txt");
  standardError = Created(err);
  standardOutput = Created(scratch.PathOf("out.txt"));
  NightCalls.StandardHandle.Function = [](DWORD which, HANDLE* handle) -> DWORD {
    *handle = which == STD_ERROR_HANDLE ? standardError : standardOutput;
    return 0;
  };
  NightCalls.ProgramPath.Function = [](std::wstring& path) -> DWORD {
    path = programPath;
    return 0;
  };
  WindowsCall::Before = FailTheChosenCall;
  std::vector<std::string_view> words(arguments.begin(), arguments.end());
  Night run;
  run.Status = RunNight(words);
  WindowsCall::Before = nullptr;
  NightCalls = SystemNightCalls;
  CloseHandle(standardError);
  CloseHandle(standardOutput);
  run.Err = ReadWholeFile(err);
  return run;
}

TEST(WindowsNightFaults, EachCallFailingEndsTheNightWithItsStatusAndLine) {
  int swept = 0;
  for (bool forGood : {false, true}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE((forGood ? "failing for good from call " : "failing once at call ") + std::to_string(at));
      ScratchDirectory scratch;
      const std::string bbs = scratch.PathOf("bbs"), games = scratch.PathOf("games"), log = bbs + "/kelvor.log";
      std::filesystem::create_directory(bbs);
      std::filesystem::copy_file(KELVOR_BINARY, bbs + "/kelvor.exe");
      programPath = Wide(bbs + "/kelvor-nightly.exe");
      std::filesystem::create_directory(games);
      const std::string first = JoinLines(SampleGameLines(1)), third = JoinLines(SampleGameLines(3));
      WriteWholeFile(games + "/WAR01.DAT", first);
      WriteWholeFile(games + "/WAR03.DAT", third);
      fault = {0, at, forGood, nullptr};
      Night run = RunWithFault(scratch, {"--timeout", "5", Native(games), Native(log)});
      if (fault.Failing == nullptr) break;  // past the night's last call
      ++swept;
      const char* failed = fault.Failing->Name;
      const bool untouched = ReadWholeFile(games + "/WAR01.DAT") == first && ReadWholeFile(games + "/WAR03.DAT") == third;
      ExpectTheNightsOwnEnd({run.Status, run.Err, ReadWholeFile(log), untouched}, failed);
    }
  }
  EXPECT_GT(swept, 40) << "calls the sweep failed";
}

}  // namespace
