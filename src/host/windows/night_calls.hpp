#pragma once

#include <windows.h>

#include <string>

#include "host/windows/file_calls.hpp"

// Every Win32 and native call of the night goes through this one table, so
// that a test can fail any of them, once or for good, and see the night end
// with its own status and words. Each answers 0 or the Win32 error.
struct NightSystemCalls {
  // `path` made whole as Windows makes it, from the working directory the
  // process holds.
  WindowsSystemCall<DWORD(const wchar_t* path, std::wstring& whole)> FullPath;
  // A volume's or share's root, the one name the walk resolves as a path.
  WindowsSystemCall<DWORD(const wchar_t* root, ACCESS_MASK access, HANDLE* opened)> OpenRoot;
  // `name` (one component) relative to `directory`, "" for `directory`
  // itself; a reparse point is opened as itself, never followed.
  WindowsSystemCall<DWORD(HANDLE directory, const wchar_t* name, ACCESS_MASK access, ULONG share,
                          ULONG disposition, ULONG options, HANDLE* opened)>
      OpenAt;
  // A folder made in `directory` that only Administrators and SYSTEM may write.
  WindowsSystemCall<DWORD(HANDLE directory, const wchar_t* name, HANDLE* made)> MakeDirectoryAt;
  WindowsSystemCall<DWORD(HANDLE handle)> Close;
  WindowsSystemCall<DWORD(HANDLE handle, BY_HANDLE_FILE_INFORMATION* information)> Information;
  // The path of what `handle` stands for, as Windows names it now.
  WindowsSystemCall<DWORD(HANDLE handle, std::wstring& path)> FinalPath;
  // The owner and access list; `descriptor` is freed with LocalFree.
  WindowsSystemCall<DWORD(HANDLE handle, PSID* owner, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor)> GetSecurity;
  // The account the night runs as, into `user` (a TOKEN_USER).
  WindowsSystemCall<DWORD(void* user, DWORD size)> Runner;
  WindowsSystemCall<DWORD(HANDLE directory, void* buffer, DWORD size, bool restart)> ListDirectory;
  WindowsSystemCall<DWORD(HANDLE file, bool lock)> Lock;
  WindowsSystemCall<DWORD(HANDLE file, const void* bytes, DWORD count, DWORD* written)> Write;
  // Of the night's own lines, to standard output or error: a night that
  // cannot write them has nobody to tell.
  WindowsSystemCall<DWORD(HANDLE file, const void* bytes, DWORD count, DWORD* written)> Say;
  WindowsSystemCall<DWORD(DWORD which, HANDLE* handle)> StandardHandle;
  WindowsSystemCall<DWORD(std::wstring& path)> ProgramPath;
  // A pipe whose write end alone may be inherited.
  WindowsSystemCall<DWORD(HANDLE* reader, HANDLE* writer, DWORD size)> Pipe;
  // How many bytes wait in `pipe`; ERROR_BROKEN_PIPE once every writer is gone.
  WindowsSystemCall<DWORD(HANDLE pipe, DWORD* waiting)> Waiting;
  WindowsSystemCall<DWORD(HANDLE pipe, void* bytes, DWORD count, DWORD* got)> Read;
  // A job whose processes all end when its last handle closes.
  WindowsSystemCall<DWORD(HANDLE* job)> MakeJob;
  // `program` started suspended in a process group of its own in
  // `directory`, with `output` for its standard output and error and
  // nothing else of the night's inherited but its standard input.
  WindowsSystemCall<DWORD(const wchar_t* program, wchar_t* commandLine, const wchar_t* directory, HANDLE output,
                          PROCESS_INFORMATION* started)>
      StartSuspended;
  WindowsSystemCall<DWORD(HANDLE job, HANDLE process)> AssignToJob;
  // A process that could not be put in its job, which nothing else would end.
  WindowsSystemCall<DWORD(HANDLE process, UINT status)> EndProcess;
  WindowsSystemCall<DWORD(HANDLE thread)> Resume;
  // 0 once `handle` is signalled, WAIT_TIMEOUT after `milliseconds`.
  WindowsSystemCall<DWORD(HANDLE handle, DWORD milliseconds)> WaitFor;
  WindowsSystemCall<DWORD(HANDLE process, DWORD* status)> ExitCode;
  // A Ctrl-Break to the process group `group`, where a console lets one be sent.
  WindowsSystemCall<DWORD(DWORD group)> SendBreak;
  WindowsSystemCall<DWORD(HANDLE job, UINT status)> EndJob;
  // `heard` called on a Ctrl-C, a Ctrl-Break or the console's close.
  WindowsSystemCall<DWORD(PHANDLER_ROUTINE heard)> HearBreaks;
};

// The table in use; starts as a copy of SystemNightCalls.
extern NightSystemCalls NightCalls;
extern const NightSystemCalls SystemNightCalls;
