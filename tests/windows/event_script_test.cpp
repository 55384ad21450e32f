// The example nightly event script for a Windows BBS's event scheduler, run
// by cmd as the scheduler runs it: it logs both of Kelvor's streams and ends
// with Kelvor's own exit status, so that a failed night is seen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

enum class Games { Present, OneIsADirectory, NoDirectory };

struct Night {
  const char* What;
  Games Directory;
  int Status;
  std::string Said;                 // on standard error, for the scheduler's log
  std::vector<std::string> Logged;  // in this order
};

// cmd takes a script's and a folder's names with backslashes only.
std::string Native(const std::string& path) { return std::filesystem::path(path).make_preferred().string(); }

TEST(WindowsEventScript, LogsTheRunAndEndsWithKelvorsStatus) {
  const Night nights[] = {
      {"a good night", Games::Present, 0, "",
       {" kelvor 0 in ", "Kelvor v2.40", "Processing game #3", "== status 0\r\n"}},
      {"a game that is a directory", Games::OneIsADirectory, 5, "kelvor ended with status 5 in ",
       {" kelvor 0 in ", "Kelvor v2.40", "Runtime error 005 at ", "== status 5\r\n"}},
      {"no game directory", Games::NoDirectory, 1, "", {}},
  };
  for (const Night& night : nights) {
    SCOPED_TRACE(night.What);
    ScratchDirectory scratch;
    // The script runs the kelvor.exe beside it and logs beside it.
    const std::string bbs = scratch.PathOf("bbs"), games = scratch.PathOf("games");
    std::filesystem::create_directory(bbs);
    std::filesystem::copy_file(KELVOR_BINARY, bbs + "/kelvor.exe");
    std::filesystem::copy_file(KELVOR_SOURCE_DIR "/examples/kelvor-nightly.cmd", bbs + "/kelvor-nightly.cmd");
    if (night.Directory != Games::NoDirectory) {
      std::filesystem::create_directory(games);
      WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
      if (night.Directory == Games::OneIsADirectory) std::filesystem::create_directory(games + "/WAR01.DAT");
    }
    ProgramRun run = RunProgram({"cmd", "/c", Native(bbs + "/kelvor-nightly.cmd"), Native(games)}, {scratch.Path()});
    EXPECT_EQ(run.Status, night.Status) << run.Err;
    if (night.Said.empty()) {
      EXPECT_EQ(run.Err.find("kelvor ended"), std::string::npos) << run.Err;
    } else {
      EXPECT_NE(run.Err.find(night.Said), std::string::npos) << run.Err;
    }
    const std::string logged = night.Logged.empty() ? "" : ReadWholeFile(bbs + "/kelvor.log");
    size_t at = 0;
    for (const std::string& text : night.Logged) {
      at = logged.find(text, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << text << "\" in order in\n" << logged;
    }
  }
}

TEST(WindowsEventScript, WithoutAGameDirectoryShowsItsUsage) {
  ScratchDirectory scratch;
  ProgramRun run = RunProgram({"cmd", "/c", Native(KELVOR_SOURCE_DIR "/examples/kelvor-nightly.cmd")}, {scratch.Path()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]"), std::string::npos) << run.Err;
}

}  // namespace
