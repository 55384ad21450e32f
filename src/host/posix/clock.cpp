/*
 * Reads the system's real-time clock as local calendar fields, through a binding built around that
 * clock.
 */
#include "host/clock.hpp"

#include <ctime>

#include "host/binding.hpp"

namespace {

class LocalClock final : public HostClock {
 public:
  ClockSample Sample() override {
    // clock_gettime is the call that time-faking test harnesses intercept.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    // A failed conversion zeroes the fields, so the sample shows year 1900, month 1, day 0.
    if (localtime_r(&now.tv_sec, &local) == nullptr) local = std::tm{};
    // Hundredths are cut, not rounded: 999,999,999 ns gives 99.
    return {.Year = local.tm_year + 1900, .Month = local.tm_mon + 1, .Day = local.tm_mday,
            .Hour = local.tm_hour, .Minute = local.tm_min, .Second = local.tm_sec,
            .Hundredths = static_cast<int>(now.tv_nsec / 10'000'000)};
  }
};

LocalClock localClock;
HostBinding<HostClock> binding(localClock);

}  // namespace

HostClock& Clock() { return binding.Bound(); }

HostClock* BindClock(HostClock* clock) { return binding.Bind(clock); }
