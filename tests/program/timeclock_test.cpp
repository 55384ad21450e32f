// The timeclock check of the built program, under a frozen clock.
#include <gtest/gtest.h>

#include <string_view>

#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"
#include "support/tmux_session.hpp"

namespace {

// Only the clock is frozen, not the times of the files: a save compares them
// to know that the game did not change since it was loaded.
std::vector<std::string> Frozen(const char* moment) {
  return {"LD_PRELOAD=" KELVOR_FAKETIME, std::string("FAKETIME=") + moment,
          "TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1", "NO_FAKE_STAT=1"};
}

// The clock is frozen by a preloaded libfaketime, which a cross target's
// archive may not have.
class ProgramTimeclock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string_view(KELVOR_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime built for this target";
  }
};

TEST_F(ProgramTimeclock, RefusesAGameWhoseTimeclockLiesAheadOrTooFarBack) {
  ExpectTheTimeclockCases([](const std::vector<std::string>& arguments, const std::string& directory,
                             const char* moment) { return RunKelvor(arguments, {directory, Frozen(moment)}); });
}

TEST_F(ProgramTimeclock, TheStopLeavesTheLastRowBlankAndTheCursorOnRow15) {
  ScratchDirectory dir;
  dir.Write("WAR03.DAT", GameWithTimeclock(3, RealLine(Days(3712))));
  // A full screen, and the cursor back at the top, so the last row has text to lose.
  TmuxSession session("seq 39; printf '40\\033[H'; " + KelvorCommandLine("3", Frozen(FrozenIn1995)), dir.Path());
  EXPECT_EQ(session.ExitStatus(), 0);
  std::vector<std::string> rows = session.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Kelvor v2.40 by Ashdown");
  EXPECT_EQ(rows[1], "Processing game #3Timeclock or game 3 corrupted!  Inform Sysop!");
  EXPECT_EQ(rows[23], "39");  // untouched
  EXPECT_EQ(rows[24], "");
  EXPECT_EQ(session.CursorColumn(), 1);
  EXPECT_EQ(session.CursorRow(), 15);
}

}  // namespace
