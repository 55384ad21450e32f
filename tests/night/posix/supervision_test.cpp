// kelvor run by the night: in a process group of its own that nothing of
// outlives the night, however the night ends; a stop asked of the night is
// kelvor's to act on first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/event_script.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

// Whether the process numbered in `file` is gone within a few seconds.
bool GoneSoon(const std::string& file) {
  const std::string text = ReadWholeFile(file);
  if (text.empty()) return false;
  const pid_t process = static_cast<pid_t>(std::stol(text));
  for (int tries = 0; tries < 100; ++tries) {
    if (kill(process, 0) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(process, SIGKILL);
  return false;
}

struct End {
  const char* What;
  const char* Kelvor;  // shell text kelvor runs first, with $left the file for the number of what must not outlive it
  int Signal;          // sent to the night a second after its start; 0: none
  int Status;          // the night's
  std::string Said;    // the start of its line
  bool Adopted = false;  // ended only as the night's adopted child, which an emulator cannot make it
};

TEST(NightSupervision, NothingOfKelvorOutlivesTheNight) {
  const End ends[] = {
      {"kelvor leaving a process in its group", "sleep 1000 & echo $! >\"$left\"", 0, 0, ""},
      {"kelvor leaving a process in a session of its own", "setsid sleep 1000 & echo $! >\"$left\"", 0, 0, "", true},
      {"the night killed", "echo $$ >\"$left\"; exec sleep 1000", SIGKILL, 128 + SIGKILL, ""},
      {"the night asked to stop", "sleep 1000 & echo $! >\"$left\"; trap 'exit 7' TERM; wait", SIGTERM, 7,
       "kelvor-nightly: kelvor ended with status 7 in "},
      {"the night asked to stop, kelvor deaf to it", "echo $$ >\"$left\"; trap '' TERM; sleep 1000; sleep 1000", SIGTERM,
       128 + SIGKILL, "kelvor-nightly: kelvor ended with status 137 in "},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.What);
    if (end.Adopted && UnderEmulator()) {
      std::printf("[  NOTE    ] %s: the emulator adopts no orphans for the night, left out\n", end.What);
      continue;
    }
    ScratchDirectory scratch;
    const std::string games = scratch.PathOf("games"), left = scratch.PathOf("left");
    mkdir(games.c_str(), 0755);
    PutGame(games, 3);
    mkdir(scratch.PathOf("kelvor").c_str(), 0755);
    const std::string folder =
        KelvorAfter(scratch.PathOf("kelvor"), "left='" + left + "'\n" + std::string(end.Kelvor));
    ProgramRun run = RunProgram({NightProgram(scratch), games, scratch.PathOf("kelvor.log")},
                                {scratch.Path(), {PathWithKelvor(scratch, folder)}, end.Signal,
                                 std::chrono::seconds(end.Signal != 0 ? 1 : 0)});
    EXPECT_EQ(run.Status, end.Status) << run.Err;
    EXPECT_EQ(run.Err.find(end.Said), 0u) << run.Err;
    EXPECT_TRUE(GoneSoon(left)) << "kelvor's process outlived the night";
  }
}

// A night started with SIGCHLD ignored (as some BBS programs leave it)
// would have kelvor reaped unseen: it still hears how kelvor ended.
TEST(NightSupervision, HearsKelvorsEndWhateverItsParentIgnored) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
  mkdir(games.c_str(), 0755);
  WriteWholeFile(games + "/WAR01.DAT", "");
  ProgramRun run = RunEventShell(scratch, "exec env --ignore-signal=CHLD \"$0\" \"$1\" \"$2\"", {games, log});
  EXPECT_EQ(run.Status, 201) << run.Err;
  EXPECT_EQ(run.Err.find("kelvor-nightly: kelvor ended with status 201 in "), 0u) << run.Err;
}

// A kelvor made to write without end (its account may trace it) neither
// holds the night nor floods root's log: a bound of its words is kept, and
// the log says how much more there was.
TEST(NightSupervision, AFloodOfWordsIsBoundedAndSaidSo) {
  ScratchDirectory scratch;
  const std::string games = scratch.PathOf("games"), log = scratch.PathOf("kelvor.log");
  mkdir(games.c_str(), 0755);
  PutGame(games, 3);
  mkdir(scratch.PathOf("kelvor").c_str(), 0755);
  const std::string folder = KelvorAfter(scratch.PathOf("kelvor"), "head -c 3000000 /dev/zero | tr '\\0' x");
  ProgramRun run = RunEventScript(scratch, {games, log}, {}, folder);
  EXPECT_EQ(run.Status, 0) << run.Err;
  const std::string logged = ReadWholeFile(log);
  EXPECT_LT(logged.size(), 1100000u);
  EXPECT_NE(logged.find(" bytes kelvor wrote here were left out\nx"), std::string::npos);
  EXPECT_NE(logged.find("Processing game #3\r\n== status 0: 1 game reset, 0 left as they were\n"), std::string::npos)
      << logged.substr(logged.size() > 300 ? logged.size() - 300 : 0);
}

}  // namespace
