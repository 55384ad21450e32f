// The POSIX file table's side of the fault injection.
#include "host/posix/file_calls.hpp"
#include "support/fault_files.hpp"

void InjectFaults() {
  PosixCall::Before = [](const CallFacts& call, const char* name) { return FaultBefore(call, name); };
  // The halved write really takes place, 25 bytes becoming 12, so the caller meets a short count
  // and not an error.
  FileCalls.Write.Function = [](int descriptor, const void* bytes, size_t count) {
    return SystemFileCalls.Write.Function(descriptor, bytes, CutsThisWriteShort() ? count / 2 : count);
  };
}

void StopInjectingFaults() {
  PosixCall::Before = nullptr;
  // Copying the whole table back also undoes the replaced Write.
  FileCalls = SystemFileCalls;
}
