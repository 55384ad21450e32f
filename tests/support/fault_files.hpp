#pragma once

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
// `name`, fails once: the calls whose failure costs nothing (closing what
// was only read, locks a file system may not offer, clearing what killed
// runs left). Every other failure must be reported.
bool FailureIsHarmless(const std::string& kind, const std::string& name);
