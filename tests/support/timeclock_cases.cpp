#include "support/timeclock_cases.hpp"

#include <gtest/gtest.h>

#include "calendar/file_real.hpp"
#include "calendar/real_text.hpp"
#include "support/game_fixture.hpp"
#include "support/scratch_directory.hpp"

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
  bool Plausible;
};

}  // namespace

void ExpectTheTimeclockCases(const FrozenRun& run) {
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
    SCOPED_TRACE(c.Name);
    ScratchDirectory dir;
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
    const std::string progress = "Kelvor v2.40 by Ashdown\r\nProcessing game #1\r\nProcessing game #3";
    if (c.Plausible) {
      EXPECT_EQ(result.Err, progress + "\r\nProcessing game #5\r\n");
      EXPECT_NE(dir.Read("WAR03.DAT"), checked);
      EXPECT_NE(dir.Read("WAR05.DAT"), later);
    } else {
      EXPECT_EQ(result.Err, progress + "Timeclock or game 3 corrupted!  Inform Sysop!\r\n");
      EXPECT_EQ(dir.Read("WAR03.DAT"), checked);
      EXPECT_EQ(dir.Read("WAR05.DAT"), later);
    }
  }
}
