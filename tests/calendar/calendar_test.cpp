/*
 * Checks the calendar's date texts, day counts and moments against fixed expected values. A test
 * that needs the time builds a ScriptedClock and puts it in place through a ClockBinding for the
 * rest of the scope, so that no such result depends on the day of the run. Moments are compared as
 * printed text, to the last digit printed.
 */
#include "calendar/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/real_text.hpp"
#include "host/clock.hpp"

namespace {

// Answers the given samples in turn, the last one from then on.
class ScriptedClock final : public HostClock {
 public:
  explicit ScriptedClock(std::vector<ClockSample> samples) : samples_(std::move(samples)) {}
  ClockSample Sample() override {
    ++reads_;
    // Needs at least one sample: with none, size() - 1 wraps round to a huge index. With two
    // samples the index goes 0, 1, 1 and so on, while reads_ goes on counting.
    return samples_[next_ < samples_.size() - 1 ? next_++ : next_];
  }
  int Reads() const { return reads_; }

 private:
  std::vector<ClockSample> samples_;
  std::size_t next_ = 0;
  int reads_ = 0;
};

// Puts a clock in place for one scope and the earlier one back at its end. Declare it after the
// clock it binds: locals are destroyed in reverse order, so the calendar never keeps a pointer to
// a dead clock.
class ClockBinding {
 public:
  explicit ClockBinding(HostClock& clock) : previous_(BindClock(&clock)) {}
  ~ClockBinding() { BindClock(previous_); }

 private:
  HostClock* previous_;
};

std::string MomentText(FileReal moment) { return std::string(RealText(moment).View()); }

TEST(CalendarTest, TodayTextIsMonthDayAndTwoDigitYear) {
  struct Case {
    ClockSample sample;
    const char* text;
  };
  const Case cases[] = {
      {{1994, 7, 5, 12, 0, 0, 0}, "07/05/94"},
      {{1999, 12, 31, 23, 59, 59, 99}, "12/31/99"},
      {{2003, 1, 2, 0, 0, 0, 0}, "01/02/03"},
      {{2026, 12, 22, 1, 30, 0, 0}, "12/22/26"},
  };
  for (const Case& c : cases) {
    ScriptedClock clock({c.sample});
    ClockBinding binding(clock);
    EXPECT_EQ(TodayText().View(), c.text);
  }
}

TEST(CalendarTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(1988));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1985));
  EXPECT_EQ(DaysInMonth(2, 1988), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(1, 1985), 31);
  EXPECT_EQ(DaysInMonth(4, 1985), 30);
  EXPECT_EQ(DaysInMonth(12, 1985), 31);
  EXPECT_EQ(DaysBeforeMonth(1, 1988), 0);
  // January's 31 days and a leap February's 29 come before March.
  EXPECT_EQ(DaysBeforeMonth(3, 1988), 60);
  EXPECT_EQ(DaysBeforeMonth(12, 1985), 334);
}

TEST(CalendarTest, DayCountsSinceTheFirstOfJanuary1985) {
  struct Case {
    const char* date;
    DayCount days;
  };
  // 07/05/94 is nine years of 365 days, two leap days (1988 and 1992), 181 days before July and 4
  // within it: 3285 + 2 + 181 + 4 = 3472.
  const Case cases[] = {
      {"01/01/85", 0},    {"12/31/85", 364}, {"01/01/86", 365}, {"03/01/88", 1155},
      {"12/31/99", 5477}, {"12/31/84", 0},   {"01/01/00", 0},   {"07/05/26", 0},  // years 19YY before 1985
      {"07/05/94", 3472}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DayCountOf(c.date), c.days) << c.date;
}

TEST(CalendarTest, MomentsAreDaysAndTheFractionOfTheDay) {
  struct Case {
    ClockSample sample;
    const char* moment;
  };
  // Six in the morning of the second day is one whole day and a quarter, 1.25.
  const Case cases[] = {
      {{1985, 1, 1, 12, 0, 0, 0}, " 5.00000000000000E-0001"},
      {{1985, 1, 2, 6, 0, 0, 0}, " 1.25000000000000E+0000"},
      {{1985, 1, 1, 0, 0, 0, 0}, " 0.00000000000000E+0000"},
      {{1999, 12, 31, 23, 59, 59, 99}, " 5.47799999988079E+0003"},
      {{2026, 12, 22, 18, 0, 0, 0}, " 7.50000000000000E-0001"},  // the day count stays 0 from 2000 on
  };
  for (const Case& c : cases) {
    ScriptedClock clock({c.sample});
    ClockBinding binding(clock);
    EXPECT_EQ(MomentText(Now()), c.moment);
  }
}

TEST(CalendarTest, SecondsOfDayCountHundredths) {
  ScriptedClock clock({{1994, 7, 5, 12, 34, 56, 78}});
  ClockBinding binding(clock);
  // 12 * 3600 + 34 * 60 + 56.78 is 45296.78; the text falls just short of it because a binary real
  // cannot hold .78 exactly.
  EXPECT_EQ(MomentText(SecondsOfDay()), " 4.52967799999714E+0004");
}

TEST(CalendarTest, NowReadsTheClockOnceSoMidnightCannotSplitIt) {
  // The first sample is a hundredth before midnight, any later one after it.
  ScriptedClock clock({{1985, 1, 1, 23, 59, 59, 99}, {1985, 1, 2, 0, 0, 0, 0}});
  ClockBinding binding(clock);
  FileReal moment = Now();
  // Two reads could pair the first day's count, 0, with the next day's time, 0, and put the moment
  // a whole day early.
  EXPECT_EQ(clock.Reads(), 1);
  EXPECT_EQ(MomentText(moment), " 9.99999884259523E-0001");
}

// A moment read back as the date and time it stands for: the clock's own
// moments give the clock's text, a hundredth before midnight included.
TEST(CalendarTest, AMomentReadsAsTheClockThatMadeIt) {
  const ClockSample samples[] = {
      {1985, 1, 1, 0, 0, 0, 0},     {1988, 3, 1, 12, 0, 0, 0},  {1988, 2, 29, 6, 30, 15, 50},
      {1999, 12, 31, 23, 59, 59, 99}, {2026, 6, 15, 12, 0, 0, 0},
  };
  for (const ClockSample& sample : samples) {
    ScriptedClock clock({sample});
    ClockBinding binding(clock);
    std::string expected(ClockText().View());
    SCOPED_TRACE(expected);
    // From 2000 on the game's calendar makes every day its first.
    if (sample.Year == 2026) expected = "01/01/85 12:00:00";
    EXPECT_EQ(DateTimeText(Now()).View(), expected);
  }
}

TEST(CalendarTest, AMomentOutsideTheCalendarHasNoDate) {
  // The moments tried are one second before the calendar's start, the first day past its end, and
  // a number far beyond both.
  const Extended day = Extended::FromInteger(1);
  for (Extended moment : {Extended() - day / Extended::FromInteger(86400), Extended::FromInteger(32768),
                          Extended::FromInteger(1'000'000'000)}) {
    EXPECT_TRUE(DateTimeText(NarrowToFileReal(moment)).Empty()) << MomentText(NarrowToFileReal(moment));
  }
  // The last day with a date falls in 2074: 89 years of 365 days and 22 leap days make 32507, and
  // the 260 left over lead to the 18th of September.
  EXPECT_EQ(DateTimeText(NarrowToFileReal(Extended::FromInteger(32767))).View(), "09/18/74 00:00:00");
}

// Run by the next test in a child process under the time-faking library.
}  // namespace
