#include "game/timeclock.hpp"

#include "calendar/calendar.hpp"
#include "calendar/real_text.hpp"

namespace {

constexpr std::int32_t PlausibleDays = 60;

// A moment as a date where it is one, else as the file's real.
ShortString MomentWords(FileReal moment) {
  ShortString text = DateTimeText(moment);
  if (!text.Empty()) return text;
  ShortString real = RealText(moment);
  std::string_view digits = real.View();
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  return ShortString(digits);
}

// From 2000 on the game counts every day as its first: a sysop must see
// both dates to understand why a timeclock of last night lies ahead.
ShortString TodayWords() {
  ShortString machine = ClockText();
  ShortString counted = MomentWords(Now());
  if (machine == counted.View()) return ShortString("today is ") + machine.View();
  return ShortString("today, ") + machine.View() + ", is " + counted.View() + " to the game";
}

}  // namespace

TimeclockVerdict JudgeTimeclock(FileReal stored) {
  const Extended timeclock = stored.Widen();
  if (timeclock > Now().Widen()) return TimeclockVerdict::Ahead;
  if (Now().Widen() - timeclock > Extended::FromInteger(PlausibleDays)) return TimeclockVerdict::TooFarBack;
  return TimeclockVerdict::Plausible;
}

ShortString TimeclockWords(FileReal timeclock, TimeclockVerdict verdict, bool ran) {
  ShortString words = ShortString("the timeclock, ") + MomentWords(timeclock).View() + ", lies " +
                      (verdict == TimeclockVerdict::Ahead ? "in the future" : "more than 60 days back") + " (" +
                      TodayWords().View() + "); this game and every later one " +
                      (ran ? "were left as they were" : "would be left as they are");
  return words + ": check the machine's clock first, then line 2 of the game";
}
