#include "calendar/calendar.hpp"

#include "calendar/number_text.hpp"
#include "host/clock.hpp"
#include "runtime/runtime.hpp"

namespace {

constexpr std::int16_t EpochYear = 1985;
constexpr std::int32_t Century = 1900;
constexpr std::string_view MonthLengths = "312831303130313130313031";

// The `count` characters from the 1-based `position`, fewer or none past the end.
std::string_view Copy(std::string_view text, std::int32_t position, std::size_t count) {
  if (position < 1 || static_cast<std::size_t>(position) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(position) - 1, count);
}

// At most four characters, as the date's parts were always converted.
ShortString PartText(int value) {
  ShortString text = IntText(value);
  text.Truncate(4);
  return text;
}

ShortString DateTextOf(const ClockSample& sample) {
  ShortString text = TwoDigits(PartText(sample.Month).View());
  text.Append('/').Append(TwoDigits(PartText(sample.Day).View()).View());
  return text.Append('/').Append(TwoDigits(PartText(sample.Year).View()).View());
}

std::int16_t DatePart(std::string_view dateText, std::int32_t position, std::int32_t offset = 0) {
  std::int32_t value = LeadingNumber(Copy(dateText, position, 2)) + offset;
  if (Failure outside = RangeCheck(value, INT16_MIN, INT16_MAX)) FailProgram(outside);
  return static_cast<std::int16_t>(value);
}

Extended Whole(std::int32_t value) { return Extended::FromInteger(value); }

FileReal SecondsOf(const ClockSample& sample) {
  return NarrowToFileReal(Whole(sample.Hour) * Whole(3600) + Whole(sample.Minute) * Whole(60) +
                          Whole(sample.Second) + Whole(sample.Hundredths) / Whole(100));
}

ShortString TimeText(std::int64_t secondsOfDay) {
  ShortString text = TwoDigits(IntText(static_cast<std::int32_t>(secondsOfDay / 3600)).View());
  text.Append(':').Append(TwoDigits(IntText(static_cast<std::int32_t>(secondsOfDay / 60 % 60)).View()).View());
  return text.Append(':').Append(TwoDigits(IntText(static_cast<std::int32_t>(secondsOfDay % 60)).View()).View());
}

// A value from 0 up to 2^62, to the nearest whole number, halves up.
std::int64_t NearestWhole(Extended value) {
  if (value.Significand() == 0) return 0;
  std::int32_t shift = -value.Exponent();
  if (shift <= 0) return static_cast<std::int64_t>(value.Significand() << -shift);
  if (shift > 64) return 0;
  std::uint64_t whole = shift == 64 ? 0 : value.Significand() >> shift;
  std::uint64_t half = (value.Significand() >> (shift - 1)) & 1;
  return static_cast<std::int64_t>(whole + half);
}

std::int32_t DaysInYear(std::int16_t year) { return IsLeapYear(year) ? 366 : 365; }

ShortString DateOfDay(std::int32_t day) {
  std::int16_t year = EpochYear;
  while (day >= DaysInYear(year)) day -= DaysInYear(year++);
  std::int16_t month = 1;
  while (day >= DaysInMonth(month, year)) day -= DaysInMonth(month++, year);
  ShortString text = TwoDigits(IntText(month).View());
  text.Append('/').Append(TwoDigits(IntText(day + 1).View()).View());
  return text.Append('/').Append(TwoDigits(IntText(year).View()).View());
}

}  // namespace

ShortString TodayText() { return DateTextOf(Clock().Sample()); }

bool IsLeapYear(std::int16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::int16_t DaysInMonth(std::int16_t month, std::int16_t year) {
  std::int32_t days = LeadingNumber(Copy(MonthLengths, 2 * month - 1, 2));
  if (month == 2 && IsLeapYear(year)) ++days;
  return static_cast<std::int16_t>(days);
}

std::int16_t DaysBeforeMonth(std::int16_t month, std::int16_t year) {
  std::int16_t days = 0;
  for (std::int16_t m = 1; m < month; ++m) days = static_cast<std::int16_t>(days + DaysInMonth(m, year));
  return days;
}

DayCount DayCountOf(std::string_view dateText) {
  std::int16_t month = DatePart(dateText, 1);
  std::int16_t day = DatePart(dateText, 4);
  std::int16_t year = DatePart(dateText, 7, Century);
  if (year < EpochYear) return 0;
  std::int16_t total = 0;
  for (std::int16_t y = EpochYear; y < year; ++y)
    total = static_cast<std::int16_t>(total + (IsLeapYear(y) ? 366 : 365));
  return static_cast<DayCount>(DaysBeforeMonth(month, year) + total + day - 1);
}

FileReal SecondsOfDay() { return SecondsOf(Clock().Sample()); }

FileReal Now() {
  // Date and time of the same sample: a moment read across midnight would
  // otherwise come out almost a day early.
  ClockSample sample = Clock().Sample();
  Extended days = Whole(DayCountOf(DateTextOf(sample).View()));
  return NarrowToFileReal(days + SecondsOf(sample).Widen() / Whole(86400));
}

ShortString ClockText() {
  ClockSample sample = Clock().Sample();
  return DateTextOf(sample) + " " + TimeText(sample.Hour * 3600 + sample.Minute * 60 + sample.Second).View();
}

ShortString DateTimeText(FileReal moment) {
  constexpr std::int64_t SecondsPerDay = 86400;
  Extended value = moment.Widen();
  if (value < Extended() || value >= Whole(INT16_MAX + 1)) return {};
  // To the hundredth the clock gives, then cut to the second as the clock's
  // own text is: a moment of now reads as the clock's time, not the next.
  std::int64_t seconds = NearestWhole(value * Whole(SecondsPerDay * 100)) / 100;
  std::int32_t day = static_cast<std::int32_t>(seconds / SecondsPerDay);
  if (day > INT16_MAX) return {};
  return DateOfDay(day) + " " + TimeText(seconds % SecondsPerDay).View();
}
