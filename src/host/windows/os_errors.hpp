#pragma once

#include <windows.h>

#include "host/files.hpp"

// A Win32 call's answer as its error: 0 where it was done.
inline DWORD LastError(BOOL done) { return done ? 0 : GetLastError(); }

// ERROR_DISK_QUOTA_EXCEEDED, which not every SDK's headers name.
constexpr DWORD DiskQuotaExceeded = 1295;

// The cause of a Win32 error.
FileFailure CauseOfError(DWORD osError);

// The program's number for a Win32 error.
inline FileError FileErrorOf(DWORD osError) { return NumberOf(CauseOfError(osError)); }
