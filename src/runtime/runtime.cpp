#include "runtime/runtime.hpp"

#include <cstdio>

#include "host/files.hpp"
#include "host/process.hpp"
#include "host/signals.hpp"
#include "host/terminal.hpp"

namespace {

Failure SyncAtTheEnd(std::source_location where = std::source_location::current()) {
  Failure unsynced = HostFailure(Files().SyncDirectories(), where);
  unsynced.AtTheEnd = true;
  return unsynced;
}

// The console's open line ends first, so that a log holding both streams
// shows the report on a line of its own. Whether it went out whole.
bool Report(const Failure& failure) {
  EndConsole();
  RuntimeReport report = FormatRuntimeReport(failure.Number, failure.Place);
  return WriteStandardOutput({report.Text, static_cast<size_t>(report.Length)}) != OutputEnd::CutByBreak;
}

}  // namespace

Failure HostFailure(FileFailure cause, std::source_location where) {
  if (cause == FileFailure::None) return {};
  Failure failure = FailureOf(static_cast<std::uint8_t>(NumberOf(cause)), where);
  failure.Cause = cause;
  return failure;
}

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

void EndProgram(std::uint8_t status, const Failure& failure, void (*tell)(const Failure&)) {
  Failure unsynced = SyncAtTheEnd();
  const Failure& told = failure ? failure : unsynced;
  if (told) {
    bool whole = Report(told);
    status = whole ? told.Number : std::uint8_t{BreakEnd};
    if (whole && tell != nullptr) tell(told);
  }
  RestoreSignalDispositions();
  EndProcess(status);
}

void FailProgram(const Failure& failure) { EndProgram(failure.Number, failure); }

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
