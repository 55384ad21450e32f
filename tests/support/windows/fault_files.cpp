/*
 * Puts a logging, failure-injecting table in front of the system's file calls. Constructing a
 * FaultInjectingFiles stores the plan, empties the logs and installs Injecting in FileCalls;
 * destroying it puts SystemFileCalls back. In between, an entry that can fail logs itself through
 * Fails, then returns the planned error or the system's result. The plan and logs are file-wide,
 * where the table's captureless lambdas can reach them, so two instances must not live at once.
 */
#include "support/fault_files.hpp"

#include <filesystem>

#include "host/windows/file_calls.hpp"

namespace {

FileFault fault;
std::vector<std::string> calls;
std::vector<std::string> callNames;

// Logs the call; true when it is the one to fail.
bool Fails(const char* kind, const wchar_t* name = L"") {
  calls.emplace_back(kind);
  callNames.push_back(std::filesystem::path(name).string());
  // Compared after logging, so the first call is number 1 and a FailAt of 0 matches none. A short
  // write is left to CutsShort.
  return static_cast<int>(calls.size()) == fault.FailAt && !fault.ShortWrite;
}

// Logs nothing itself: it must run after Fails has logged the write, whose number is then
// calls.size().
bool CutsShort() { return fault.ShortWrite && static_cast<int>(calls.size()) == fault.FailAt; }

// Entries are matched to the members of FileSystemCalls by position. Delete passes straight
// through, neither logged nor counted, so cleaning up does not shift the call numbers.
const FileSystemCalls Injecting = {
    [](ACCESS_MASK access, HANDLE* opened) {
      // The name "." keeps this open apart from one with an empty name, which FailureIsHarmless
      // excuses.
      return Fails("open", L".") ? fault.Error : SystemFileCalls.OpenCurrentDirectory(access, opened);
    },
    [](HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options,
       HANDLE* opened) {
      return Fails("open", name)
                 ? fault.Error
                 : SystemFileCalls.OpenAt(directory, name, access, share, disposition, options, opened);
    },
    [](HANDLE handle) {
      // The handle is gone even when closing reports a failure.
      bool fails = Fails("close");
      DWORD result = SystemFileCalls.Close(handle);
      return fails ? fault.Error : result;
    },
    [](HANDLE file, void* buffer, DWORD count, std::uint64_t offset, DWORD* got) {
      return Fails("read") ? fault.Error : SystemFileCalls.ReadAt(file, buffer, count, offset, got);
    },
    [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
      if (Fails("write")) return fault.Error;
      // With a short write planned for call 3, a 10-byte write that is call 3 passes on 5 bytes
      // and returns the system's own result; if call 3 is of another kind, nothing fails.
      return SystemFileCalls.Write(file, bytes, CutsShort() ? count / 2 : count, written);
    },
    [](HANDLE handle) { return Fails("flush") ? fault.Error : SystemFileCalls.Flush(handle); },
    [](HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
      return Fails("information") ? fault.Error : SystemFileCalls.Information(handle, information);
    },
    [](HANDLE handle, PSID* owner, PSID* group, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
      return Fails("getsecurity") ? fault.Error
                                  : SystemFileCalls.GetSecurity(handle, owner, group, dacl, descriptor);
    },
    [](HANDLE handle, SECURITY_INFORMATION which, PSID owner, PSID group, PACL dacl) {
      return Fails("setsecurity") ? fault.Error : SystemFileCalls.SetSecurity(handle, which, owner, group, dacl);
    },
    [](HANDLE handle, DWORD attributes) {
      return Fails("attributes") ? fault.Error : SystemFileCalls.SetAttributes(handle, attributes);
    },
    [](HANDLE file, HANDLE directory, const wchar_t* leaf, bool posix) {
      return Fails("rename", leaf) ? fault.Error : SystemFileCalls.Rename(file, directory, leaf, posix);
    },
    [](HANDLE file) { return SystemFileCalls.Delete(file); },
    [](HANDLE directory, void* buffer, DWORD size, bool restart) {
      return Fails("list") ? fault.Error : SystemFileCalls.ListDirectory(directory, buffer, size, restart);
    },
};

}  // namespace

FaultInjectingFiles::FaultInjectingFiles(FileFault planned) {
  fault = planned;
  calls.clear();
  callNames.clear();
  FileCalls = Injecting;
}

FaultInjectingFiles::~FaultInjectingFiles() { FileCalls = SystemFileCalls; }

const std::vector<std::string>& FaultInjectingFiles::Calls() const { return calls; }

const std::vector<std::string>& FaultInjectingFiles::Names() const { return callNames; }

bool FailureIsHarmless(const std::string& kind, const std::string& name, OsError) {
  // The directory reopened to be listed for dead replacements.
  return kind == "close" || kind == "list" || (kind == "open" && name.empty());
}
