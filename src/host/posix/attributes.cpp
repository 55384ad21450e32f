#include "host/posix/attributes.hpp"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "host/posix/file_calls.hpp"
#include "host/posix/retried.hpp"
#include "host/posix/os_errors.hpp"

namespace {

constexpr char AccessList[] = "system.posix_acl_access";
constexpr char DefaultAccessList[] = "system.posix_acl_default";

// The kernel's own limits of a name list and of one value.
char names[65536];
char value[65536];

// Nothing to copy: no attribute there, or none the file system can hold.
bool Unsupported(int error) { return NotImplemented(error) || error == ENODATA; }

FileFailure CopyOne(int from, int to, const char* name) {
  ssize_t length = Retried([&] { return FileCalls.GetAttribute(from, name, value, sizeof value); });
  if (length < 0) return errno == ENODATA ? FileFailure::None : CauseOfError(errno);  // gone since it was listed
  if (Retried([&] { return FileCalls.SetAttribute(to, name, value, static_cast<size_t>(length)); }) == 0)
    return FileFailure::None;
  // Other attributes are kept where the process may set them; access may not change.
  return std::strcmp(name, AccessList) == 0 ? FileFailure::AccessListNotCopied : FileFailure::None;
}

}  // namespace

FileFailure CopyAttributes(int from, int to, bool mayHaveInheritedList) {
  ssize_t length = Retried([&] { return FileCalls.ListAttributes(from, names, sizeof names); });
  if (length < 0) return Unsupported(errno) ? FileFailure::None : CauseOfError(errno);
  bool copiedList = false;
  for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
    if (FileFailure failure = CopyOne(from, to, name); failure != FileFailure::None) return failure;
    copiedList = copiedList || std::strcmp(name, AccessList) == 0;
  }
  if (copiedList || !mayHaveInheritedList) return FileFailure::None;
  if (Retried([&] { return FileCalls.RemoveAttribute(to, AccessList); }) == 0 || Unsupported(errno))
    return FileFailure::None;
  return FileFailure::AccessListNotCopied;
}

bool HasDefaultAccessList(int directory) {
  // Only a plain "none" rules it out; a failure to tell counts as a yes.
  return Retried([&] { return FileCalls.AttributeSize(directory, DefaultAccessList); }) >= 0 ||
         !Unsupported(errno);
}
