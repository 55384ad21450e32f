#pragma once

#include <windows.h>

#include "host/files.hpp"

// Where a name led: the directory that holds its entry, and the entry.
struct LookedUp {
  HANDLE Directory = INVALID_HANDLE_VALUE;  // the starting directory itself, or one opened on the way
  bool OpenedDirectory = false;  // Directory is one the lookup opened, to close
  wchar_t Leaf[HostNameCapacity + 1] = {};
  HANDLE File = INVALID_HANDLE_VALUE;  // the file, open for reading; none when the entry is absent
  bool MayReplace = false;             // opened for writing too
  BY_HANDLE_FILE_INFORMATION Information = {};
};

// Follows `name` from the directory `start` one component at a time, each
// step relative to the handle of the last, so that nothing can redirect the
// walk between two steps. Either slash parts components. A reparse point
// (a symbolic link, a junction, a mount point, a cloud placeholder) is
// never followed: it is refused as ReparsePoint. The file is opened shared
// for reading and removing only, so that no one else may write it while it
// is open: one who has it open for writing makes the open fail as Locked.
// Answers why it failed, if it did; an absent last entry is no failure and
// leaves no file open, so that a new file can be made there. On failure
// nothing stays open.
FileFailure LookUp(HANDLE start, const char* name, LookedUp& found);

// Closes what a lookup left open.
void Forget(LookedUp& found);

// A name of the program's (the system's code page) as the system's; false
// when it has no such form or is too long.
bool WideName(const char* name, wchar_t (&wide)[HostNameCapacity + 1]);
// The other way; false when the name has no exact form in the code page.
bool NarrowName(const wchar_t* wide, size_t length, char (&name)[HostNameCapacity + 1]);

// A file's identity on its volume.
inline bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}
