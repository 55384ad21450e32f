// The timeclock check of the built program, under a frozen clock.
#include <gtest/gtest.h>

#include <string_view>

#include "calendar/extended.hpp"
#include "calendar/file_real.hpp"
#include "calendar/real_text.hpp"
#include "support/game_fixture.hpp"
#include "support/run_program.hpp"
#include "support/scratch_directory.hpp"
#include "support/tmux_session.hpp"

namespace {

constexpr char FrozenIn1995[] = "1995-03-01 12:00:00";  // moment 3711.5
constexpr char FrozenIn2026[] = "2026-06-15 12:00:00";  // moment 0.5: the two-digit year counts from 1900

Extended Days(std::int32_t whole, std::int32_t numerator = 0, std::int32_t denominator = 1) {
  return Extended::FromInteger(whole) + Extended::FromInteger(numerator) / Extended::FromInteger(denominator);
}

std::string RealLine(Extended value) { return std::string(RealText(NarrowToFileReal(value)).View()); }

std::string GameWithTimeclock(int variant, const std::string& timeclock) {
  std::vector<std::string> lines = SampleGameLines(variant);
  lines[TimeclockLine - 1] = timeclock;
  return JoinLines(lines);
}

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

struct TimeclockCase {
  const char* Name;
  const char* FrozenAt;
  Extended Timeclock;
  bool Plausible;
};

TEST_F(ProgramTimeclock, RefusesAGameWhoseTimeclockLiesAheadOrTooFarBack) {
  const Extended now1995 = Days(3711, 1, 2);
  const TimeclockCase cases[] = {
      {"one second ahead", FrozenIn1995, now1995 + Days(0, 1, 86400), false},
      {"60.5 days back", FrozenIn1995, now1995 - Days(60, 1, 2), false},
      {"exactly 60 days back", FrozenIn1995, now1995 - Days(60), true},
      {"equal to now", FrozenIn1995, now1995, true},
      {"59.99 days back", FrozenIn1995, now1995 - Days(59, 99, 100), true},
      {"earlier the same day after 1999", FrozenIn2026, Days(0, 1, 4), true},
      {"later in a day after 1999", FrozenIn2026, Days(0, 3, 4), false},
  };
  for (const TimeclockCase& c : cases) {
    ScratchDirectory dir;
    const std::string plausible = RealLine(c.FrozenAt == FrozenIn1995 ? now1995 - Days(1) : Days(0));
    const std::string first = GameWithTimeclock(1, plausible);
    const std::string checked = GameWithTimeclock(3, RealLine(c.Timeclock));
    const std::string later = GameWithTimeclock(5, plausible);
    dir.Write("WAR01.DAT", first);
    dir.Write("WAR03.DAT", checked);
    dir.Write("WAR05.DAT", later);

    ProgramRun run = RunKelvor({"0"}, {dir.Path(), Frozen(c.FrozenAt)});
    EXPECT_EQ(run.Status, 0) << c.Name;
    EXPECT_EQ(run.Out, "") << c.Name;
    EXPECT_NE(dir.Read("WAR01.DAT"), first) << c.Name << ": an earlier game stays rewritten";
    const std::string progress = "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3";
    if (c.Plausible) {
      EXPECT_EQ(run.Err, progress + "\r\nProcessing game #5\r\n") << c.Name;
      EXPECT_NE(dir.Read("WAR03.DAT"), checked) << c.Name;
      EXPECT_NE(dir.Read("WAR05.DAT"), later) << c.Name;
    } else {
      EXPECT_EQ(run.Err, progress + "Timeclock or game 3 corrupted!  Inform Sysop!\r\n") << c.Name;
      EXPECT_EQ(dir.Read("WAR03.DAT"), checked) << c.Name;
      EXPECT_EQ(dir.Read("WAR05.DAT"), later) << c.Name;
    }
  }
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
