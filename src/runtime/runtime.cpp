#include "runtime/runtime.hpp"

#include <cstdio>

#include "host/files.hpp"
#include "host/process.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

namespace {

FailureWords failureWords = nullptr;

// The report goes out while a break is still only a flag: one that cuts it
// short ends the run as a break, one that cuts nothing is held off. The
// words are console text, after which a break is acted on as after any.
[[noreturn]] void End(std::uint8_t status, const RuntimeReport* report) {
  // However the run ends, what it renamed must be on the disk; an end that
  // cannot promise that is a run-time error of its own.
  RuntimeReport unsynced;
  bool syncFailed = false;
  if (FileError error = Files().SyncDirectories(); error != 0 && report == nullptr) {
    unsynced = FormatRuntimeReport(static_cast<std::uint8_t>(error), std::source_location::current());
    report = &unsynced;
    status = static_cast<std::uint8_t>(error);
    syncFailed = true;
  }
  // The console's open line ends first, so that a log holding both streams
  // shows the report on a line of its own.
  if (report != nullptr) EndConsole();
  bool reportCut = report != nullptr &&
                   WriteStandardOutput({report->Text, static_cast<size_t>(report->Length)}) ==
                       OutputEnd::CutByBreak;
  if (report != nullptr && !reportCut && failureWords != nullptr) failureWords(status, syncFailed);
  RestoreSignalDispositions();
  EndProcess(reportCut ? std::uint8_t{BreakEnd} : status);
}

}  // namespace

void StartRuntime() {
  RecordSignalDispositions();
  InstallSignalDispositions();
}

void EndProgram(std::uint8_t status) { End(status, nullptr); }

void SetFailureWords(FailureWords words) { failureWords = words; }

void FailProgram(std::uint8_t number, std::source_location where) {
  RuntimeReport report = FormatRuntimeReport(number, where);
  End(number, &report);
}

void RangeCheck(std::int32_t value, std::int32_t low, std::int32_t high, std::source_location where) {
  if (value < low || value > high) FailProgram(RangeCheckError, where);
}

RuntimeReport FormatRuntimeReport(std::uint8_t number, std::source_location where) {
  RuntimeReport report;
  int length = std::snprintf(report.Text, sizeof report.Text, "Runtime error %03u at %.60s:%u.\r\n",
                             static_cast<unsigned>(number), SourceFileName(where.file_name()),
                             static_cast<unsigned>(where.line()));
  report.Length = length < static_cast<int>(sizeof report.Text) ? length : static_cast<int>(sizeof report.Text) - 1;
  return report;
}

void RaiseBreakRequest() { EndProgram(BreakEnd); }

const char* SourceFileName(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  return name;
}
