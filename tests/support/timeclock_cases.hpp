#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calendar/extended.hpp"
#include "support/run_program.hpp"

// The timeclock check of the built program under a clock that stands still,
// whichever way a host freezes it.

inline constexpr char FrozenIn1995[] = "1995-03-01 12:00:00";  // moment 3711.5
inline constexpr char FrozenIn2026[] = "2026-06-15 12:00:00";  // moment 0.5: the two-digit year counts from 1900

// whole + numerator/denominator days.
Extended Days(std::int32_t whole, std::int32_t numerator = 0, std::int32_t denominator = 1);
// A real as a game file's line holds it.
std::string RealLine(Extended value);
std::string GameWithTimeclock(int variant, const std::string& timeclock);

// Runs the program with `arguments` in `directory` under the clock frozen at `moment`.
using FrozenRun =
    std::function<ProgramRun(const std::vector<std::string>& arguments, const std::string& directory, const char* moment)>;

// `kelvor 0` over three games whose middle one's timeclock lies ahead, too
// far back, or within the window: a plausible one is reset with the rest, an
// implausible one stops the run with the corruption message, on a line of
// its own in the log and followed by the reason, itself and the later games
// untouched, the earlier ones done.
void ExpectTheTimeclockCases(const FrozenRun& run);
