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
  RangeCheck(value, INT16_MIN, INT16_MAX);
  return static_cast<std::int16_t>(value);
}

Extended Whole(std::int32_t value) { return Extended::FromInteger(value); }

FileReal SecondsOf(const ClockSample& sample) {
  return NarrowToFileReal(Whole(sample.Hour) * Whole(3600) + Whole(sample.Minute) * Whole(60) +
                          Whole(sample.Second) + Whole(sample.Hundredths) / Whole(100));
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
