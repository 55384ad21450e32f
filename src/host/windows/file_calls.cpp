#include "host/windows/file_calls.hpp"

#include <aclapi.h>
#include <winternl.h>

#include <cstring>
#include <cwchar>

#include "host/files.hpp"
#include "host/windows/os_errors.hpp"

namespace {

// The native classes, by number: the SDK's own list ends before the Ex form.
constexpr ULONG RenameInformation = 10;
constexpr ULONG RenameInformationEx = 65;
constexpr ULONG RenameReplaceIfExists = 0x1;
constexpr ULONG RenamePosixSemantics = 0x2;

// Negative NTSTATUS values are warnings and errors; zero and the positive ones count as success.
DWORD ErrorOf(NTSTATUS status) { return status >= 0 ? 0 : RtlNtStatusToDosError(status); }

DWORD OpenCurrentDirectory(ACCESS_MASK access, HANDLE* opened) {
  *opened = CreateFileW(L".", access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return *opened == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

}  // namespace

DWORD OpenAtWithSecurity(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition,
                         ULONG options, PSECURITY_DESCRIPTOR security, HANDLE* opened) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name);
  text.Length = text.MaximumLength = static_cast<USHORT>(std::wcslen(name) * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  // Names are matched as Windows matches them, whatever case they are in.
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, directory, security);
  IO_STATUS_BLOCK status;
  *opened = INVALID_HANDLE_VALUE;
  NTSTATUS result =
      NtCreateFile(opened, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                   disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (result < 0) *opened = INVALID_HANDLE_VALUE;
  return ErrorOf(result);
}

namespace {

DWORD OpenAt(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition,
             ULONG options, HANDLE* opened) {
  return OpenAtWithSecurity(directory, name, access, share, disposition, options, nullptr, opened);
}

// An empty name relative to the handle opens the same directory again, giving a second handle with
// its own listing position.
DWORD OpenListing(HANDLE directory, HANDLE* opened) {
  return OpenAt(directory, L"", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                FILE_OPEN, FILE_DIRECTORY_FILE, opened);
}

// Reads at an absolute offset, split into two halves: 0x100000005 becomes OffsetHigh 1 and Offset
// 5. Reaching the end of the file is no error: the result is 0 with `*got` 0.
DWORD ReadAt(HANDLE file, void* buffer, DWORD count, std::uint64_t offset, DWORD* got) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (ReadFile(file, buffer, count, got, &at)) return 0;
  DWORD error = GetLastError();
  *got = 0;
  return error == ERROR_HANDLE_EOF ? 0 : error;
}

DWORD Information(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information) {
  return LastError(GetFileInformationByHandle(handle, information));
}

// Owner, group and list point into `*descriptor`, so they last only until the caller releases it
// with LocalFree. The call returns its error directly, hence no LastError.
DWORD GetSecurity(HANDLE handle, PSID* owner, PSID* group, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
  return GetSecurityInfo(handle, SE_FILE_OBJECT,
                         OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                         owner, group, dacl, nullptr, descriptor);
}

DWORD SetSecurity(HANDLE handle, SECURITY_INFORMATION which, PSID owner, PSID group, PACL dacl) {
  return SetSecurityInfo(handle, SE_FILE_OBJECT, which, owner, group, dacl, nullptr);
}

// Attributes of 0 also mean no change; clearing them all takes FILE_ATTRIBUTE_NORMAL.
DWORD SetAttributes(HANDLE handle, DWORD attributes) {
  FILE_BASIC_INFO basic = {};  // times of 0 stay as they are
  basic.FileAttributes = attributes;
  return LastError(SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic));
}

// FILE_RENAME_INFORMATION and its Ex form share one layout: the Ex form's
// flags stand where the old one's ReplaceIfExists byte is.
DWORD Rename(HANDLE file, HANDLE directory, const wchar_t* leaf, bool posix) {
  struct {
    ULONG Flags;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    WCHAR FileName[HostNameCapacity + 1];
  } rename = {};
  size_t length = std::wcslen(leaf);
  // Checked before the copy, which would otherwise run past FileName.
  if (length > HostNameCapacity) return ERROR_FILENAME_EXCED_RANGE;
  rename.Flags = RenameReplaceIfExists | (posix ? RenamePosixSemantics : 0);
  rename.RootDirectory = directory;
  // Counted in bytes: a leaf of 5 characters gives 10.
  rename.FileNameLength = static_cast<ULONG>(length * sizeof(WCHAR));
  std::memcpy(rename.FileName, leaf, length * sizeof(WCHAR));
  ULONG number = posix ? RenameInformationEx : RenameInformation;
  FILE_INFORMATION_CLASS kind;
  // Copied as bytes because the enumeration may have no member for the Ex number.
  std::memcpy(&kind, &number, sizeof kind);
  IO_STATUS_BLOCK status;
  return ErrorOf(NtSetInformationFile(file, &status, &rename, sizeof rename, kind));
}

// Marks the open file for deletion through its handle, which must have been opened with DELETE
// access.
DWORD Delete(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {TRUE};
  return LastError(SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition));
}

// Fills the buffer with as many whole records as fit. The end of the listing comes back as an
// error too, ERROR_NO_MORE_FILES.
DWORD ListDirectory(HANDLE directory, void* buffer, DWORD size, bool restart) {
  return LastError(GetFileInformationByHandleEx(
      directory, restart ? FileFullDirectoryRestartInfo : FileFullDirectoryInfo, buffer, size));
}

}  // namespace

using enum OnFailure;

const FileSystemCalls SystemFileCalls = {
    {{"open"}, OpenCurrentDirectory},
    {{"open"}, OpenAt},
    {{"open"}, OpenListing},
    {{"close", StillCloses}, [](HANDLE handle) { return LastError(CloseHandle(handle)); }},
    {{"read"}, ReadAt},
    {{"write"},
     [](HANDLE file, const void* bytes, DWORD count, DWORD* written) {
       return LastError(WriteFile(file, bytes, count, written, nullptr));
     }},
    {{"flush"}, [](HANDLE handle) { return LastError(FlushFileBuffers(handle)); }},
    {{"information"}, Information},
    {{"getsecurity"}, GetSecurity},
    {{"setsecurity"}, SetSecurity},
    {{"attributes"}, SetAttributes},
    {{"rename"}, Rename},
    {{"delete"}, Delete},
    {{"list"}, ListDirectory},
};

// A changeable copy: an entry replaced here can be put back from SystemFileCalls.
FileSystemCalls FileCalls = SystemFileCalls;
