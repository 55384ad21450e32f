#pragma once

#include <windows.h>

#include "host/files.hpp"

// The cause of a Win32 error.
FileFailure CauseOfError(DWORD osError);

// The program's number for a Win32 error.
inline FileError FileErrorOf(DWORD osError) { return NumberOf(CauseOfError(osError)); }
