#include "support/faked_clock.hpp"

// Only the clock is frozen, not the times of the files: a save compares them
// to know that the game did not change since it was loaded.
std::vector<std::string> ClockFrozenAt(const std::string& moment) {
  return {"LD_PRELOAD=" KELVOR_FAKETIME, "FAKETIME=" + moment, "TZ=UTC", "FAKETIME_DONT_FAKE_MONOTONIC=1",
          "NO_FAKE_STAT=1"};
}
