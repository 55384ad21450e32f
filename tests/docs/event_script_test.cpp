// The example nightly event script: it logs both of Kelvor's streams and
// ends with Kelvor's own exit status, so that a failed night is seen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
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
  std::string Said;                 // on standard error, for cron to mail
  std::vector<std::string> Logged;  // in this order
};

TEST(EventScript, LogsTheRunAndEndsWithKelvorsStatus) {
  const Night nights[] = {
      {"a good night",
       Games::Present,
       0,
       "",
       {" kelvor 0 in ", "Kelvor v2.40", "Processing game #3", "== status 0\n"}},
      {"a game that is a directory",
       Games::OneIsADirectory,
       5,
       "kelvor ended with status 5 in ",
       {" kelvor 0 in ", "Kelvor v2.40", "Runtime error 005 at ", "== status 5\n"}},
      {"no game directory", Games::NoDirectory, 1, "can't cd", {}},
  };
  for (const Night& night : nights) {
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
    if (night.Directory != Games::NoDirectory) {
      mkdir(games.c_str(), 0755);
      WriteWholeFile(games + "/WAR03.DAT", JoinLines(SampleGameLines(3)));
      if (night.Directory == Games::OneIsADirectory) mkdir((games + "/WAR01.DAT").c_str(), 0755);
    }
    ProgramRun run =
        RunProgram({"sh", KELVOR_SOURCE_DIR "/examples/kelvor-nightly", games, log},
                   {scratch.Path(), {"PATH=" + FolderWithKelvor(scratch.Path()) + ":" + std::string(std::getenv("PATH"))}});
    EXPECT_EQ(run.Status, night.Status) << night.What << run.Err;
    EXPECT_NE(run.Err.find(night.Said), std::string::npos) << night.What << ": " << run.Err;
    if (night.Said.empty()) {
      EXPECT_EQ(run.Err, "") << night.What;
    }
    const std::string logged = ReadWholeFile(log);
    size_t at = 0;
    for (const std::string& text : night.Logged) {
      at = logged.find(text, at);
      ASSERT_NE(at, std::string::npos) << night.What << ": no \"" << text << "\" in order in\n" << logged;
    }
    if (night.Logged.empty()) {
      EXPECT_EQ(logged, "") << night.What;
    }
  }
}

TEST(EventScript, WithoutAGameDirectoryShowsItsUsage) {
  ProgramRun run = RunProgram({"sh", KELVOR_SOURCE_DIR "/examples/kelvor-nightly"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]\n");
}

}  // namespace
