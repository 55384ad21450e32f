#pragma once

#include <cstdint>
#include <source_location>

#include "host/error_numbers.hpp"
#include "host/signals.hpp"
#include "runtime/failure.hpp"

// Every failure ends the whole run at once: there is no recovery and no
// partial result. The run-time error number becomes the exit status.

enum ExitStatus : std::uint8_t {
  NormalEnd = 0,
  UsageEnd = 64,  // a command line the program does not know; no run-time error has this number
  BreakEnd = 255,
};

// Records the signal dispositions and installs the run's own.
void StartRuntime();

// The end of the program. However the run ends, what it renamed must be on
// the disk: an end that cannot promise that fails of its own, where nothing
// else failed. A failure, that one or the end's own, has its report, and its
// number is the status; else the status is `status`.
[[noreturn]] void EndProgram(std::uint8_t status, const Failure& failure = {});
// Ends with the failure's report alone: for a fault that cannot happen.
[[noreturn]] void FailProgram(const Failure& failure);

// Writes the failure's report, "Runtime error NNN at file.cpp:LINE.", on
// standard output, the console's open line ended first so that a log holding
// both streams shows it on a line of its own: whether it went out whole. It
// goes out while a break is still only a flag: one that cuts it short ends
// the run as a break, with no words.
bool ReportFailure(const Failure& failure);

Failure FailureOf(std::uint8_t number, std::source_location where = std::source_location::current());

inline Failure RangeCheck(std::int32_t value, std::int32_t low, std::int32_t high,
                          std::source_location where = std::source_location::current()) {
  if (value < low || value > high) return FailureOf(RangeCheckError, where);
  return {};
}

// "Runtime error NNN at file.cpp:LINE." and CR LF, as written to standard output.
struct RuntimeReport {
  char Text[96];
  int Length;
};
RuntimeReport FormatRuntimeReport(std::uint8_t number, std::source_location where);
// The report names only the source file's own name: a build path says
// nothing to a sysop and differs between machines, and a Windows compiler's
// may use either slash.
const char* SourceFileName(const char* path);

// The break key: read by the console after each write operation.
inline bool BreakPending() { return BreakSignalPending(); }
