#include "host/windows/name_lookup.hpp"

#include <winternl.h>

#include <cstring>
#include <cwchar>

#include "host/windows/file_calls.hpp"
#include "host/windows/os_errors.hpp"

namespace {

constexpr ACCESS_MASK DirectoryAccess = FILE_TRAVERSE | FILE_LIST_DIRECTORY;
constexpr ACCESS_MASK ReadAccess = FILE_READ_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL;
// Whether the process may write the game, as the system judges it. The
// right to remove it, which the rename over it needs, is not asked for:
// held, it would keep out everyone who opens the game without sharing
// removal, readers too.
constexpr ACCESS_MASK ReplaceAccess = ReadAccess | FILE_WRITE_DATA;
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Others may read the game, and a rename may replace it; no one may write it.
constexpr ULONG GameShare = FILE_SHARE_READ | FILE_SHARE_DELETE;

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

FileFailure Refusal(const BY_HANDLE_FILE_INFORMATION& information, bool directory) {
  if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileFailure::ReparsePoint;
  bool isDirectory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (directory) return isDirectory ? FileFailure::None : FileFailure::NotADirectory;
  return isDirectory ? FileFailure::NotARegularFile : FileFailure::None;
}

void CloseHandleOf(HANDLE& handle) {
  if (handle != INVALID_HANDLE_VALUE) FileCalls.Close(handle);
  handle = INVALID_HANDLE_VALUE;
}

FileFailure StepToDirectory(LookedUp& found, const wchar_t* component) {
  HANDLE step;
  if (DWORD error = FileCalls.OpenAt(found.Directory, component, DirectoryAccess, ShareAll, FILE_OPEN, 0, &step);
      error != 0) {
    return CauseOfError(error);
  }
  BY_HANDLE_FILE_INFORMATION information;
  FileFailure failure = CauseOfError(FileCalls.Information(step, &information));
  if (failure == FileFailure::None) failure = Refusal(information, true);
  if (failure != FileFailure::None) {
    FileCalls.Close(step);
    return failure;
  }
  if (found.OpenedDirectory) FileCalls.Close(found.Directory);
  found.Directory = step;
  found.OpenedDirectory = true;
  return FileFailure::None;
}

// Opened for writing where the process may, else only to be read.
FileFailure StepToFile(LookedUp& found, const wchar_t* component) {
  std::wcscpy(found.Leaf, component);
  DWORD error = FileCalls.OpenAt(found.Directory, component, ReplaceAccess, GameShare, FILE_OPEN, 0, &found.File);
  found.MayReplace = error == 0;
  if (error == ERROR_ACCESS_DENIED)
    error = FileCalls.OpenAt(found.Directory, component, ReadAccess, GameShare, FILE_OPEN, 0, &found.File);
  if (error == ERROR_FILE_NOT_FOUND) return FileFailure::None;
  if (error != 0) return error == ERROR_SHARING_VIOLATION ? FileFailure::Locked : CauseOfError(error);
  DWORD failed = FileCalls.Information(found.File, &found.Information);
  if (failed != 0) return CauseOfError(failed);
  return Refusal(found.Information, false);
}

}  // namespace

bool WideName(const char* name, wchar_t (&wide)[HostNameCapacity + 1]) {
  int length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, HostNameCapacity + 1);
  return length > 0;
}

bool NarrowName(const wchar_t* wide, size_t length, char (&name)[HostNameCapacity + 1]) {
  BOOL lossy = FALSE;
  int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length), name,
                                  HostNameCapacity, nullptr, &lossy);
  if (count <= 0 || lossy) return false;
  name[count] = '\0';
  return true;
}

FileFailure LookUp(HANDLE start, const char* name, LookedUp& found) {
  found = LookedUp{};
  found.Directory = start;
  wchar_t wide[HostNameCapacity + 1];
  if (!WideName(name, wide)) return FileFailure::NameTooLong;
  // No drive and no root: every name is within the game directory.
  if (IsSeparator(wide[0]) || (wide[0] != L'\0' && wide[1] == L':')) return FileFailure::NoSuchFile;
  FileFailure failure = FileFailure::None;
  wchar_t* component = wide;
  for (;;) {
    while (IsSeparator(*component)) ++component;
    wchar_t* end = component;
    while (*end != L'\0' && !IsSeparator(*end)) ++end;
    if (end == component) {
      failure = FileFailure::NoSuchFile;
      break;
    }
    bool last = *end == L'\0';
    *end = L'\0';
    failure = last ? StepToFile(found, component) : StepToDirectory(found, component);
    if (failure != FileFailure::None || last) break;
    component = end + 1;
  }
  if (failure != FileFailure::None) Forget(found);
  return failure;
}

void Forget(LookedUp& found) {
  CloseHandleOf(found.File);
  if (found.OpenedDirectory) FileCalls.Close(found.Directory);
  found = LookedUp{};
}
