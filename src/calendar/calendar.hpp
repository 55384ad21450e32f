#pragma once

#include <cstdint>
#include <string_view>

#include "calendar/file_real.hpp"
#include "runtime/short_string.hpp"

// Whole days from 1 January 1985 (day 0). Years are 1900 plus the two digits
// of the date text, as the game counts them, so from 2000 on the count is 0.
using DayCount = std::int16_t;

// The local date as MM/DD/YY.
ShortString TodayText();

bool IsLeapYear(std::int16_t year);
std::int16_t DaysInMonth(std::int16_t month, std::int16_t year);
// The days of the months before `month` in `year`.
std::int16_t DaysBeforeMonth(std::int16_t month, std::int16_t year);

// The day count of a date text MM/DD/YY, its parts taken by position.
DayCount DayCountOf(std::string_view dateText);

// The local time as seconds since midnight, hundredths included.
FileReal SecondsOfDay();

// The current moment: whole days since 1 January 1985 plus the fraction of
// the day, from one sample of the local clock.
FileReal Now();

// The local date and time, MM/DD/YY hh:mm:ss, from one sample of the clock.
ShortString ClockText();

// The date and time a moment stands for, as MM/DD/YY hh:mm:ss, the
// seconds cut as the clock's are; empty for a moment before day 0 or past the last day a
// DayCount holds.
ShortString DateTimeText(FileReal moment);
