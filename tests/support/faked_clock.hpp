#pragma once

#include <string>
#include <vector>

// The environment entries that freeze a started program's clock at `moment`,
// "YYYY-MM-DD hh:mm:ss" or with hundredths ("...:59.99"), in UTC, through a
// preloaded libfaketime. A test that uses them skips where KELVOR_FAKETIME is
// empty: a cross target's archive may have no libfaketime, or one blind to its
// 64-bit time.
std::vector<std::string> ClockFrozenAt(const std::string& moment);
