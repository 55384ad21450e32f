/*
 * Checks how the program treats a timeclock that is ahead, too old or acceptable. Each case writes
 * three game files, of which only the middle one holds the timeclock under test, runs the program
 * under a frozen clock and compares status, log and files. The frozen run is passed in, so one
 * table serves different ways of freezing the clock. The helpers turn a day count into a game
 * file's line.
 */
#include "support/timeclock_cases.hpp"

#include <gtest/gtest.h>

#include "calendar/file_real.hpp"
#include "calendar/real_text.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

// Days(3711, 1, 2) gives 3711.5; the fraction is divided in Extended, not in integers, where 1 / 2
// would be 0.
Extended Days(std::int32_t whole, std::int32_t numerator, std::int32_t denominator) {
  return Extended::FromInteger(whole) + Extended::FromInteger(numerator) / Extended::FromInteger(denominator);
}

std::string RealLine(Extended value) { return std::string(RealText(NarrowToFileReal(value)).View()); }

std::string GameWithTimeclock(int variant, const std::string& timeclock) {
  std::vector<std::string> lines = SampleGameLines(variant);
  lines[TimeclockLine - 1] = timeclock;
  return JoinLines(lines);
}

namespace {

struct TimeclockCase {
  const char* Name;
  const char* FrozenAt;
  Extended Timeclock;
  const char* Told;  // the log's line after the corruption message; nullptr: the timeclock is plausible
};

}  // namespace

void ExpectTheTimeclockCases(const FrozenRun& run) {
  const Extended now1995 = Days(3711, 1, 2);
  const std::string whatToDo =
      "; this game and every later one were left as they were: check the machine's clock first, then line 2 of "
      "the game";
  // The table walks the limits of the window. One second is 1/86400 of a day; from 3711.5, 60.5
  // days back is 3651.0 and refused, while exactly 60 days back, 3651.5, is still accepted, as is
  // a timeclock equal to now.
  const TimeclockCase cases[] = {
      {"one second ahead", FrozenIn1995, now1995 + Days(0, 1, 86400),
       "the timeclock, 03/01/95 12:00:01, lies in the future (today is 03/01/95 12:00:00)"},
      {"60.5 days back", FrozenIn1995, now1995 - Days(60, 1, 2),
       "the timeclock, 12/31/94 00:00:00, lies more than 60 days back (today is 03/01/95 12:00:00)"},
      {"exactly 60 days back", FrozenIn1995, now1995 - Days(60), nullptr},
      {"equal to now", FrozenIn1995, now1995, nullptr},
      {"59.99 days back", FrozenIn1995, now1995 - Days(59, 99, 100), nullptr},
      {"earlier the same day after 1999", FrozenIn2026, Days(0, 1, 4), nullptr},
      // The game's calendar counts every day from 2000 on as its first: the line shows both.
      {"later in a day after 1999", FrozenIn2026, Days(0, 3, 4),
       "the timeclock, 01/01/85 18:00:00, lies in the future (today, 06/15/26 12:00:00, is 01/01/85 12:00:00 to "
       "the game)"},
      {"no date at all", FrozenIn1995, Days(-2),
       "the timeclock, -2.00000000000000E+0000, lies more than 60 days back (today is 03/01/95 12:00:00)"},
  };
  for (const TimeclockCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory dir;
    // The outer games must pass the check themselves. One day back does for 1995, but in 2026 now
    // is only 0.5, so the start of that day, 0, is used.
    const std::string plausible = RealLine(c.FrozenAt == FrozenIn1995 ? now1995 - Days(1) : Days(0));
    const std::string first = GameWithTimeclock(1, plausible);
    const std::string checked = GameWithTimeclock(3, RealLine(c.Timeclock));
    const std::string later = GameWithTimeclock(5, plausible);
    dir.Write("WAR01.DAT", first);
    dir.Write("WAR03.DAT", checked);
    dir.Write("WAR05.DAT", later);

    ProgramRun result = run({"0"}, dir.Path(), c.FrozenAt);
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Out, "");
    EXPECT_NE(dir.Read("WAR01.DAT"), first) << "an earlier game stays rewritten";
    // The line for game 3 is expected in both outcomes; only an accepted timeclock brings the one
    // for game 5.
    const std::string progress = "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3\r\n";
    if (c.Told == nullptr) {
      EXPECT_EQ(result.Err, progress + "Processing game #5\r\n");
      EXPECT_NE(dir.Read("WAR03.DAT"), checked);
      EXPECT_NE(dir.Read("WAR05.DAT"), later);
    } else {
      // In a log the game's own message stands on a line of its own, as it is; the reason follows.
      EXPECT_EQ(result.Err, progress + "Timeclock or game 3 corrupted!  Inform Sysop!\r\nWAR03.DAT: " + c.Told +
                                whatToDo + "\r\n");
      EXPECT_EQ(dir.Read("WAR03.DAT"), checked);
      EXPECT_EQ(dir.Read("WAR05.DAT"), later);
    }
  }
}
