#pragma once

#include <windows.h>

#include <cstdint>

#include "host/system_call.hpp"

// How a Windows call answers a failure (with its error), and the hook
// before each call.
struct WindowsCall {
  using Name = const wchar_t*;
  static constexpr Name NoName = L"";
  // `name`: the one the call was given, "" for a call on a handle.
  using Hook = DWORD (*)(const CallFacts& call, Name name);
  static inline Hook Before = nullptr;

  template <class Result>
  static Result Failed(DWORD error) {
    return error;
  }
};

template <class Signature>
using WindowsSystemCall = SystemCall<WindowsCall, Signature>;

// Every Win32 and native call of the game files goes through this one
// table, so that a test can fail any one of them with any error, or cut a
// write short. Each answers 0 or the Win32 error it failed with.
struct FileSystemCalls {
  // The current directory, the only name ever resolved as a path.
  WindowsSystemCall<DWORD(ACCESS_MASK access, HANDLE* opened)> OpenCurrentDirectory;
  // `name` (one component) relative to `directory`; "" reopens `directory`
  // itself. The name's own entry: a reparse point is never followed.
  WindowsSystemCall<DWORD(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share,
                          ULONG disposition, ULONG options, HANDLE* opened)>
      OpenAt;
  // `directory` opened anew to be listed: a listing is a look for what
  // killed runs left, and goes without where it cannot be had.
  WindowsSystemCall<DWORD(HANDLE directory, HANDLE* opened)> OpenListing;
  WindowsSystemCall<DWORD(HANDLE handle)> Close;
  WindowsSystemCall<DWORD(HANDLE file, void* buffer, DWORD count, std::uint64_t offset, DWORD* got)> ReadAt;
  WindowsSystemCall<DWORD(HANDLE file, const void* bytes, DWORD count, DWORD* written)> Write;
  WindowsSystemCall<DWORD(HANDLE handle)> Flush;
  WindowsSystemCall<DWORD(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)> Information;
  // The owner, group and access list; `descriptor` is freed with LocalFree.
  WindowsSystemCall<DWORD(HANDLE handle, PSID* owner, PSID* group, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor)>
      GetSecurity;
  WindowsSystemCall<DWORD(HANDLE handle, SECURITY_INFORMATION which, PSID owner, PSID group, PACL dacl)>
      SetSecurity;
  WindowsSystemCall<DWORD(HANDLE handle, DWORD attributes)> SetAttributes;
  // Gives the open file the name `leaf` in `directory`, over what has it.
  // With `posix`, an open file of that name is replaced as on POSIX; not
  // every system or file system offers that.
  WindowsSystemCall<DWORD(HANDLE file, HANDLE directory, const wchar_t* leaf, bool posix)> Rename;
  // The open file goes as its last handle is closed.
  WindowsSystemCall<DWORD(HANDLE file)> Delete;
  // Entries in FILE_FULL_DIR_INFO records; ERROR_NO_MORE_FILES at the end.
  WindowsSystemCall<DWORD(HANDLE directory, void* buffer, DWORD size, bool restart)> ListDirectory;
};

// `name` (one component) relative to `directory`, made with `security`
// where created; a reparse point is opened as itself. Answers 0 or the
// Win32 error.
DWORD OpenAtWithSecurity(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition,
                         ULONG options, PSECURITY_DESCRIPTOR security, HANDLE* opened);

// The table in use; starts as a copy of SystemFileCalls.
extern FileSystemCalls FileCalls;
// The operating system's own entries.
extern const FileSystemCalls SystemFileCalls;
