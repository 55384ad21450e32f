// The load and save of a game under a failure at each of its file calls, as
// the POSIX host makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

ino_t InodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

Failure ResetLikeTheDriver() {
  Presence presence = GameFileExists(7);
  if (!presence.Present) return presence.Failed;
  if (Failure failed = LoadGame(7)) return failed;
  return SaveGame(7).Failed;
}

// A failure at each file operation of the probe, the load and the save in
// turn, of each class: the documented report and status, no stray file,
// and the game as it was (or, once the rename is done, whole and new); a
// failure that costs nothing changes nothing.
TEST(GameIo, FaultAtEveryFileOperation) {
  const std::string old = JoinLines(SampleGameLines(4));
  InGameDirectory here;
  ScratchDirectory reports;
  here.Dir().Write("WAR07.DAT", old);
  std::vector<std::string> calls, names;
  std::vector<CallFacts> facts;
  {
    FaultInjectingFiles log;
    ASSERT_FALSE(ResetLikeTheDriver());
    calls = log.Calls();
    names = log.Names();
    facts = log.Facts();
  }
  const size_t rename = static_cast<size_t>(std::find(calls.begin(), calls.end(), "rename") - calls.begin());
  ASSERT_LT(rename, calls.size());
  for (size_t at = 0; at < calls.size(); ++at) {
    for (const ErrorClass& kind : ErrorClasses) {
      if (kind.shortWrite && calls[at] != "write") continue;
      SCOPED_TRACE(std::to_string(at + 1) + ". call, " + calls[at] + " " + names[at] + ": " + kind.name);
      bool harmless = FailureIsHarmless(facts[at], kind.osError);
      here.Dir().Write("WAR07.DAT", old);
      const ino_t written = InodeOf(here.Dir().PathOf("WAR07.DAT"));
      std::string report = reports.PathOf("stdout");
      EXPECT_EXIT(
          {
            SendStandardOutputTo(report);
            Files().OpenGameDirectory();  // as the clean run began: nothing known of the directory
            FaultInjectingFiles faults({static_cast<int>(at + 1), kind.osError, kind.shortWrite});
            if (Failure failed = ResetLikeTheDriver()) FailProgram(failed);
            EndProgram(NormalEnd);
          },
          testing::ExitedWithCode(harmless ? 0 : kind.expected), "");
      char expected[32];
      std::snprintf(expected, sizeof expected, "Runtime error %03d at ", kind.expected);
      std::string text = ReadWholeFile(report);
      EXPECT_EQ(text.substr(0, harmless ? 0 : 21), harmless ? "" : expected) << text;
      // The save writes the same bytes back: only a new file tells it happened.
      EXPECT_EQ(InodeOf(here.Dir().PathOf("WAR07.DAT")) == written, at <= rename && !harmless);
      EXPECT_EQ(here.Dir().Read("WAR07.DAT"), old);
      EXPECT_EQ(here.Dir().Names(), std::vector<std::string>{"WAR07.DAT"});
    }
  }
}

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
