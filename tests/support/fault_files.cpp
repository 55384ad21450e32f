#include "support/fault_files.hpp"

#include <cerrno>

#include "host/file_calls.hpp"

namespace {

FileFault fault;
std::vector<std::string> calls;

// Logs the call; true when it is the one to fail (errno is then set).
bool Fails(const char* name) {
  calls.emplace_back(name);
  if (static_cast<int>(calls.size()) != fault.FailAt || fault.ShortWrite) return false;
  errno = fault.Error;
  return true;
}

bool CutsShort() { return fault.ShortWrite && static_cast<int>(calls.size()) == fault.FailAt; }

const FileSystemCalls Injecting = {
    [](const char* path, int flags, mode_t mode) {
      return Fails("open") ? -1 : SystemFileCalls.Open(path, flags, mode);
    },
    [](int descriptor) {
      // The descriptor is gone even when close reports a failure.
      bool fails = Fails("close");
      int result = SystemFileCalls.Close(descriptor);
      if (fails) errno = fault.Error;
      return fails ? -1 : result;
    },
    [](int descriptor, void* buffer, size_t count) {
      return Fails("read") ? ssize_t{-1} : SystemFileCalls.Read(descriptor, buffer, count);
    },
    [](int descriptor, const void* bytes, size_t count) {
      if (Fails("write")) return ssize_t{-1};
      return SystemFileCalls.Write(descriptor, bytes, CutsShort() ? count / 2 : count);
    },
    [](int descriptor) { return Fails("fsync") ? -1 : SystemFileCalls.Fsync(descriptor); },
    [](int descriptor, struct stat* status) {
      return Fails("fstat") ? -1 : SystemFileCalls.Fstat(descriptor, status);
    },
    [](const char* path, struct stat* status) {
      return Fails("lstat") ? -1 : SystemFileCalls.Lstat(path, status);
    },
    [](const char* path, char* buffer, size_t size) {
      return Fails("readlink") ? ssize_t{-1} : SystemFileCalls.Readlink(path, buffer, size);
    },
    [](const char* path) { return Fails("access") ? -1 : SystemFileCalls.AccessWrite(path); },
    [](int descriptor, uid_t owner, gid_t group) {
      return Fails("fchown") ? -1 : SystemFileCalls.Fchown(descriptor, owner, group);
    },
    [](int descriptor, mode_t mode) {
      return Fails("fchmod") ? -1 : SystemFileCalls.Fchmod(descriptor, mode);
    },
    [](const char* from, const char* to) { return Fails("rename") ? -1 : SystemFileCalls.Rename(from, to); },
    [](const char* path) { return SystemFileCalls.Unlink(path); },
};

}  // namespace

FaultInjectingFiles::FaultInjectingFiles(FileFault planned) {
  fault = planned;
  calls.clear();
  FileCalls = Injecting;
}

FaultInjectingFiles::~FaultInjectingFiles() { FileCalls = SystemFileCalls; }

const std::vector<std::string>& FaultInjectingFiles::Calls() const { return calls; }
