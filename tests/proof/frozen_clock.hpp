#pragma once

#include <cstdio>

#include "host/clock.hpp"

// A clock that stands still. By default at the moment every run of the
// proof sees: the last hundredth of 1999, the final day whose two-digit year
// still counts whole days, and a fraction of the day that no binary real
// holds exactly.
class FrozenClock final : public HostClock {
 public:
  FrozenClock() = default;
  // At `moment`, "YYYY-MM-DD HH:MM:SS", on the whole second.
  explicit FrozenClock(const char* moment) : sample_{} {
    std::sscanf(moment, "%d-%d-%d %d:%d:%d", &sample_.Year, &sample_.Month, &sample_.Day, &sample_.Hour,
                &sample_.Minute, &sample_.Second);
  }
  ClockSample Sample() override { return sample_; }

 private:
  ClockSample sample_ = {.Year = 1999, .Month = 12, .Day = 31, .Hour = 23, .Minute = 59, .Second = 59, .Hundredths = 99};
};
