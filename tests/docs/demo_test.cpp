// `make demo` shows each player's last-played moment before and after the
// run as the calendar date and time they stand for, in the game's calendar
// of days since 1985 (a 1995 date) as well as after 1999, where every date
// is the game's day 0.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"

namespace {

struct DemoNight {
  const char* Moment;  // the frozen clock, in UTC
  const char* Shown;   // Boudica of WAR01.DAT, who last played 7 hours before
};

TEST(Demo, ShowsTheMomentsBeforeAndAfterAsDatesAndTimes) {
  if (std::string(KELVOR_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime that fakes this target's clock";
  if (UnderEmulator()) GTEST_SKIP() << "the demo runs the build's tools from a host shell";
  const DemoNight nights[] = {
      {"2026-12-25 21:30:00", "Boudica      Fri 25 Dec 2026 14:30:00  ->  Thu 24 Dec 2026 21:30:00"},
      {"1995-03-01 06:00:00", "Boudica      Tue 28 Feb 1995 23:00:00  ->  Tue 28 Feb 1995 06:00:00"},
      {"2000-01-01 03:00:00", "Boudica      Fri 31 Dec 1999 20:00:00  ->  Fri 31 Dec 1999 03:00:00"},
  };
  for (const DemoNight& night : nights) {
    ScratchDirectory scratch;
    ProgramRun run = RunProgram({"sh", KELVOR_SOURCE_DIR "/tools/demo.sh", KELVOR_TOOLS_DIR},
                                {scratch.Path(),
                                 {"LD_PRELOAD=" KELVOR_FAKETIME, std::string("FAKETIME=") + night.Moment, "TZ=UTC",
                                  "FAKETIME_DONT_FAKE_MONOTONIC=1"}});
    EXPECT_EQ(run.Status, 0) << night.Moment << run.Err;
    EXPECT_NE(run.Out.find("Processing game #200"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("(exit status 0)"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("  WAR01.DAT\n    " + std::string(night.Shown) + "\n"), std::string::npos)
        << night.Moment << "\n" << run.Out;
  }
}

}  // namespace
