/*
 * Supplies the local wall-clock time through a binding that BindClock can point at another clock.
 */
#include "host/clock.hpp"

#include <windows.h>

#include "host/binding.hpp"

namespace {

class LocalClock final : public HostClock {
 public:
  // One GetLocalTime call fills every field, so they belong to the same moment; 987 milliseconds
  // become 98 hundredths.
  ClockSample Sample() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {.Year = now.wYear,
            .Month = now.wMonth,
            .Day = now.wDay,
            .Hour = now.wHour,
            .Minute = now.wMinute,
            .Second = now.wSecond,
            .Hundredths = now.wMilliseconds / 10};
  }
};

LocalClock localClock;
HostBinding<HostClock> binding(localClock);

}  // namespace

HostClock& Clock() { return binding.Bound(); }

HostClock* BindClock(HostClock* clock) { return binding.Bind(clock); }
