// The load of a game under a failure of its read, and the places of a
// save's failures, as the POSIX host makes them. A failure at every call of a load and its save is shown by the host's
// tests (HostFiles.FaultAtEveryCallOf...) and, with the report and status,
// by the program's (FaultSweep.*).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

#include "game/game_io.hpp"
#include "host/files.hpp"
#include "host/identity.hpp"
#include "runtime/runtime.hpp"
#include "support/fault_files.hpp"
#include "support/game_directory.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

namespace {

// A failed read is reported as itself, not as the malformed game its empty
// result would make. A game is read whole at once, in one read: the one that
// can fail.
TEST(GameIo, AFailedReadIsReportedAsItself) {
  InGameDirectory here;
  ScratchDirectory reports;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines()));
  std::vector<std::string> calls;
  {
    FaultInjectingFiles log;
    HeldGame held;
    GameState record;
    ASSERT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
    calls = log.Calls();
  }
  ASSERT_EQ(Files().OpenGameDirectory(), FileFailure::None);  // lets go of the game, and of its lock
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "read"), 1);
  int read = static_cast<int>(std::find(calls.begin(), calls.end(), "read") - calls.begin()) + 1;
  std::string report = reports.PathOf("stdout");
  EXPECT_EXIT(
      {
        SendStandardOutputTo(report);
        Files().OpenGameDirectory();
        FaultInjectingFiles faults({read, EIO, false});
        HeldGame held;
        GameState record;
        FailProgram(LoadGame(7, IdsAsStarted(), held, record));
      },
      testing::ExitedWithCode(162), "");
  EXPECT_EQ(ReadWholeFile(report).substr(0, 21), "Runtime error 162 at ");
}

// The line of SaveGame in game_io.cpp that holds `statement`.
unsigned LineInSaveGame(const std::string& statement) {
  std::ifstream source(KELVOR_SOURCE_DIR "/src/game/game_io.cpp");
  bool inSaveGame = false;
  unsigned number = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (line.rfind("SaveResult SaveGame(", 0) == 0) inSaveGame = true;
    if (inSaveGame && line == "  " + statement) return number;
  }
  return 0;
}

// A save the host refuses before it writes fails at the check of its
// creation, one that fails while it writes at the check of its close: the
// places the report has always given, since the channel wrote as it went.
TEST(GameIo, ASaveFailsAtTheCheckOfItsStep) {
  InGameDirectory here;
  here.Dir().Write("WAR07.DAT", JoinLines(SampleGameLines()));
  const std::string game = here.Dir().PathOf("WAR07.DAT");
  ASSERT_EQ(chmod(game.c_str(), 0444), 0);
  HeldGame held;
  GameState record;
  ASSERT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
  GameFailure refused = SaveGame(7, IdsAsStarted(), held, record).Failed;
  ASSERT_EQ(chmod(game.c_str(), 0644), 0);
  held.LetGo();
  ASSERT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
  EXPECT_EQ(refused.Number, 5);
  EXPECT_EQ(refused.Cause, FileFailure::ReadOnlyFile);
  EXPECT_STREQ(SourceFileName(refused.Place.file_name()), "game_io.cpp");
  EXPECT_EQ(refused.Place.line(), LineInSaveGame("file.Create();"));

  std::vector<std::string> calls;
  {
    FaultInjectingFiles log;
    ASSERT_FALSE(SaveGame(7, IdsAsStarted(), held, record).Failed);
    calls = log.Calls();
  }
  int write = static_cast<int>(std::find(calls.begin(), calls.end(), "write") - calls.begin()) + 1;
  ASSERT_LE(write, static_cast<int>(calls.size()));
  ASSERT_EQ(Files().OpenGameDirectory(), FileFailure::None);
  ASSERT_FALSE(LoadGame(7, IdsAsStarted(), held, record));
  FaultInjectingFiles faults({write, ENOSPC, false});
  GameFailure failed = SaveGame(7, IdsAsStarted(), held, record).Failed;
  EXPECT_EQ(failed.Number, 101);
  EXPECT_EQ(failed.Place.line(), LineInSaveGame("return file.Close();"));
}

}  // namespace
