#pragma once

#include <cstdint>
#include <source_location>

#include "host/error_numbers.hpp"
#include "host/signals.hpp"

// Every failure ends the whole run at once: there is no recovery and no
// partial result. The run-time error number becomes the exit status.

enum ExitStatus : std::uint8_t {
  NormalEnd = 0,
  UsageEnd = 64,  // a command line the program does not know; no run-time error has this number
  BreakEnd = 255,
};

// Records the signal dispositions and installs the run's own.
void StartRuntime();

[[noreturn]] void EndProgram(std::uint8_t status);

// Tells a run-time error in words, after its report: `number` is the
// error's, `atTheEnd` says that the end's own sync of the games' directory
// failed. The layers above register it; the run-time cannot know the words.
using FailureWords = void (*)(std::uint8_t number, bool atTheEnd);
void SetFailureWords(FailureWords words);

[[noreturn]] void FailProgram(std::uint8_t number,
                              std::source_location where = std::source_location::current());

void RangeCheck(std::int32_t value, std::int32_t low, std::int32_t high,
                std::source_location where = std::source_location::current());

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
[[noreturn]] void RaiseBreakRequest();
