#pragma once

#include <windows.h>

#include "host/files.hpp"

// The new files a save writes beside a game, ".NAME.kelvor-XXXXXX": each is
// held open, shared with no one, by the run writing it for as long as it has
// that name, so that a later run can tell the file of a run that died from
// a live one.

// Makes a new replacement for `leaf` in `directory`; answers 0 or the
// Win32 error, and the new file's handle and name.
DWORD CreateReplacement(HANDLE directory, const wchar_t* leaf, HANDLE& file, char (&name)[HostNameCapacity + 1]);

// Removes the replacements in `directory` that no live run holds.
void RemoveDeadReplacements(HANDLE directory);
