#include "support/fault_files.hpp"

#include <cerrno>

#include "host/posix/file_calls.hpp"

namespace {

FileFault fault;
std::vector<std::string> calls;
std::vector<std::string> callNames;

// Logs the call; true when it is the one to fail (errno is then set).
bool Fails(const char* kind, const char* name = "") {
  calls.emplace_back(kind);
  callNames.emplace_back(name);
  if (static_cast<int>(calls.size()) != fault.FailAt || fault.ShortWrite) return false;
  errno = fault.Error;
  return true;
}

bool CutsShort() { return fault.ShortWrite && static_cast<int>(calls.size()) == fault.FailAt; }

// Each entry logs its call under the name the preloaded shim uses too.
const FileSystemCalls Injecting = {
    [](int directory, const char* name, int flags, mode_t mode) {
      return Fails("open", name) ? -1 : SystemFileCalls.OpenAt(directory, name, flags, mode);
    },
    [](int descriptor) {
      // The descriptor is gone even when close reports a failure.
      bool fails = Fails("close");
      int result = SystemFileCalls.Close(descriptor);
      if (fails) errno = fault.Error;
      return fails ? -1 : result;
    },
    [](int descriptor, void* buffer, size_t count, off_t offset) {
      return Fails("read") ? ssize_t{-1} : SystemFileCalls.ReadAt(descriptor, buffer, count, offset);
    },
    [](int descriptor, const void* bytes, size_t count) {
      if (Fails("write")) return ssize_t{-1};
      return SystemFileCalls.Write(descriptor, bytes, CutsShort() ? count / 2 : count);
    },
    [](int descriptor) { return Fails("fsync") ? -1 : SystemFileCalls.Fsync(descriptor); },
    [](int descriptor, struct stat* status) {
      return Fails("fstat") ? -1 : SystemFileCalls.Fstat(descriptor, status);
    },
    [](int directory, const char* name, struct stat* status) {
      return Fails("fstatat", name) ? -1 : SystemFileCalls.FstatAt(directory, name, status);
    },
    [](int descriptor, char* buffer, size_t size) {
      return Fails("readlink") ? ssize_t{-1} : SystemFileCalls.ReadLink(descriptor, buffer, size);
    },
    [](int directory, const char* name) {
      return Fails("access", name) ? -1 : SystemFileCalls.AccessWriteAt(directory, name);
    },
    [](int descriptor, uid_t owner, gid_t group) {
      return Fails("fchown") ? -1 : SystemFileCalls.Fchown(descriptor, owner, group);
    },
    [](int descriptor, mode_t mode) {
      return Fails("fchmod") ? -1 : SystemFileCalls.Fchmod(descriptor, mode);
    },
    [](int directory, const char* from, const char* to) {
      return Fails("rename", to) ? -1 : SystemFileCalls.RenameAt(directory, from, to);
    },
    [](int directory, const char* name) { return SystemFileCalls.UnlinkAt(directory, name); },
    [](int descriptor) { return Fails("flock") ? -1 : SystemFileCalls.LockExclusive(descriptor); },
    [](int descriptor) { return Fails("lock") ? -1 : SystemFileCalls.LockRecordsShared(descriptor); },
    [](int descriptor, char* names, size_t size) {
      return Fails("listxattr") ? ssize_t{-1} : SystemFileCalls.ListAttributes(descriptor, names, size);
    },
    [](int descriptor, const char* name, void* value, size_t size) {
      return Fails("getxattr", name) ? ssize_t{-1} : SystemFileCalls.GetAttribute(descriptor, name, value, size);
    },
    [](int descriptor, const char* name, const void* value, size_t size) {
      return Fails("setxattr") ? -1 : SystemFileCalls.SetAttribute(descriptor, name, value, size);
    },
    [](int descriptor, const char* name) {
      return Fails("removexattr") ? -1 : SystemFileCalls.RemoveAttribute(descriptor, name);
    },
    [](int descriptor, void* buffer, size_t size) {
      return Fails("getdents") ? ssize_t{-1} : SystemFileCalls.ReadDirectory(descriptor, buffer, size);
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

bool FailureIsHarmless(const std::string& kind, const std::string& name, OsError error) {
  // Locks are waited for once more, or done without where they fail otherwise.
  if (kind == "close" || kind == "flock" || kind == "lock" || kind == "getdents") return true;
  if (kind == "fchown" && error == EPERM) return true;
  // The directory listed for dead replacements, and its default access list.
  return (kind == "open" && name == ".") || (kind == "getxattr" && name == "system.posix_acl_default");
}
