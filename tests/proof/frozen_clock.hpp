#pragma once

#include "host/clock.hpp"

// The moment every run of the proof sees: the last hundredth of 1999, the
// final day whose two-digit year still counts whole days, and a fraction of
// the day that no binary real holds exactly.
class FrozenClock final : public HostClock {
 public:
  ClockSample Sample() override {
    return {.Year = 1999, .Month = 12, .Day = 31, .Hour = 23, .Minute = 59, .Second = 59, .Hundredths = 99};
  }
};
