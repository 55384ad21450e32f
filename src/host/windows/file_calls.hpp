#pragma once

#include <windows.h>

#include <cstdint>

// Every Win32 and native call of the file binding goes through this one
// table, so that a test can fail any one of them with any error, or cut a
// write short. Each answers 0 or the Win32 error it failed with.
struct FileSystemCalls {
  // The current directory, the only name ever resolved as a path.
  DWORD (*OpenCurrentDirectory)(ACCESS_MASK access, HANDLE* opened);
  // `name` (one component) relative to `directory`; "" reopens `directory`
  // itself. The name's own entry: a reparse point is never followed.
  DWORD (*OpenAt)(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share, ULONG disposition,
                  ULONG options, HANDLE* opened);
  DWORD (*Close)(HANDLE handle);
  DWORD (*ReadAt)(HANDLE file, void* buffer, DWORD count, std::uint64_t offset, DWORD* got);
  DWORD (*Write)(HANDLE file, const void* bytes, DWORD count, DWORD* written);
  DWORD (*Flush)(HANDLE handle);
  DWORD (*Information)(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information);
  // The owner, group and access list; `descriptor` is freed with LocalFree.
  DWORD (*GetSecurity)(HANDLE handle, PSID* owner, PSID* group, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor);
  DWORD (*SetSecurity)(HANDLE handle, SECURITY_INFORMATION which, PSID owner, PSID group, PACL dacl);
  DWORD (*SetAttributes)(HANDLE handle, DWORD attributes);
  // Gives the open file the name `leaf` in `directory`, over what has it.
  // With `posix`, an open file of that name is replaced as on POSIX; not
  // every system or file system offers that.
  DWORD (*Rename)(HANDLE file, HANDLE directory, const wchar_t* leaf, bool posix);
  // The open file goes as its last handle is closed.
  DWORD (*Delete)(HANDLE file);
  // Entries in FILE_FULL_DIR_INFO records; ERROR_NO_MORE_FILES at the end.
  DWORD (*ListDirectory)(HANDLE directory, void* buffer, DWORD size, bool restart);
};

// The table in use; starts as a copy of SystemFileCalls.
extern FileSystemCalls FileCalls;
// The operating system's own entries.
extern const FileSystemCalls SystemFileCalls;
