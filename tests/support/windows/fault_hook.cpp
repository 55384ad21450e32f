// The Windows file table's side of the fault injection.
#include <filesystem>

#include "host/windows/file_calls.hpp"
#include "support/fault_files.hpp"

void InjectFaults() {
  WindowsCall::Before = [](const CallFacts& call, const wchar_t* name) {
    return FaultBefore(call, std::filesystem::path(name).string());
  };
  // Shortening a write means changing the count on its way to the system, so the table entry
  // itself is replaced: 9 bytes go out as 4.
  FileCalls.Write.Function = [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
    return SystemFileCalls.Write.Function(file, bytes, CutsThisWriteShort() ? count / 2 : count, written);
  };
}

void StopInjectingFaults() {
  WindowsCall::Before = nullptr;
  FileCalls = SystemFileCalls;
}
