// The timeclock check of the built program, under a frozen clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

// The stop's moves stay among the rows the run drew on: every shell line
// above it stays whole (or scrolls up whole), and the next prompt starts on a
// line of its own, whatever the terminal's size and wherever the run began.
TEST_F(ProgramTimeclock, TheStopLeavesTheSysopsScreenAsItWas) {
  struct Screen {
    int Columns, Rows, ShellLines;
  };
  for (Screen screen : {Screen{80, 24, 20}, Screen{100, 40, 20}, Screen{100, 40, 30}, Screen{80, 24, 30}}) {
    SCOPED_TRACE(std::to_string(screen.Columns) + "x" + std::to_string(screen.Rows) + ", " +
                 std::to_string(screen.ShellLines) + " lines");
    ScratchDirectory dir;
    dir.Write("WAR03.DAT", GameWithTimeclock(3, RealLine(Days(3712))));
    TmuxSession session("seq -f 'shell line %g' " + std::to_string(screen.ShellLines) + "; " +
                            KelvorCommandLine("3", Frozen(FrozenIn1995)) + "; printf 'rc=%03d' $?",
                        dir.Path(), {}, screen.Columns, screen.Rows);
    std::vector<std::string> expected;
    for (int line = 1; line <= screen.ShellLines; ++line) expected.push_back("shell line " + std::to_string(line));
    expected.insert(expected.end(), {"Kelvor v2.40 by Ashdown",
                                     "Processing game #3Timeclock or game 3 corrupted!  Inform Sysop!", "rc=000"});
    const int promptRow = std::min(static_cast<int>(expected.size()), screen.Rows);
    if (static_cast<int>(expected.size()) > screen.Rows) expected.erase(expected.begin(), expected.end() - screen.Rows);
    expected.resize(static_cast<size_t>(screen.Rows));
    EXPECT_EQ(session.Rows(), expected);
    EXPECT_EQ(session.CursorRow(), promptRow);
    EXPECT_EQ(session.CursorColumn(), 7);
  }
}

}  // namespace
