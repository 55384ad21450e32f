#include "host/windows/security.hpp"

#include "host/windows/file_calls.hpp"
#include "host/windows/os_errors.hpp"

namespace {

constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

FileFailure CopyAccessList(HANDLE from, HANDLE to) {
  PSID owner = nullptr;
  PSID group = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (DWORD error = FileCalls.GetSecurity(from, &owner, &group, &dacl, &descriptor); error != 0)
    return CauseOfError(error);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // An unprotected list takes its inherited entries from the directory
  // anew, as the game's did: both are in the same one.
  SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  DWORD error = FileCalls.SetSecurity(to, which, nullptr, nullptr, dacl);
  LocalFree(descriptor);
  if (error == 0) return FileFailure::None;
  // Refused, the list is what cannot be given; a failing disk is the disk's.
  bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD ||
                 error == ERROR_INVALID_OWNER || error == ERROR_INVALID_ACL || error == ERROR_NOT_SUPPORTED;
  return refused ? FileFailure::AccessListNotCopied : CauseOfError(error);
}

}  // namespace

FileFailure CopySecurity(HANDLE from, HANDLE to, DWORD attributes) {
  if (FileFailure failure = CopyAccessList(from, to); failure != FileFailure::None) return failure;
  DWORD kept = attributes & KeptAttributes;
  if (kept == 0) return FileFailure::None;
  return CauseOfError(FileCalls.SetAttributes(to, kept));
}
