#pragma once

#include <string>
#include <vector>

#include "host/system_call.hpp"
#include "support/fault_costs.hpp"

#ifdef _WIN32
#include <windows.h>
// Why a call failed, as the system says it: GetLastError's number.
using OsError = DWORD;
// What a call the process may not make fails with.
inline constexpr OsError NotPermitted = ERROR_PRIVILEGE_NOT_HELD;
// What a share answers a rename over a file held open with.
inline bool IsRefusal(OsError error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD || error == ERROR_BUSY;
}
// What a lock someone else holds fails with.
inline constexpr OsError LockHeld = ERROR_LOCK_VIOLATION;
#else
#include <cerrno>
// Why a call failed, as the system says it: errno.
using OsError = int;
inline constexpr OsError NotPermitted = EPERM;
inline bool IsRefusal(OsError error) { return error == EACCES || error == EPERM || error == EBUSY; }
inline constexpr OsError LockHeld = EACCES;
#endif

// Fault injection under the game files: while an instance lives, every
// call of the host's file table is logged under its table name, and the
// call numbered `FailAt` (1-based) fails with `Error`, or, when `ShortWrite`
// is set, writes only half its bytes. A removal is never failed: it is how a
// failure cleans up (FaultCost::CleansUp). A call with no row in the host's
// table of costs fails the test.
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
  // Each call's row in the host's table of costs.
  const std::vector<const CallCost*>& Costs() const;
};

// The row of the table entry whose facts these are; nullptr when it has none.
const CallCost* CostOf(const CallFacts& call);

// Whether a run goes on as if nothing had failed when a call of `cost` fails
// once with `error`; every other failure must be reported. A refused rename
// asked again succeeds: the failure was once.
bool FailureIsHarmless(FaultCost cost, OsError error);

// The host's side of the injection, for support/fault_files.cpp: set up
// with the plan, and taken down.
void InjectFaults();
void StopInjectingFaults();
// Logs a call; the error to fail it with, 0 to let it run.
OsError FaultBefore(const CallFacts& call, std::string name);
// Whether the write now being made is the one to cut short.
bool CutsThisWriteShort();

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
