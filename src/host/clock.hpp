#pragma once

// One reading of the local wall clock, behind an interface so that tests
// can bind a clock that stands still at a chosen moment.
struct ClockSample {
  int Year;        // e.g. 1994
  int Month;       // 1..12
  int Day;         // 1..31
  int Hour;        // 0..23
  int Minute;      // 0..59
  int Second;      // 0..59 (60 in a leap second)
  int Hundredths;  // 0..99, the part of the second, cut
};

class HostClock {
 public:
  virtual ~HostClock() = default;
  // Date and time from one sample, so that a reading never straddles midnight.
  virtual ClockSample Sample() = 0;
};

// The binding in use; the operating system's unless a test bound another.
HostClock& Clock();
// Binds `clock` (nullptr: the operating system's again); returns the previous binding.
HostClock* BindClock(HostClock* clock);
