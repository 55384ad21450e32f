#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// Why a call failed, as the system says it: GetLastError's number.
using OsError = DWORD;
#else
#include <cerrno>
// Why a call failed, as the system says it: errno.
using OsError = int;
#endif

// Fault injection under the file binding: while an instance lives, every
// call of the host's file table goes through it and is logged by name, and
// the call numbered `FailAt` (1-based, counting every logged call) fails
// with `Error`, or, when `ShortWrite` is set, writes only half its bytes.
// Removing files is never failed: it is how a failure cleans up.
struct FileFault {
  int FailAt = 0;  // 0: nothing fails
  OsError Error = 0;
  bool ShortWrite = false;
};

class FaultInjectingFiles {
 public:
  explicit FaultInjectingFiles(FileFault fault = {});
  ~FaultInjectingFiles();
  FaultInjectingFiles(const FaultInjectingFiles&) = delete;
  FaultInjectingFiles& operator=(const FaultInjectingFiles&) = delete;

  // The calls made so far, such as "open", "read", "fsync" ("flush" on
  // Windows), "rename".
  const std::vector<std::string>& Calls() const;
  // The name each call was given, "" for a call on a descriptor or handle.
  const std::vector<std::string>& Names() const;
};

// Whether a run goes on as if nothing had failed when the call `kind`, on
// `name`, fails once with `error`: the calls whose failure costs nothing
// (closing what was only read, clearing what killed runs left, and on POSIX
// locks a file system may not offer and an owner the process may not give).
// Every other failure must be reported.
bool FailureIsHarmless(const std::string& kind, const std::string& name, OsError error);

// The classes of failure the tests inject, with the number each is reported as.
struct ErrorClass {
  const char* name;
  OsError osError;
  bool shortWrite;
  int expected;
};
#ifdef _WIN32
inline constexpr ErrorClass ErrorClasses[] = {
    {"disk full", ERROR_DISK_FULL, false, 101},       {"I/O error", ERROR_IO_DEVICE, false, 162},
    {"access denied", ERROR_ACCESS_DENIED, false, 5}, {"write-protected", ERROR_WRITE_PROTECT, false, 150},
    {"drive not ready", ERROR_NOT_READY, false, 152}, {"short write", 0, true, 101},
};
#else
inline constexpr ErrorClass ErrorClasses[] = {
    {"no space", ENOSPC, false, 101},        {"I/O error", EIO, false, 162}, {"permission", EACCES, false, 5},
    {"read-only device", EROFS, false, 150}, {"short write", 0, true, 101},
};
#endif
