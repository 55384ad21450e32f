#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Fault injection under the Windows file binding: while an instance lives,
// every call of host/windows's file table goes through it and is logged by
// name, and the call numbered `FailAt` (1-based, counting every logged
// call) fails with `Error`, or, when `ShortWrite` is set, writes only half
// its bytes. Removing files is never failed: it is how a failure cleans up.
struct FileFault {
  int FailAt = 0;  // 0: nothing fails
  DWORD Error = 0;
  bool ShortWrite = false;
};

class FaultInjectingFiles {
 public:
  explicit FaultInjectingFiles(FileFault fault = {});
  ~FaultInjectingFiles();
  FaultInjectingFiles(const FaultInjectingFiles&) = delete;
  FaultInjectingFiles& operator=(const FaultInjectingFiles&) = delete;

  // The calls made so far, such as "open", "read", "flush", "rename".
  const std::vector<std::string>& Calls() const;
  // The name each call was given, "" for a call on a handle.
  const std::vector<std::string>& Names() const;
};

// Whether a run goes on as if nothing had failed when the call `kind`, on
// `name`, fails once: closing, and listing a directory for what killed runs
// left. Every other failure must be reported.
bool FailureIsHarmless(const std::string& kind, const std::string& name);

// The classes of failure the tests inject, with the number each is reported as.
struct ErrorClass {
  const char* name;
  DWORD osError;
  bool shortWrite;
  int expected;
};
inline constexpr ErrorClass ErrorClasses[] = {
    {"disk full", ERROR_DISK_FULL, false, 101},       {"I/O error", ERROR_IO_DEVICE, false, 162},
    {"access denied", ERROR_ACCESS_DENIED, false, 5}, {"write-protected", ERROR_WRITE_PROTECT, false, 150},
    {"drive not ready", ERROR_NOT_READY, false, 152}, {"short write", 0, true, 101},
};
