// The timeclock check of the built program, under a frozen clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/faked_clock.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/timeclock_cases.hpp"
#include "support/tmux_session.hpp"

namespace {

// The clock is frozen by a preloaded libfaketime, which a cross target's
// archive may not have.
class ProgramTimeclock : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string_view(KELVOR_FAKETIME).empty()) GTEST_SKIP() << "no libfaketime that fakes this target's clock";
  }
};

TEST_F(ProgramTimeclock, RefusesAGameWhoseTimeclockLiesAheadOrTooFarBack) {
  ExpectTheTimeclockCases([](const std::vector<std::string>& arguments, const std::string& directory,
                             const char* moment) { return RunKelvor(arguments, {directory, ClockFrozenAt(moment)}); });
}

// The line that says why, as a log gets it below the game's own.
std::string Explanation(const ScratchDirectory& dir) {
  const std::string said = RunKelvor({"3"}, {dir.Path(), ClockFrozenAt(FrozenIn1995)}).Err;
  const size_t start = said.find("WAR03.DAT: the timeclock");
  return said.substr(start, said.find("\r\n", start) - start);
}

// The stop's moves stay among the rows the run drew on: every shell line
// above it stays whole (or scrolls up whole), the line that says why stands
// below the game's own, wrapped as the terminal wraps it, and the next prompt
// starts on a line of its own, whatever the terminal's size and wherever the
// run began.
TEST_F(ProgramTimeclock, TheStopLeavesTheSysopsScreenAsItWas) {
  struct Screen {
    int Columns, Rows, ShellLines;
  };
  // At 68 columns the line that says why fills its last row to the edge.
  for (Screen screen : {Screen{80, 24, 20}, Screen{100, 40, 20}, Screen{100, 40, 30}, Screen{80, 24, 30},
                        Screen{68, 24, 20}}) {
    SCOPED_TRACE(std::to_string(screen.Columns) + "x" + std::to_string(screen.Rows) + ", " +
                 std::to_string(screen.ShellLines) + " lines");
    ScratchDirectory dir;
    dir.Write("WAR03.DAT", GameWithTimeclock(3, RealLine(Days(3712))));
    TmuxSession session("seq -f 'shell line %g' " + std::to_string(screen.ShellLines) + "; " +
                            KelvorCommandLine("3", ClockFrozenAt(FrozenIn1995)) + "; printf 'rc=%03d' $?",
                        dir.Path(), {}, screen.Columns, screen.Rows);
    std::vector<std::string> expected;
    for (int line = 1; line <= screen.ShellLines; ++line) expected.push_back("shell line " + std::to_string(line));
    expected.insert(expected.end(),
                    {"Kelvor v2.40 by Ashdown", "Processing game #3Timeclock or game 3 corrupted!  Inform Sysop!"});
    const std::string why = Explanation(dir);
    ASSERT_GT(why.size(), static_cast<size_t>(screen.Columns)) << "wraps: " << why;
    for (size_t at = 0; at < why.size(); at += static_cast<size_t>(screen.Columns)) {
      std::string row = why.substr(at, static_cast<size_t>(screen.Columns));
      expected.push_back(row.erase(row.find_last_not_of(' ') + 1));  // as a row is read
    }
    expected.push_back("rc=000");
    const int promptRow = std::min(static_cast<int>(expected.size()), screen.Rows);
    if (static_cast<int>(expected.size()) > screen.Rows) expected.erase(expected.begin(), expected.end() - screen.Rows);
    expected.resize(static_cast<size_t>(screen.Rows));
    EXPECT_EQ(session.Rows(), expected);
    EXPECT_EQ(session.CursorRow(), promptRow);
    EXPECT_EQ(session.CursorColumn(), 7);
  }
}

}  // namespace
