// The load of a game under a failure of its read, as the POSIX host makes
// it. A failure at every call of a load and its save is shown by the host's
// tests (HostFiles.FaultAtEveryCallOf...) and, with the report and status,
// by the program's (FaultSweep.*).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "game/game_io.hpp"
#include "host/files.hpp"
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
    ASSERT_FALSE(LoadGame(7));
    calls = log.Calls();
  }
  ASSERT_EQ(Files().OpenGameDirectory(), 0);  // lets go of the game, and of its lock
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "read"), 1);
  int read = static_cast<int>(std::find(calls.begin(), calls.end(), "read") - calls.begin()) + 1;
  std::string report = reports.PathOf("stdout");
  EXPECT_EXIT(
      {
        SendStandardOutputTo(report);
        Files().OpenGameDirectory();
        FaultInjectingFiles faults({read, EIO, false});
        FailProgram(LoadGame(7));
      },
      testing::ExitedWithCode(162), "");
  EXPECT_EQ(ReadWholeFile(report).substr(0, 21), "Runtime error 162 at ");
}

}  // namespace
