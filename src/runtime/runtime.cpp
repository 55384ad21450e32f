#include "runtime/runtime.hpp"

#include <cstdio>

#include "host/files.hpp"
#include "host/process.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

namespace {

// What the end's sync of the games' directory answered.
Failure SyncAtTheEnd(std::source_location where = std::source_location::current()) {
  FileFailure cause = Files().SyncDirectories();
  if (cause == FileFailure::None) return {};
  return FailureOf(static_cast<std::uint8_t>(NumberOf(cause)), where);
}

}  // namespace

Failure FailureOf(std::uint8_t number, std::source_location where) {
  Failure failure;
  failure.Number = number;
  failure.Place = where;
  return failure;
}

void StartRuntime() {
  RecordSignalDispositions();
  InstallSignalDispositions();
}

void EndProgram(std::uint8_t status, const Failure& failure) {
  Failure unsynced = SyncAtTheEnd();
  const Failure& told = failure ? failure : unsynced;
  if (told) status = ReportFailure(told) ? told.Number : std::uint8_t{BreakEnd};
  RestoreSignalDispositions();
  EndProcess(status);
}

void FailProgram(const Failure& failure) { EndProgram(failure.Number, failure); }

bool ReportFailure(const Failure& failure) {
  EndConsole();
  RuntimeReport report = FormatRuntimeReport(failure.Number, failure.Place);
  return WriteStandardOutput({report.Text, static_cast<size_t>(report.Length)}) != OutputEnd::CutByBreak;
}

RuntimeReport FormatRuntimeReport(std::uint8_t number, std::source_location where) {
  RuntimeReport report;
  int length = std::snprintf(report.Text, sizeof report.Text, "Runtime error %03u at %.60s:%u.\r\n",
                             static_cast<unsigned>(number), SourceFileName(where.file_name()),
                             static_cast<unsigned>(where.line()));
  report.Length = length < static_cast<int>(sizeof report.Text) ? length : static_cast<int>(sizeof report.Text) - 1;
  return report;
}

const char* SourceFileName(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  return name;
}
