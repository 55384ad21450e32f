#pragma once

#include <cerrno>
#include <string>
#include <vector>

// Fault injection under the file binding: while an instance lives, every
// system call of host/files goes through it and is logged by name, and the
// call numbered `FailAt` (1-based, counting every logged call) fails with
// `Error`, or, when `ShortWrite` is set, writes only half its bytes.
// Removing files is never failed: it is how a failure cleans up.
struct FileFault {
  int FailAt = 0;  // 0: nothing fails
  int Error = 0;
  bool ShortWrite = false;
};

class FaultInjectingFiles {
 public:
  explicit FaultInjectingFiles(FileFault fault = {});
  ~FaultInjectingFiles();
  FaultInjectingFiles(const FaultInjectingFiles&) = delete;
  FaultInjectingFiles& operator=(const FaultInjectingFiles&) = delete;

  // The calls made so far, such as "open", "read", "fsync", "rename".
  const std::vector<std::string>& Calls() const;
  // The name each call was given, "" for a call on a descriptor.
  const std::vector<std::string>& Names() const;
};

// Whether a run goes on as if nothing had failed when the call `kind`, on
// `name`, fails once with `error`: the calls whose failure costs nothing
// (closing what was only read, locks a file system may not offer, clearing
// what killed runs left, an owner the process may not give). Every other
// failure must be reported.
bool FailureIsHarmless(const std::string& kind, const std::string& name, int error);

// The classes of failure the tests inject, with the number each is reported as.
struct ErrorClass {
  const char* name;
  int osError;
  bool shortWrite;
  int expected;
};
inline constexpr ErrorClass ErrorClasses[] = {
    {"no space", ENOSPC, false, 101},        {"I/O error", EIO, false, 162}, {"permission", EACCES, false, 5},
    {"read-only device", EROFS, false, 150}, {"short write", 0, true, 101},
};
